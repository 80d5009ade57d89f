// Installer window: the instance, the start, its messages, and the drive scan of the start values.
#include "Install.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "InstalledUserData.h"
#include "file/KS_UserData.h"
#include "script/KS_Script.h"
#include "ui/KS_UIIMEScene.h"
#include "ui/KS_UIMain.h"
#include "win32/KW32_IME.h"
#include "win32/WinUtil.h"
#include "win32/Win32File.h"

namespace ks::win32 {

namespace {

constexpr uint64_t kSizeUnit = 1000000;    // drive sizes are in millions of bytes
constexpr int32_t kDefaultDirMinimum = 300;  // units a drive needs beyond to be the default

DWORD SystemLogicalDrives() { return GetLogicalDrives(); }

uint64_t SystemFreeBytes(const std::string& root) { return DiskFreeBytes(root); }

const KSS_DiskDriveSource kSystemDrives = {&SystemLogicalDrives, &SystemFreeBytes};
const KSS_DiskDriveSource* s_Drives = &kSystemDrives;

}  // namespace

Install* Install::s_Instance = nullptr;

Install* Install::GetInstance()
{
    if (s_Instance)
        return s_Instance;
    if (Install* found = dynamic_cast<Install*>(K_Windows::FindWindowByTitle(kTitle))) {
        s_Instance = found;
        return s_Instance;
    }
    Win32File* file = Get_WinUtil();
    const std::string path = std::string(file ? file->Get_BackupDir() : "") + "/" + kProjectFile;
    s_Instance = K_Windows::New<Install>();
    if (s_Instance && !s_Instance->CreateFromProject(path.c_str())) {
        K_Windows::Delete(s_Instance);
        s_Instance = nullptr;
    }
    return s_Instance;
}

Install::~Install()
{
    if (s_Instance == this)
        s_Instance = nullptr;
}

bool Install::Start(int32_t mode, bool otherInstance)
{
    if (ks::ui::KS_UserData* data = ks::ui::KS_UserData::GetInstance())
        WriteStartValues(*data, mode, otherInstance);
    // No hidden window may keep the mutex: a UI that did not come up ends the program.
    if (!InitUI() || !IsUIUp())
        return false;
    m_Resizable = false;
    CenterOnScreen();
    // Without the editor the first frame, and so the window, would never come.
    if (!KW32_IME::GetInstance())
        return false;
    // The editor reaches the scene's String units through the UI.
    ks::ui::Install_IMEScene();
    MakeOpaque();
    // Hidden still, so timer frames do nothing yet: this frame's script picks the page and shows
    // the window.
    RequestFrame();
    return true;
}

void Install::CenterOnScreen()
{
    const int32_t width = m_WindowRect.right - m_WindowRect.left;
    const int32_t height = m_WindowRect.bottom - m_WindowRect.top;
    SetPosition((GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
}

void Install::MakeOpaque()
{
    if (!m_hWnd)
        return;
    m_Alpha = 0;
    SetStyleEx(WS_EX_LAYERED);
    SetLayeredWindowAttributes(m_hWnd, 0, m_Alpha, LWA_ALPHA);
    DelStyleEx(WS_EX_LAYERED);
    m_ExStyle = static_cast<uint32_t>(GetWindowLongA(m_hWnd, GWL_EXSTYLE));
}

bool Install::OnMouse(int32_t, int32_t)
{
    RequestFrame();
    return true;
}

bool Install::DefaultMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        m_Quit = true;
        PostQuitMessage(0);
        return false;
    case WM_SIZE:
    case WM_PAINT:
    case WM_MOVING:
        RequestFrame();
        return false;
    case WM_SETFOCUS:
        if (m_UI)
            CallScript("OnFocus", 0, 0);
        RequestFrame();
        return true;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        return true;
    case WM_CAPTURECHANGED:
    case WM_EXITSIZEMOVE:
        if (m_UI)
            ResetPointer();
        RequestFrame();
        return false;
    case WM_USER:
        if (!m_UI)
            return false;
        // Uninstall and repair close the running launcher first.
        if (lParam == 1)
            CloseLauncher();
        CallScript("OnUser", static_cast<int32_t>(wParam), static_cast<int32_t>(lParam));
        RequestFrame();
        return false;
    default:
        return false;
    }
}

// ---- The UI context's side ----------------------------------------------------------------

bool Install::IsUIUp() const
{
    if (!m_UI || !m_UI->Get_RootUI() || !m_UI->Get_Script())
        return false;
    // A main script that stopped early left the functions the frames call undefined.
    const auto* script = static_cast<const ks::script::KS_Script*>(m_UI->Get_Script());
    return script->GetRunResult() == ks::script::KS_ScriptRun::Completed;
}

void Install::CallScript(const char* name, int32_t a, int32_t b)
{
    if (m_UI)
        m_UI->Call_Script(name, a, b);
}

// Capture lost or sizing ended: the pointer is released, the tree's buttons keep their state.
void Install::ResetPointer() { m_UI->Reset_Touch(false); }

void WriteStartValues(ks::ui::KS_UserData& data, int32_t mode, bool otherInstance, const char* appName)
{
    if (mode == START_RELOCATED) {
        // Loading drops what the document held, so it comes before the temporary values.
        LoadInstalledUserData(&data, appName);
        data.SetTemp_Int("IsUninstall", 1);
    } else {
        data.SetTemp_Int("IsUninstall", 0);
        ScanDiskDrives(data);
    }
    data.SetTemp_Int("Overlap EXE", otherInstance ? 1 : 0);
    data.SetTemp_Int("URL TYPE", 0);
}

void SetDiskDriveSource(const KSS_DiskDriveSource* source) { s_Drives = source ? source : &kSystemDrives; }

void ScanDiskDrives(ks::ui::KS_UserData& data)
{
    // An empty removable drive would otherwise stop the start with a system box.
    DWORD oldMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS, &oldMode);

    const DWORD mask = s_Drives->m_LogicalDrives();
    std::string roots[26];
    int32_t count = 0;
    for (int32_t i = 0; i < 26; ++i) {
        if (mask & (1u << i))
            roots[count++] = std::string(1, static_cast<char>('A' + i)) + ":\\";
    }
    data.SetTemp_Int("DiskDrives Count", count);
    if (count > 0) {
        std::string defaultDir;
        char key[32];
        for (int32_t n = 1; n <= count; ++n) {
            const std::string& root = roots[n - 1];
            const uint64_t units = s_Drives->m_FreeBytes(root) / kSizeUnit;
            const int32_t free = static_cast<int32_t>(std::min<uint64_t>(units, INT32_MAX));
            snprintf(key, sizeof(key), "DiskDrives Name %d", n);
            data.SetTemp_String(key, root.c_str());
            snprintf(key, sizeof(key), "DiskDrives Size %d", n);
            data.SetTemp_Int(key, free);
            if (defaultDir.empty() && free > kDefaultDirMinimum)
                defaultDir = root;
        }
        data.SetTemp_String("Default Install Dir", defaultDir.empty() ? "C:\\" : defaultDir.c_str());
    }
    SetThreadErrorMode(oldMode, nullptr);
}

}  // namespace ks::win32
