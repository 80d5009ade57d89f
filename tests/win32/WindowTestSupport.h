// Helpers of the window tests: a recording engine window, owners that delete windows, message
// pumping with a time-out, the clipboard as UTF-16.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win32/KW32_IME.h"
#include "win32/K_Windows.h"

namespace kelvra_test {

// Dispatches this thread's messages until `done` holds; false when `timeoutMs` passed first.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (done())
            return true;
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs - elapsed, QS_ALLINPUT);
    }
}

inline void PumpPending()
{
    PumpUntil([] { return true; }, 0);
}

struct LoggedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// An engine window that counts its turns and logs what reaches OnMessage into a log that
// outlives it; `handler` decides whether a message is handled.
class TestWindow : public ks::win32::K_Windows {
public:
    bool Update() override
    {
        ++m_Updates;
        if (m_UpdateLog)
            m_UpdateLog->push_back(m_hWnd);
        return true;
    }
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (m_Log)
            m_Log->push_back(LoggedMessage{message, wParam, lParam});
        return m_Handler ? m_Handler(message, wParam, lParam) : false;
    }

    int m_Updates = 0;
    std::vector<HWND>* m_UpdateLog = nullptr;
    std::vector<LoggedMessage>* m_Log = nullptr;
    std::function<bool(UINT, WPARAM, LPARAM)> m_Handler;
};

struct WindowDeleter {
    void operator()(ks::win32::K_Windows* window) const { ks::win32::K_Windows::Delete(window); }
};
template <class T>
using WindowPtr = std::unique_ptr<T, WindowDeleter>;

// A created window (not in the window map) of the given class and style.
template <class T = TestWindow>
WindowPtr<T> MakeWindow(const char* title = "Test Window", RECT rect = {10, 10, 210, 160},
                        uint32_t style = WS_POPUP, bool clientSize = true,
                        const char* className = "KelvraTestWindow")
{
    WindowPtr<T> window(ks::win32::K_Windows::New<T>());
    window->SetClassInfo(className, 0, 0, 0);
    window->SetWindowInfo(title, style, 0, rect.left, rect.top, rect.right - rect.left,
                          rect.bottom - rect.top, clientSize);
    window->Create(nullptr, GetModuleHandleA(nullptr));
    return window;
}

inline bool SetClipboardText(HWND owner, const std::wstring& text)
{
    if (!ks::win32::OpenClipboardSoon(owner))
        return false;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    wchar_t* data = static_cast<wchar_t*>(GlobalLock(block));
    memcpy(data, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    const bool set = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    CloseClipboard();
    return set;
}

inline std::wstring GetClipboardText(HWND owner)
{
    std::wstring text;
    if (!ks::win32::OpenClipboardSoon(owner))
        return text;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* data = static_cast<const wchar_t*>(GlobalLock(block))) {
            text = data;
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return text;
}

// UTF-8 literal to UTF-16, and to code page 949.
inline std::wstring Wide(const std::string& utf8)
{
    std::wstring out(utf8.size(), L'\0');
    out.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                                       static_cast<int>(utf8.size()), &out[0],
                                                       static_cast<int>(out.size()))));
    return out;
}

inline std::string CP949(const std::string& utf8)
{
    const std::wstring wide = Wide(utf8);
    std::string out(wide.size() * 2, '\0');
    out.resize(static_cast<size_t>(WideCharToMultiByte(949, 0, wide.data(),
                                                       static_cast<int>(wide.size()), &out[0],
                                                       static_cast<int>(out.size()), nullptr,
                                                       nullptr)));
    return out;
}

}  // namespace kelvra_test
