// Started by scripts/run in place of the installer (run_prefix.py), it reports to a file what its
// windows meet, as the installer and the programs it starts would:
//   run_probe <report> [--hold] [--launch <exe>]
//                                       "prefix", "managed" and "hide" lines, then a copy of
//                                       itself under another name started with --copy (and
//                                       --hold), and <exe> started as the installer starts the
//                                       launcher; an exit that does not wait for them (the
//                                       relaunch's way)
//   run_probe --copy <report> [--hold]  after a pause, "managed" and "hide" lines of the copy;
//                                       with --hold a "ready" line, then it waits (a minute at
//                                       most) for a "release" line in the report
//   run_probe --close <class> <report>  "close <class> visible 0|1" (or "close <class> none") for
//                                       a top-level window of that class, which is then sent
//                                       WM_CLOSE, as a person's click on its x
// "managed" is Wine's global X11 setting of the prefix (or "-"); "hide" the milliseconds a
// shown window takes to hide.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Report(const char* file, const std::string& line)
{
    if (FILE* out = std::fopen(file, "a")) {
        std::fprintf(out, "%s\n", line.c_str());
        std::fclose(out);
    }
}

std::string ManagedValue()
{
    char value[64] = {};
    DWORD size = sizeof(value);
    if (RegGetValueA(HKEY_CURRENT_USER, "Software\\Wine\\X11 Driver", "Managed", RRF_RT_REG_SZ, nullptr, value,
                     &size) != ERROR_SUCCESS)
        return "-";
    return value;
}

void PumpFor(DWORD ms)
{
    const ULONGLONG end = GetTickCount64() + ms;
    MSG message;
    while (GetTickCount64() < end) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(10);
    }
}

// A shown top-level window hidden again; -1 when no window could be made.
long long HideMilliseconds()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "KelvraRunProbe";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, "run probe", WS_OVERLAPPEDWINDOW, 40, 40, 200, 120,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window)
        return -1;
    // Not activated: the windows of tests beside it keep the focus. A window with a caption is
    // one Wine hands to the window manager all the same.
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    PumpFor(300);
    const ULONGLONG start = GetTickCount64();
    ShowWindow(window, SW_HIDE);
    const ULONGLONG hidden = GetTickCount64();
    DestroyWindow(window);
    return static_cast<long long>(hidden - start);
}

bool Released(const char* file)
{
    FILE* in = std::fopen(file, "r");
    if (!in)
        return false;
    char line[256];
    bool released = false;
    while (!released && std::fgets(line, sizeof(line), in))
        released = std::strncmp(line, "release", 7) == 0;
    std::fclose(in);
    return released;
}

bool Start(const std::string& exe, std::string command)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool StartCopy(const char* report, const char* extra)
{
    char self[MAX_PATH] = {}, folder[MAX_PATH] = {};
    if (!GetModuleFileNameA(nullptr, self, MAX_PATH) || !GetTempPathA(MAX_PATH, folder))
        return false;
    // One name per first process: runs side by side in one prefix copy to different files.
    const std::string copy = std::string(folder) + "run probe copy " + std::to_string(GetCurrentProcessId()) + ".exe";
    if (!CopyFileA(self, copy.c_str(), FALSE))
        return false;
    return Start(copy, "\"" + copy + "\" --copy \"" + report + "\" " + extra);
}

int Close(const char* windowClass, const char* report)
{
    const HWND window = FindWindowA(windowClass, nullptr);
    if (!window) {
        Report(report, std::string("close ") + windowClass + " none");
        return 1;
    }
    Report(report, std::string("close ") + windowClass + " visible " + (IsWindowVisible(window) ? "1" : "0"));
    PostMessageA(window, WM_CLOSE, 0, 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--copy") == 0) {
        const char* report = argv[2];
        const bool hold = argc >= 4 && std::strcmp(argv[3], "--hold") == 0;
        // Well after the first process has ended.
        Sleep(1500);
        Report(report, "copy managed " + ManagedValue());
        Report(report, "copy hide " + std::to_string(HideMilliseconds()));
        if (hold) {
            Report(report, "copy ready");
            for (int waited = 0; waited < 60000 && !Released(report); waited += 100)
                Sleep(100);
        }
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--close") == 0)
        return Close(argv[2], argv[3]);
    if (argc < 2)
        return 2;
    const char* report = argv[1];
    bool hold = false;
    const char* launch = nullptr;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hold") == 0)
            hold = true;
        else if (std::strcmp(argv[i], "--launch") == 0 && i + 1 < argc)
            launch = argv[++i];
    }
    const char* prefix = std::getenv("WINEPREFIX");
    Report(report, std::string("first prefix ") + (prefix ? prefix : "-"));
    Report(report, "first managed " + ManagedValue());
    Report(report, "first hide " + std::to_string(HideMilliseconds()));
    if (!StartCopy(report, hold ? "--hold" : "")) {
        Report(report, "first copy failed");
        return 3;
    }
    if (launch && !Start(launch, std::string("\"") + launch + "\"")) {
        Report(report, "first launch failed");
        return 4;
    }
    return 0;
}
