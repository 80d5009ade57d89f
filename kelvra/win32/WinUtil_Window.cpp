// Window queries of the WinUtil set: the focus window and the console flash.
#include "win32/WinUtil.h"

#include <windows.h>

namespace ks::win32 {

HWND WinUtil_Get_Focus()
{
    return GetFocus();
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
