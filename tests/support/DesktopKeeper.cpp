// Keeps Wine's desktop process alive for a whole test run. The first program that needs the
// desktop starts it, and it inherits that program's output pipe; CTest would then wait on it
// for the rest of the run. Started by scripts/test with its output on /dev/null, this program
// makes that first start happen outside any test. It ends when the run stops the wineserver.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.lpszClassName = "KelvraDesktopKeeper";
    if (!RegisterClassA(&wc))
        return 1;
    // Never shown: a hidden top-level window is enough to need the desktop.
    if (!CreateWindowExA(WS_EX_TOOLWINDOW, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr,
                         nullptr, instance, nullptr))
        return 1;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}
