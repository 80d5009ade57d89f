// A stand-in for the launcher, never shipped: a window of the launcher's class that logs its
// command line and the messages it gets, one line each, to the file named by KELVRA_STANDIN_LOG
// (default "standin_launcher.log" beside the exe). Each line is "<milliseconds> <text>".
//   standin_launcher [--hung=<ms>]   a window; with --hung its thread stops taking messages
//                                    for that long once the window exists
//   standin_launcher /k             (as the relaunched uninstaller) logs and ends at once
// On WM_DESTROY it also logs whether an installer window ("DORVA_LAUNCHER_INSTALL") exists.
// scripts/run's demo sets KELVRA_STANDIN_DEMO: "window" shows the window, with a line saying what
// it stands for, until it is closed; "exit" ends it once "ready" is logged (on a display nobody
// sees).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

std::wstring g_LogPath;

void Log(const std::string& text)
{
    char stamp[32];
    snprintf(stamp, sizeof(stamp), "%llu ", static_cast<unsigned long long>(GetTickCount64()));
    const std::string line = stamp + text + "\n";
    HANDLE file = CreateFileW(g_LogPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY || message == WM_CLOSE || message >= WM_USER) {
        char text[96];
        snprintf(text, sizeof(text), "message %u %llu %lld", message, static_cast<unsigned long long>(wParam),
                 static_cast<long long>(lParam));
        Log(text);
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        RECT area;
        GetClientRect(hwnd, &area);
        InflateRect(&area, -12, -12);
        DrawTextW(dc, L"The installation is done: this window stands in for the launcher. Close it to end scripts/run.",
                  -1, &area, DT_WORDBREAK);
        EndPaint(hwnd, &paint);
        return 0;
    }
    if (message == WM_DESTROY) {
        Log(FindWindowW(L"DORVA_LAUNCHER_INSTALL", nullptr) ? "installer-window 1" : "installer-window 0");
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    wchar_t path[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"KELVRA_STANDIN_LOG", path, MAX_PATH) > 0) {
        g_LogPath = path;
    } else {
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        g_LogPath = path;
        g_LogPath = g_LogPath.substr(0, g_LogPath.find_last_of(L"\\/") + 1) + L"standin_launcher.log";
    }
    const std::string arguments = commandLine ? commandLine : "";
    Log("start " + arguments);
    if (arguments == "/k")
        return 0;

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"DORVA_LAUNCHER_MAIN";
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&windowClass);
    wchar_t demo[16] = {};
    GetEnvironmentVariableW(L"KELVRA_STANDIN_DEMO", demo, 16);
    const bool shown = wcscmp(demo, L"window") == 0;
    HWND window = shown ? CreateWindowExW(0, windowClass.lpszClassName, L"Stand-in launcher", WS_OVERLAPPEDWINDOW,
                                          CW_USEDEFAULT, CW_USEDEFAULT, 420, 160, nullptr, nullptr, instance, nullptr)
                        : CreateWindowExW(0, windowClass.lpszClassName, L"Stand-in launcher", WS_OVERLAPPED, 0, 0,
                                          100, 100, nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
    if (shown)
        ShowWindow(window, SW_SHOW);
    Log("ready");
    if (wcscmp(demo, L"exit") == 0) {
        DestroyWindow(window);
        Log("end");
        return 0;
    }
    const char* hung = strstr(arguments.c_str(), "--hung=");
    if (hung) {
        Sleep(static_cast<DWORD>(atoi(hung + 7)));
        Log("awake");
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    Log("end");
    return 0;
}
