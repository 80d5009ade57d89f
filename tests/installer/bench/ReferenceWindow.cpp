// The benchmark's reference program: the installer's window as plainly as it can be had. Same
// class style, window style and 660 x 620 client area, centred; a WGL context of the renderer's
// pixel format; one clear and swap, then shown. Every 30 ms timer tick clears and swaps again,
// as the installer's idle frames do. WM_CLOSE ends it.
#include <windows.h>

#include <GL/gl.h>

#include "renderer/KS_WinGL.h"
#include "ui/KS_GUI_Window.h"

namespace {

constexpr char kClassName[] = "KELVRA_BENCH_REFERENCE";
constexpr int kWidth = 660;
constexpr int kHeight = 620;
constexpr UINT_PTR kTimerID = 1;

HDC g_DC = nullptr;

void ClearAndSwap()
{
    glClearColor(0.114f, 0.114f, 0.157f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SwapBuffers(g_DC);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        if (IsWindowVisible(window))
            ClearAndSwap();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool MakeContext(HWND window)
{
    g_DC = GetDC(window);
    const PIXELFORMATDESCRIPTOR pfd = ks::renderer::KS_WinGL::PixelFormatWanted();
    const int format = ChoosePixelFormat(g_DC, &pfd);
    if (!format || !SetPixelFormat(g_DC, format, &pfd))
        return false;
    HGLRC context = wglCreateContext(g_DC);
    return context && wglMakeCurrent(g_DC, context);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    WNDCLASSEXA wc = {sizeof(wc)};
    wc.style = ks::win32::K_Windows::kClassStyle;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kClassName;
    if (!RegisterClassExA(&wc))
        return 1;
    const DWORD style = ks::win32::KS_GUI_Window::kWindowStyle;
    RECT frame = {0, 0, kWidth, kHeight};
    AdjustWindowRect(&frame, style, FALSE);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    HWND window = CreateWindowExA(0, kClassName, "Kelvra reference window", style,
                                  (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                                  (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, nullptr,
                                  nullptr, instance, nullptr);
    if (!window || !MakeContext(window))
        return 1;
    SetTimer(window, kTimerID, ks::win32::KS_GUI_Window::kFrameInterval, nullptr);
    ClearAndSwap();
    ShowWindow(window, SW_SHOW);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
