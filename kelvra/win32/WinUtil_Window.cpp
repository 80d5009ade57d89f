// Window calls of the WinUtil set: focus, foreground, flashing, parents, Caps Lock, and the
// console flash.
#include "win32/WinUtil.h"

#include <windows.h>

namespace ks::win32 {

// Thin pass-throughs to user32 for focus, foreground, flashing, parenting and Caps Lock that drop
// every call's result; both flash functions fill a FLASHWINFO with cbSize set, and the console one
// does nothing when the process has no console window.
HWND WinUtil_Get_Focus()
{
    return GetFocus();
}

void WinUtil_Set_Focus(HWND window)
{
    SetFocus(window);
}

void WinUtil_ForegroundWindow(HWND window)
{
    SetForegroundWindow(window);
}

void WinUtil_FlashWindow(HWND window, bool stop)
{
    FLASHWINFO flash = {};
    flash.cbSize = sizeof(flash);
    flash.hwnd = window;
    flash.dwFlags = stop ? FLASHW_STOP : FLASHW_ALL | FLASHW_TIMERNOFG;
    flash.uCount = 0;
    flash.dwTimeout = 0;
    FlashWindowEx(&flash);
}

bool WinUtil_IsToggle_CapsLock()
{
    // Bit 0 of the low byte is the toggle state; the 0xFF mask drops the key-down bit, so holding
    // the key does not matter.
    return (GetKeyState(VK_CAPITAL) & 0xFF) == 1;
}

void WinUtil_Set_Parent(HWND window)
{
    SetParent(window, nullptr);
}

void WinUtil_Set_Child(HWND child, HWND parent)
{
    SetParent(child, parent);
}

void FlashConsoleWindow()
{
    HWND console = GetConsoleWindow();
    if (!console)
        return;
    FLASHWINFO flash = {};
    flash.cbSize = sizeof(flash);
    flash.hwnd = console;
    flash.dwFlags = FLASHW_ALL;
    flash.uCount = 0xFFFFFFFFu;
    flash.dwTimeout = 0;
    FlashWindowEx(&flash);
}

}  // namespace ks::win32
