// Helpers of the installer tests: an uninstall entry of the test's own, the Templates folder's
// uninstaller file kept as it was, the stand-in launcher and its log, and waits with a time-out.
#pragma once
#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <functional>
#include <string>
#include <vector>

#include "Program.h"
#include "win32/KS_Registry_Win32.h"
#include "../win32/TestSupport.h"

namespace kelvra_test {

// An uninstall entry under a name of this process, removed before and after.
class UninstallEntry {
public:
    explicit UninstallEntry(const std::string& tag)
        : m_Name("KelvraTest " + tag + " " + std::to_string(GetCurrentProcessId()))
    {
        Remove();
    }
    ~UninstallEntry() { Remove(); }
    const char* Name() const { return m_Name.c_str(); }
    // The entry with a "Launcher" value (and a display name); null writes no "Launcher".
    bool Write(const char* launcher)
    {
        ks::win32::KS_Registry_Win32 registry;
        registry.Create_Install(m_Name);
        if (launcher)
            registry.Add_Value_String("Launcher", launcher);
        registry.Add_Value_String("DisplayName", "test");
        return registry.Write_Reg();
    }
    bool Exists() const { return ks::win32::IsInstalled(m_Name.c_str()); }
    void Remove()
    {
        ks::win32::KS_Registry_Win32 registry;
        registry.Create_Install(m_Name);
        registry.Del_Reg();
    }

private:
    std::string m_Name;
};

// Narrow (ANSI) form of a wide path.
inline std::string Narrow(const std::wstring& wide)
{
    char out[MAX_PATH * 3] = {};
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, out, sizeof(out) - 1, nullptr, nullptr);
    return out;
}

// "<Templates>\VAVADAdozarodUninstaller.exe", where the relaunch puts its copy.
inline std::wstring TemplatesUninstaller()
{
    PWSTR folder = nullptr;
    std::wstring path;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Templates, KF_FLAG_DEFAULT_PATH, nullptr, &folder)))
        path = std::wstring(folder) + L"\\VAVADAdozarodUninstaller.exe";
    CoTaskMemFree(folder);
    return path;
}

// Keeps a file as it was: its bytes are put back (or the file removed) at the end.
class KeptFile {
public:
    explicit KeptFile(std::wstring path) : m_Path(std::move(path)), m_Existed(Exists(m_Path))
    {
        if (m_Existed)
            m_Bytes = ReadFile(Narrow(m_Path));
    }
    ~KeptFile()
    {
        if (m_Existed)
            WriteFile(m_Path, m_Bytes);
        else
            DeleteFileW(m_Path.c_str());
    }
    const std::wstring& Path() const { return m_Path; }

private:
    std::wstring m_Path;
    bool m_Existed;
    std::string m_Bytes;
};

// A file beside this test exe.
inline std::wstring BesideTest(const wchar_t* name)
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

inline std::wstring StandInLauncher() { return BesideTest(L"standin_launcher.exe"); }

// A file that another process may be writing.
inline std::string ReadShared(const std::wstring& path)
{
    std::string out;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return out;
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(file, buffer, sizeof(buffer), &n, nullptr) && n > 0)
        out.append(buffer, n);
    CloseHandle(file);
    return out;
}

// The stand-in's log lines without their time stamps; with stamps in `stamps` when given.
inline std::vector<std::string> LogLines(const std::wstring& path, std::vector<unsigned long long>* stamps = nullptr)
{
    std::vector<std::string> lines;
    const std::string text = ReadShared(path);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t space = line.find(' ');
        if (stamps)
            stamps->push_back(std::stoull(line.substr(0, space)));
        lines.push_back(space == std::string::npos ? std::string() : line.substr(space + 1));
        start = end + 1;
    }
    return lines;
}

inline bool HasLine(const std::wstring& log, const std::string& line)
{
    for (const std::string& l : LogLines(log))
        if (l == line)
            return true;
    return false;
}

// Polls `done` until it holds; false after `timeoutMs`. The bound is generous: a process
// started on a loaded machine or a new Wine prefix may take seconds to run its first line.
inline bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs = 60000)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!done()) {
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(10);
    }
    return true;
}

// Waits until no process runs a copy named as the Templates folder's uninstaller: the relaunched
// copy keeps its exe open until it has ended, and that file can be neither replaced nor deleted
// before. False when one still runs after `timeoutMs`.
inline bool WaitForTemplatesCopyToEnd(DWORD timeoutMs = 60000)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot == INVALID_HANDLE_VALUE)
            return false;
        HANDLE running = nullptr;
        PROCESSENTRY32W entry = {};
        entry.dwSize = sizeof(entry);
        for (BOOL more = Process32FirstW(snapshot, &entry); more && !running; more = Process32NextW(snapshot, &entry))
            if (lstrcmpiW(entry.szExeFile, L"VAVADAdozarodUninstaller.exe") == 0)
                running = OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID);
        CloseHandle(snapshot);
        if (!running)
            return true;
        const ULONGLONG now = GetTickCount64();
        const bool ended =
            now < deadline && WaitForSingleObject(running, static_cast<DWORD>(deadline - now)) == WAIT_OBJECT_0;
        CloseHandle(running);
        if (!ended)
            return false;
    }
}

}  // namespace kelvra_test
