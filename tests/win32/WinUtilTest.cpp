// Known folders, free space, programs and processes, system queries.
#include "TestSupport.h"
#include "win32/WinUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace w = ks::win32;
using kelvra_test::Exists;
using kelvra_test::ScratchDir;

namespace {

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && Lower(s.substr(s.size() - tail.size())) == Lower(tail);
}

TEST(KnownFolders, AllFourAnswer)
{
    const struct {
        const char* name;
        const char* (*get)();
        const char* tail;
    } cases[] = {
        {"desktop", w::WinUtil_DesktopDirectory, "\\Desktop"},
        {"programs", w::WinUtil_ProgramsDirectory, "\\Programs"},
        // Templates, not the temporary-files folder: the uninstaller copies itself there.
        {"templates", w::WinUtil_TempDirectory, "\\Templates"},
        {"startup", w::WinUtil_StartupDirectory, "\\Startup"},
    };
    for (const auto& c : cases) {
        const char* first = c.get();
        ASSERT_NE(first, nullptr) << c.name;
        EXPECT_TRUE(EndsWith(first, c.tail)) << c.name << ": " << first;
        // The result lives in a static of its own, the same text each time.
        EXPECT_EQ(c.get(), first) << c.name;
    }
    EXPECT_STRNE(w::WinUtil_TempDirectory(), w::WinUtil_DesktopDirectory());
}

ULONGLONG FreeToCaller(const wchar_t* root)
{
    ULARGE_INTEGER available;
    return GetDiskFreeSpaceExW(root, &available, nullptr, nullptr) ? available.QuadPart : 0;
}

char MissingDrive()
{
    const DWORD drives = GetLogicalDrives();
    for (int i = 25; i >= 3; --i)
        if (!(drives & (1u << i)))
            return static_cast<char>('A' + i);
    return 0;
}

TEST(DiskFree, BytesAndMegabytes)
{
    ScratchDir dir(L"disk");
    const std::string path = dir.Narrow();  // "C:\users\...": the drive is its first three characters
    const ULONGLONG expected = FreeToCaller(L"C:\\");
    ASSERT_GT(expected, 0u);
    // Free space moves while other tests run: allow a little drift.
    const uint64_t bytes = w::DiskFreeBytes("C:\\");
    EXPECT_NEAR(static_cast<double>(bytes), static_cast<double>(expected), 64.0 * 1024 * 1024);
    const int32_t mb = w::WinUtil_DiskFreeSpace_MB((path.substr(0, 2) + "/Games/Not/There").c_str());
    EXPECT_NEAR(mb, static_cast<double>(expected / 1000000u), 64.0);  // decimal megabytes
    EXPECT_GT(mb, 0);

    const char drive = MissingDrive();
    ASSERT_NE(drive, 0);
    const std::string missing = std::string(1, drive) + ":/Games";
    EXPECT_EQ(w::WinUtil_DiskFreeSpace_MB(missing.c_str()), 0);
    EXPECT_EQ(w::DiskFreeBytes(missing.substr(0, 3)), 0u);
    EXPECT_EQ(w::WinUtil_DiskFreeSpace_MB(nullptr), 0);
}

std::string OwnExeName()
{
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

TEST(Processes, IsExecuteComparesExactly)
{
    const std::string own = OwnExeName();
    std::string upper = own;
    for (char& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    ASSERT_NE(upper, own);
    const struct {
        const char* name;
        const char* exe;
        bool running;
    } cases[] = {
        {"own image name", own.c_str(), true},
        {"other letter case", upper.c_str(), false},
        {"no such program", "kelvra_no_such_program.exe", false},
        {"empty", "", false},
        {"null", nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(w::WinUtil_IsExecute(c.exe), c.running) << c.name;
}

// A process that has not started running lists no image name yet; the empty name still finds
// nothing then.
TEST(Processes, IsExecuteOfTheEmptyNameWhileAProcessStarts)
{
    wchar_t own[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(own) + L"\" --gtest_list_tests";
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                               &startup, &process));
    EXPECT_FALSE(w::WinUtil_IsExecute(""));
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    return DefWindowProcA(h, m, wp, lp);
}

// A top-level window of this process; null without a display.
HWND OwnWindow()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KelvraActiveProcessTest";
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, "kelvra test", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                           nullptr, wc.hInstance, nullptr);
}

TEST(Processes, ActiveProcessFindsOwnWindow)
{
    HWND window = OwnWindow();
    if (!window)
        GTEST_SKIP() << "no window could be made (no display)";
    char module[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string slashed = module;
    for (char& c : slashed)
        if (c == '\\')
            c = '/';
    // Forward slashes are turned around before the module paths are searched.
    EXPECT_TRUE(w::WinUtil_Active_Process(slashed.c_str()));
    EXPECT_TRUE(w::WinUtil_Active_Process(OwnExeName().c_str()));
    EXPECT_FALSE(w::WinUtil_Active_Process("\\kelvra_no_such_program.exe"));
    EXPECT_FALSE(w::WinUtil_Active_Process(""));
    EXPECT_FALSE(w::WinUtil_Active_Process(nullptr));
    DestroyWindow(window);
}

// Run only as the child of the test below: makes and destroys top-level windows until told to stop.
TEST(Processes, DISABLED_WindowsComeAndGo)
{
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, "KelvraWindowChurnReady");
    HANDLE stop = OpenEventA(SYNCHRONIZE, FALSE, "KelvraWindowChurnStop");
    ASSERT_TRUE(ready && stop);
    bool first = true;
    for (int round = 0; round < 1000000 && WaitForSingleObject(stop, 0) == WAIT_TIMEOUT; ++round) {
        HWND windows[8];
        for (HWND& window : windows)
            window = CreateWindowExA(0, "STATIC", "churn", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                     nullptr);
        if (first)
            SetEvent(ready);
        first = false;
        for (HWND window : windows)
            DestroyWindow(window);
    }
    CloseHandle(ready);
    CloseHandle(stop);
}

// Windows of another program made and destroyed while the top-level windows are searched do not
// end the search early: this process's window is found every time.
TEST(Processes, ActiveProcessFindsItsWindowWhileOthersComeAndGo)
{
    HWND window = OwnWindow();
    if (!window)
        GTEST_SKIP() << "no window could be made (no display)";
    char module[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);

    // The other program is a copy of this exe under another name, so that no path of its matches.
    ScratchDir dir(L"churn");
    const std::wstring copy = dir / L"churn.exe";
    wchar_t own[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    ASSERT_TRUE(CopyFileW(own, copy.c_str(), FALSE));
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "KelvraWindowChurnReady");
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, "KelvraWindowChurnStop");
    std::wstring line = L"\"" + copy +
                        L"\" --gtest_brief=1 --gtest_also_run_disabled_tests "
                        L"--gtest_filter=Processes.DISABLED_WindowsComeAndGo";
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION child = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child));
    ASSERT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0);

    int missed = 0;
    const int searches = 1000;
    for (int i = 0; i < searches; ++i)
        missed += !w::WinUtil_Active_Process(module);
    EXPECT_EQ(missed, 0) << "of " << searches << " searches";

    SetEvent(stop);
    EXPECT_EQ(WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(child.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    CloseHandle(ready);
    CloseHandle(stop);
    DestroyWindow(window);
}

TEST(Programs, ExecuteRunsTheFileWithItsParameters)
{
    ScratchDir dir(L"exec");
    const std::string out = dir.Narrow() + "\\ran.txt";
    const std::string outEx = dir.Narrow() + "\\ranEx.txt";
    w::WinUtil_Execute("cmd.exe", ("/c echo shell> \"" + out + "\"").c_str());
    w::WinUtil_ExecuteEx("cmd.exe", ("/c echo shellex> \"" + outEx + "\"").c_str(), true);
    // The started programs run on their own: wait for what they wrote.
    std::string ran, ranEx;
    for (int i = 0; i < 400 && (ran.size() < 5 || ranEx.size() < 7); ++i) {
        Sleep(50);
        ran = kelvra_test::ReadFile(out);
        ranEx = kelvra_test::ReadFile(outEx);
    }
    EXPECT_EQ(ran.substr(0, 5), "shell");
    EXPECT_EQ(ranEx.substr(0, 7), "shellex");
    // Let the programs close their files before the folder goes.
    for (int i = 0; i < 100 && (Exists(out) || Exists(outEx)); ++i) {
        DeleteFileA(out.c_str());
        DeleteFileA(outEx.c_str());
        Sleep(50);
    }
    w::WinUtil_Execute(nullptr, nullptr);  // nothing to start
}

TEST(System, Win64IsWow64)
{
#ifdef _WIN64
    // A 64-bit process runs on 64-bit Windows only.
    EXPECT_TRUE(w::WinUtil_Is_Win64());
#else
    SYSTEM_INFO native;
    GetNativeSystemInfo(&native);
    EXPECT_EQ(w::WinUtil_Is_Win64(), native.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64);
#endif
}

TEST(System, WindowsVersionComparesSigned)
{
    int32_t major = -1;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                      KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        DWORD value = 0, size = sizeof(value), type = 0;
        if (RegQueryValueExA(key, "CurrentMajorVersionNumber", nullptr, &type,
                             reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
            type == REG_DWORD)
            major = static_cast<int32_t>(value);
        RegCloseKey(key);
    }
    if (major < 0) {
        // Before Windows 10 (and under Wine 8) the value is missing and counts as -1:
        // no version asked for is reached, unlike an unsigned comparison.
        EXPECT_FALSE(w::WinUtil_Windows_Version(10, 0));
        EXPECT_FALSE(w::WinUtil_Windows_Version(0, 0));
        EXPECT_TRUE(w::WinUtil_Windows_Version(-1, 0));
    } else {
        EXPECT_TRUE(w::WinUtil_Windows_Version(major, 0));
        EXPECT_TRUE(w::WinUtil_Windows_Version(major, 99));  // minor is not looked at
        EXPECT_FALSE(w::WinUtil_Windows_Version(major + 1, 0));
    }
}

}  // namespace
