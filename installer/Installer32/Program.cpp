// The program's start decisions, the relaunched uninstaller, closing the launcher, the engine's
// start, the message loop and shutdown.
#include "Program.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <string>

#include "EmbeddedFiles.h"
#include "base/FrameTimer.h"
#include "base/K_MemoryManager.h"
#include "base/K_Thread.h"
#include "base/Logger.h"
#include "base/Singleton.h"
#include "file/KS_FileSystem.h"
#include "file/PathConversion.h"
#include "net/KS_HttpClientManager.h"
#include "script/KS_ScriptManager.h"
#include "win32/KS_Registry_Win32.h"
#include "win32/K_Windows.h"
#include "win32/Win32File.h"

namespace ks::win32 {

using ks::base::Logger;

namespace {

constexpr int32_t kKeepPercent = 10;

bool FileExists(const std::string& path)
{
    const wchar_t* wide = ToWidePath(path);
    return wide && *wide && GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES;
}

// "<Templates>\VAVADAdozarodUninstaller.exe"; false when the shell has no Templates folder.
bool TemplatesTarget(std::string& target)
{
    PWSTR folder = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_Templates, KF_FLAG_DEFAULT_PATH, nullptr, &folder);
    if (FAILED(result) || !folder) {
        CoTaskMemFree(folder);
        return false;
    }
    const char* narrow = ToNarrow(folder);
    target = std::string(narrow ? narrow : "") + "\\" + kUninstallerName;
    CoTaskMemFree(folder);
    return narrow && *narrow;
}

}  // namespace

bool IsInstalled(const char* appName)
{
    KS_Registry_Win32 registry;
    return appName && registry.Create_Install(appName) && registry.Is_Reg();
}

int32_t GetStartMode(const char* commandLine, const char* appName)
{
    if (commandLine && strcmp(commandLine, "/u") == 0)
        return START_UNINSTALL;
    if (commandLine && strcmp(commandLine, "/k") == 0)
        return START_RELOCATED;
    return IsInstalled(appName) ? START_UNINSTALL : START_INSTALL;
}

KSS_StartDecision DecideStart(const char* commandLine, const char* appName, const char* mutexName,
                              RelaunchFunc relaunch)
{
    KSS_StartDecision start = {GetStartMode(commandLine, appName), false, false};
    // Never closed: process exit releases it.
    const HANDLE mutex = CreateMutexA(nullptr, TRUE, mutexName);
    const bool existed = mutex && GetLastError() == ERROR_ALREADY_EXISTS;
    // The relocated uninstaller runs while the instance that started it may still hold the mutex.
    start.m_OtherInstance = start.m_Mode != START_RELOCATED && existed;
    if (start.m_Mode == START_UNINSTALL && !start.m_OtherInstance)
        start.m_Relaunched = (relaunch ? relaunch : &RelaunchUninstaller)(appName);
    return start;
}

bool RelaunchUninstaller(const char* appName)
{
    static const char kFunction[] = "RelaunchUninstaller";
    std::string target;
    if (!TemplatesTarget(target)) {
        Logger::Report(nullptr, kFunction, "### Templates folder not found");
        return false;
    }

    KS_Registry_Win32 registry;
    if (!appName || !registry.Create_Install(appName))
        return false;
    registry.Read_Reg();
    const char* launcher = registry.Get_Value_DataString("Launcher");
    const std::string source =
        launcher && *launcher ? std::string(launcher) + "\\" + kUninstallerName : std::string();
    // Only an entry that cannot lead to an uninstaller is stale; the program then installs.
    if (source.empty() || !FileExists(source)) {
        Logger::Report(nullptr, kFunction, "### Stale uninstall entry removed : %s", appName);
        registry.Del_Reg();
        return false;
    }
    if (!CopyFileW(ToWidePath(source), ToWidePath(target), FALSE)) {
        Logger::Report(nullptr, kFunction, "### Copy failed %lu : %s", GetLastError(), target.c_str());
        return false;
    }
    const HINSTANCE started = ShellExecuteW(nullptr, L"open", ToWidePath(target), L"/k", nullptr, SW_SHOW);
    if (reinterpret_cast<INT_PTR>(started) <= 32) {
        Logger::Report(nullptr, kFunction, "### Start failed %d : %s",
                       static_cast<int>(reinterpret_cast<INT_PTR>(started)), target.c_str());
        return false;
    }
    return true;
}

void CloseLauncher()
{
    const HWND launcher = FindWindowW(kLauncherClass, nullptr);
    if (!launcher)
        return;
    DWORD_PTR result = 0;
    SendMessageTimeoutW(launcher, WM_DESTROY, 0, 0, SMTO_ABORTIFHUNG, kLauncherCloseTimeoutMs, &result);
}

void StartEngine(HINSTANCE instance)
{
    K_Windows::SetDefaultIconID(IDI_PROGRAM_ICON);
    RegisterEmbeddedFiles();
    // The UI contexts load their script through the script pool.
    ks::script::Install_UIScriptLoader();
    ks::base::FrameTimer::Stamp();
    if (ks::base::K_MemoryManager* memory = ks::base::K_MemoryManager::GetInstance())
        memory->SetKeepPercent(kKeepPercent);
    std::string folder;
    ks::file::GetProgramDirectory(folder);
    if (Logger* logger = Logger::Create(folder.empty() ? nullptr : folder.c_str()))
        logger->SetOutput(0);
    CoInitialize(nullptr);
    if (Win32File* file = Get_WinUtil()) {
        file->SetHwnd(nullptr);
        file->SetInstance(instance);
        file->Set_CurrentDirectory();
    }
}

int32_t RunMessageLoop(K_Windows* window)
{
    MSG message = {};
    if (!window)
        return 0;
    const HWND handle = window->GetHwnd();
    bool quit = window->IsQuit();
    while (!quit) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            window->SetExit();
        } else if (!TranslateAcceleratorA(message.hwnd, nullptr, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        quit = window->IsQuit();
        K_Windows::DeleteQuitWindows();
        // A quit flag set by another thread after the note may have let the pass delete the
        // window already.
        if (!quit && K_Windows::FindWindowByHandle(handle) != window)
            quit = true;
    }
    // A frame timer's message carries the timer's id, no exit code: a quit flag set in a timer
    // frame (the registry step, say) ends the program with 0, as a quit in a WM_USER wake-up does.
    return message.message == WM_TIMER ? 0 : static_cast<int32_t>(message.wParam);
}

void Shutdown(int32_t exitCode)
{
    // Threads first: their scripts may still reach the windows, Win32File and the script
    // states, all of which go below.
    if (ks::net::KS_HttpClientManager* http = ks::net::KS_HttpClientManager::PeekInstance())
        http->Release();
    ks::base::K_Thread::ExitAll();
    if (!ks::base::K_Thread::WaitAllEnded(kThreadEndTimeoutMs)) {
        Logger::Report(nullptr, "Shutdown", "### %d engine threads still running",
                       ks::base::K_Thread::RunningCount());
        ExitProcess(static_cast<UINT>(exitCode));
    }
    Release_WinUtil();
    K_Windows::DeleteAllWindows();
    ks::base::RunSingletonDestroyList();
    // Every cached block goes back to the heap, then the manager itself.
    ks::base::K_MemoryManager::DeleteInstance();
}

}  // namespace ks::win32
