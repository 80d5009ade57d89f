// Test tools of script_run for the Windows shell API:
//   process_id()               this process's id (for registry keys of its own)
//   handle_id(h)               the native value behind a handle (window, instance, bytes), so
//                              that two handles can be compared; nil for nil
//   test_window([title [, hidden]])  a new top-level window of this thread, shown without
//                              being activated unless hidden; its handle
//   window_parent(h)           the parent window's handle; nil for a top-level window
//   foreground_window()        the foreground window's handle, or nil
//   set_caps_lock(on)          toggles Caps Lock in this thread's keyboard state
//   close_dialog_soon([ms])    a thread that waits (default 20000 ms) for a dialog of this
//                              process and cancels it, so that a dialog call returns
//   dialogs_closed()           how many dialogs those threads cancelled
#include "ShellTestTools.h"

#include "script/LuaTinker.h"

#include <lauxlib.h>
#include <process.h>
#include <windows.h>

#include <atomic>
#include <cstdint>

namespace {

std::atomic<int> g_dialogsClosed{0};

void PushWindow(lua_State* L, HWND window)
{
    lua_tinker::push_ptr<HWND__>(L, window);
}

HWND ReadWindow(lua_State* L, int index)
{
    return lua_tinker::read_object<HWND__>(L, index);
}

int ProcessId(lua_State* L)
{
    lua_pushnumber(L, static_cast<lua_Number>(GetCurrentProcessId()));
    return 1;
}

int HandleId(lua_State* L)
{
    const lua_tinker::user* record = lua_tinker::to_user(L, 1);
    if (!record)
        lua_pushnil(L);
    else
        lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<uintptr_t>(record->m_p)));
    return 1;
}

int TestWindow(lua_State* L)
{
    static const char kClass[] = "KelvraScriptTestWindow";
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kClass;
        registered = RegisterClassA(&wc) != 0;
    }
    HWND window = CreateWindowExA(0, kClass, luaL_optstring(L, 1, "kelvra test"), WS_OVERLAPPEDWINDOW, 20, 20,
                                  200, 150, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window)
        return luaL_error(L, "test_window: no window (error %d)", static_cast<int>(GetLastError()));
    if (!lua_toboolean(L, 2))
        ShowWindow(window, SW_SHOWNA);
    PushWindow(L, window);
    return 1;
}

int WindowParent(lua_State* L)
{
    HWND parent = GetAncestor(ReadWindow(L, 1), GA_PARENT);
    PushWindow(L, parent == GetDesktopWindow() ? nullptr : parent);
    return 1;
}

int ForegroundWindow(lua_State* L)
{
    PushWindow(L, GetForegroundWindow());
    return 1;
}

int SetCapsLock(lua_State* L)
{
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CAPITAL] = lua_toboolean(L, 1) ? (keys[VK_CAPITAL] | 1) : (keys[VK_CAPITAL] & ~1);
    SetKeyboardState(keys);
    return 0;
}

BOOL CALLBACK CancelDialog(HWND window, LPARAM found)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char name[16] = {};
    GetClassNameA(window, name, sizeof(name));
    if (process != GetCurrentProcessId() || lstrcmpA(name, "#32770") != 0 || !IsWindowVisible(window))
        return TRUE;
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
}

unsigned __stdcall DialogCloser(void* timeout)
{
    const DWORD start = GetTickCount();
    const DWORD limit = static_cast<DWORD>(reinterpret_cast<uintptr_t>(timeout));
    while (GetTickCount() - start < limit) {
        bool found = false;
        EnumWindows(CancelDialog, reinterpret_cast<LPARAM>(&found));
        if (found) {
            ++g_dialogsClosed;
            return 0;
        }
        Sleep(20);
    }
    return 1;
}

int CloseDialogSoon(lua_State* L)
{
    const uintptr_t timeout = static_cast<uintptr_t>(luaL_optnumber(L, 1, 20000));
    const uintptr_t thread =
        _beginthreadex(nullptr, 0, DialogCloser, reinterpret_cast<void*>(timeout), 0, nullptr);
    if (thread)
        CloseHandle(reinterpret_cast<HANDLE>(thread));
    return 0;
}

int DialogsClosed(lua_State* L)
{
    lua_pushnumber(L, g_dialogsClosed.load());
    return 1;
}

}  // namespace

void InstallShellTestTools(lua_State* L)
{
    lua_register(L, "process_id", ProcessId);
    lua_register(L, "handle_id", HandleId);
    lua_register(L, "test_window", TestWindow);
    lua_register(L, "window_parent", WindowParent);
    lua_register(L, "foreground_window", ForegroundWindow);
    lua_register(L, "set_caps_lock", SetCapsLock);
    lua_register(L, "close_dialog_soon", CloseDialogSoon);
    lua_register(L, "dialogs_closed", DialogsClosed);
}
