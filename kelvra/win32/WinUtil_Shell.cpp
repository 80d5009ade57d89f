// WinUtil_* shell functions: known folders, free space, programs, processes, system queries.
#include "win32/WinUtil.h"

#include "file/PathConversion.h"

#include <windows.h>
#include <psapi.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <cstring>
#include <string>
#include <vector>

namespace ks::win32 {

namespace {

// The default location, not a redirected one.
const char* KnownFolder(REFKNOWNFOLDERID id, std::string& keep)
{
    PWSTR path = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT_PATH, nullptr, &path)) && path) {
        // keep changes only on a successful conversion; otherwise it retains its previous text,
        // empty at first.
        const char* narrow = ToNarrow(path);
        if (narrow)
            keep = narrow;
    }
    // Freed on every path, including failure; CoTaskMemFree ignores null.
    CoTaskMemFree(path);
    // Points into the caller's static, valid until that function is called again.
    return keep.c_str();
}

std::string Joined(const char* folder, const char* name)
{
    // "C:/Links" and "app.lnk" give "C:/Links\app.lnk".
    return std::string(folder) + "\\" + name;
}

bool BothGiven(const char* a, const char* b)
{
    // Both texts must be non-null and non-empty.
    return a && *a && b && *b;
}

std::string Text(const char* text)
{
    return text ? text : "";
}

BOOL CALLBACK ListWindow(HWND window, LPARAM list)
{
    // Records every top-level window; returning TRUE keeps the enumeration going.
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

}  // namespace

bool WinUtil_Create_Link(const char* folder, const char* exeName, const char* linkFolder,
                         const char* linkName, const char* description, const char* arguments)
{
    // Null texts become empty strings before the call.
    return CreateShellLink(Text(folder), Text(exeName), Text(linkFolder), Text(linkName),
                                      Text(description), Text(arguments));
}

bool WinUtil_Create_Url(const char* url, const char* folder, const char* fileName,
                        const char* iconFile, int32_t iconIndex)
{
    return CreateUrlShortcut(Text(url), Text(folder), Text(fileName), Text(iconFile),
                                        iconIndex);
}

bool WinUtil_Remove_Dir(const char* path)
{
    return RemoveDirectoryTree(Text(path));
}

bool WinUtil_Remove_Empty_Dir(const char* path)
{
    return RemoveEmptyDirectory(Text(path));
}

int32_t WinUtil_DiskFreeSpace_MB(const char* path)
{
    if (!path)
        return 0;
    // "C:/Games" asks for "C:/".
    const std::string root(path, strnlen(path, 3));
    // Millions, not mebibytes: 5,368,709,120 free bytes give 5368.
    return static_cast<int32_t>(DiskFreeBytes(root) / 1000000u);
}

const char* WinUtil_DesktopDirectory()
{
    // Each function keeps its own static, so one folder's text never overwrites another's.
    static std::string keep;
    return KnownFolder(FOLDERID_Desktop, keep);
}

const char* WinUtil_ProgramsDirectory()
{
    static std::string keep;
    return KnownFolder(FOLDERID_Programs, keep);
}

const char* WinUtil_TempDirectory()
{
    static std::string keep;
    // FOLDERID_Templates, the Templates folder.
    return KnownFolder(FOLDERID_Templates, keep);
}

const char* WinUtil_StartupDirectory()
{
    static std::string keep;
    return KnownFolder(FOLDERID_Startup, keep);
}

void WinUtil_Execute(const char* file, const char* parameters)
{
    if (!file)
        return;
    const std::wstring wideFile = ToWidePath(file);
    // Missing parameters are passed as an empty string.
    const std::wstring wideParameters = parameters ? ToWidePath(parameters) : L"";
    // No owner window; the result is not checked.
    ShellExecuteW(nullptr, L"open", wideFile.c_str(), wideParameters.c_str(), nullptr, SW_SHOW);
}

void WinUtil_ExecuteEx(const char* file, const char* parameters, bool plain)
{
    if (!file)
        return;
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof(info);
    // "runas" asks the shell to start the program elevated; plain uses "open". The narrow call
    // reads file and parameters in the system code page.
    info.lpVerb = plain ? "open" : "runas";
    info.lpFile = file;
    info.lpParameters = parameters;
    info.nShow = SW_SHOW;
    ShellExecuteExA(&info);
}

bool WinUtil_IsExecute(const char* exeName)
{
    // A process still starting has no image name yet: the empty name names no program.
    if (!exeName || !*exeName)
        return false;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (BOOL more = Process32First(snapshot, &entry); more && !found;
         more = Process32Next(snapshot, &entry))
        found = lstrcmpA(entry.szExeFile, exeName) == 0;
    CloseHandle(snapshot);
    return found;
}

bool WinUtil_Active_Process(const char* path)
{
    // Every module path contains the empty text: it would pick an arbitrary program.
    if (!path || !*path)
        return false;
    std::string wanted(path);
    // Module paths use backslashes, so a request written with '/' still matches.
    for (char& c : wanted)
        if (c == '/')
            c = '\\';
    // The top-level windows in z-order, listed at once: a walk with GetWindow(GW_HWNDNEXT) ends
    // early when the window it stands on is destroyed meanwhile.
    std::vector<HWND> windows;
    EnumWindows(ListWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows) {
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        if (!processId)
            continue;
        // Windows whose process cannot be opened with this access are skipped.
        HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId);
        if (!process)
            continue;
        char module[260] = {};
        // A null module asks for the main executable; on failure the array stays empty and cannot
        // match the non-empty request.
        K32GetModuleFileNameExA(process, nullptr, module, sizeof(module));
        CloseHandle(process);
        // A substring match: "Kelvra\run.exe" matches any path containing it, and the first
        // matching window in z-order wins.
        if (std::strstr(module, wanted.c_str())) {
            SetFocus(window);
            // A minimized window is restored before it is brought to the front.
            ShowWindow(window, SW_RESTORE);
            SetForegroundWindow(window);
            return true;
        }
    }
    return false;
}

bool WinUtil_Is_Link(const char* folder, const char* name)
{
    // True for any existing file or folder at folder\name, whether or not it is a link.
    return BothGiven(folder, name) &&
           GetFileAttributesW(ToWidePath(Joined(folder, name))) != INVALID_FILE_ATTRIBUTES;
}

bool WinUtil_Delete_Link(const char* folder, const char* name)
{
    // True only when DeleteFileW reports success.
    return BothGiven(folder, name) && DeleteFileW(ToWidePath(Joined(folder, name))) == TRUE;
}

bool WinUtil_Is_Win64()
{
#ifdef _WIN64
    // A 64-bit program runs on 64-bit Windows only.
    return true;
#else
    using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
    auto isWow64 = reinterpret_cast<IsWow64Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32"), "IsWow64Process")));
    BOOL wow64 = FALSE;
    // True only when the call succeeds and reports WOW64.
    return isWow64 && isWow64(GetCurrentProcess(), &wow64) && wow64;
#endif
}

bool WinUtil_Windows_Version(int32_t major, int32_t /*minor*/)
{
    // The value exists from Windows 10 on; anything else counts as -1.
    int32_t version = -1;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                      KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        BYTE data[100] = {};
        DWORD size = sizeof(data);
        DWORD type = 0;
        // Only a REG_DWORD value counts; any other type leaves the version at -1.
        if (RegQueryValueExA(key, "CurrentMajorVersionNumber", nullptr, &type, data, &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD) {
            DWORD value = 0;
            // The DWORD is copied from the first four bytes of the value.
            std::memcpy(&value, data, sizeof(value));
            version = static_cast<int32_t>(value);
        }
        RegCloseKey(key);
    }
    // Only major is compared: a system reporting 10 gives true for 10 and false for 11, and a
    // missing value gives false for any major of 0 or more.
    return version >= major;
}

}  // namespace ks::win32
