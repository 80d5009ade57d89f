// A never-shown window for a GL context of its own (tests and test tools).
#pragma once
#include <windows.h>

namespace kstest {

// A WS_POPUP window of its own CS_OWNDC class: its client size is the window size, and it is
// never shown.
class HiddenWindow {
public:
    HiddenWindow(int width, int height)
    {
        static const char kClass[] = "KelvraGLTestWindow";
        static bool registered = false;
        HINSTANCE instance = GetModuleHandleA(nullptr);
        if (!registered) {
            WNDCLASSEXA windowClass = {};
            windowClass.cbSize = sizeof(windowClass);
            windowClass.style = CS_OWNDC;
            windowClass.lpfnWndProc = DefWindowProcA;
            windowClass.hInstance = instance;
            windowClass.lpszClassName = kClass;
            registered = RegisterClassExA(&windowClass) != 0;
        }
        m_Handle = CreateWindowExA(0, kClass, "", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                                   instance, nullptr);
    }
    ~HiddenWindow() { Destroy(); }
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;

    HWND Handle() const { return m_Handle; }
    void Destroy()
    {
        if (m_Handle)
            DestroyWindow(m_Handle);
        m_Handle = nullptr;
    }

private:
    HWND m_Handle = nullptr;
};

}  // namespace kstest
