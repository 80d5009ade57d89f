// window_shot: writes a top-level window's pixels, as the screen shows them, to a PNG file.
//   window_shot [--class NAME] [--title TEXT] [--whole] [--wait MS] OUT.png
// The window is waited for (default 10000 ms) until one of that class and title is visible; the
// client area is taken, or with --whole the window with its frame. Exit codes: 0 written,
// 1 usage, 2 no such window, 3 the screen could not be read, 4 the file could not be written.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "WindowShot.h"

int main()
{
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    const wchar_t* className = nullptr;
    const wchar_t* title = nullptr;
    const wchar_t* output = nullptr;
    bool whole = false;
    bool usage = false;
    DWORD waitMs = 10000;
    for (int i = 1; args && i < count; ++i) {
        const std::wstring arg = args[i];
        if (arg == L"--class" && i + 1 < count)
            className = args[++i];
        else if (arg == L"--title" && i + 1 < count)
            title = args[++i];
        else if (arg == L"--wait" && i + 1 < count)
            waitMs = wcstoul(args[++i], nullptr, 10);
        else if (arg == L"--whole")
            whole = true;
        else if (!output && arg.rfind(L"--", 0) != 0)
            output = args[i];
        else
            usage = true;
    }
    if (usage || !output || (!className && !title)) {
        std::fprintf(stderr, "usage: window_shot [--class NAME] [--title TEXT] [--whole] [--wait MS] OUT.png\n");
        return 1;
    }
    const HWND window = kelvra_test::WaitForShotWindow(className, title, true, waitMs);
    if (!window) {
        std::fprintf(stderr, "window_shot: no visible window of that class and title in %lu ms\n",
                     static_cast<unsigned long>(waitMs));
        return 2;
    }
    kelvra_test::Shot shot;
    if (!kelvra_test::CaptureWindow(window, whole, shot)) {
        std::fprintf(stderr, "window_shot: the screen could not be read\n");
        return 3;
    }
    if (!kelvra_test::SavePng(output, shot)) {
        std::fprintf(stderr, "window_shot: could not write %ls\n", output);
        return 4;
    }
    std::printf("window_shot: %d x %d -> %ls\n", shot.width, shot.height, output);
    return 0;
}
