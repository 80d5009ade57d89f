// Script API: KSL_GUI_Window over the engine's GUI window, with its nine globals. Registered by
// KS_Script::Init. Window and instance handles are opaque values; message parameters are read
// as the script signature's uint and long.
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "ui/KS_GUI_Window.h"
#include "win32/KW32_IME.h"

#include <cstdint>

namespace ks::script {

using ks::win32::K_Windows;
using ks::win32::KS_GUI_Window;

// This registers the class and then nine globals. The window methods follow, some through its
// K_Windows base.
void RegisterScript_KSL_GUI_Window(lua_State* L)
{
    using namespace lua_tinker;
    using W = KS_GUI_Window;
    // The class comes first. The method and function bindings below are added to the
    // KSL_GUI_Window name registered here.
    register_class<W>(L, "KSL_GUI_Window");
    // Nil finds nothing.
    bind_global(L, "Find_Window", +[](or_nil<const char*> title) { return ks::win32::Find_Window(title.text); });
    // These eight are bound straight to the ks::win32 functions. Find_Window alone needed a
    // wrapper, to accept nil.
    bind_global(L, "Window_IME_Edit", &ks::win32::Window_IME_Edit);
    bind_global(L, "Window_IME_Stop", &ks::win32::Window_IME_Stop);
    bind_global(L, "System_UserLanguage", &ks::win32::System_UserLanguage);
    bind_global(L, "System_UserCountry", &ks::win32::System_UserCountry);
    bind_global(L, "System_Get_WorkDir", &ks::win32::System_Get_WorkDir);
    bind_global(L, "System_Set_WorkDir", &ks::win32::System_Set_WorkDir);
    bind_global(L, "System_Load_Dir", &ks::win32::System_Load_Dir);
    bind_global(L, "System_Load_Dir_Clear", &ks::win32::System_Load_Dir_Clear);

    // An explicit <W> lets a K_Windows member be called on a KSL_GUI_Window object. The receiver
    // is the W, used through its base.
    bind_method<W>(L, "GetHwnd", &K_Windows::GetHwnd);
    bind_method<W>(L, "GetStyle", &K_Windows::GetStyle);
    bind_method<W>(L, "GetStyleEX", &K_Windows::GetStyleEX);
    bind_method<W>(L, "SetStyle", &K_Windows::SetStyle);
    bind_method<W>(L, "DelStyle", &K_Windows::DelStyle);
    bind_method<W>(L, "SetStyleEx", &K_Windows::SetStyleEx);
    bind_method<W>(L, "DelStyleEx", &K_Windows::DelStyleEx);
    bind_method<W>(L, "GUI_Title_Click", &K_Windows::GUI_Title_Click);
    bind_method<W>(L, "GUI_Window_Min", &K_Windows::GUI_Window_Min);
    bind_method<W>(L, "GUI_Window_Normal", &K_Windows::GUI_Window_Normal);
    // These calls name no class, so the bound class is taken from the type of the member pointer
    // given as &W::….
    bind_method(L, "GUI_Window_Max", &W::GUI_Window_Max);
    bind_method(L, "GUI_Window_WorkMax", &W::GUI_Window_WorkMax);
    bind_method(L, "GUI_Active_Win", &W::GUI_Active_Win);
    // These six getters read the window's center and edges. They are all K_Windows members reached
    // through W.
    bind_method<W>(L, "Get_Center_X", &K_Windows::Get_Center_X);
    bind_method<W>(L, "Get_Center_Y", &K_Windows::Get_Center_Y);
    bind_method<W>(L, "Get_Window_Left", &K_Windows::Get_Window_Left);
    bind_method<W>(L, "Get_Window_Right", &K_Windows::Get_Window_Right);
    bind_method<W>(L, "Get_Window_Top", &K_Windows::Get_Window_Top);
    bind_method<W>(L, "Get_Window_Bottom", &K_Windows::Get_Window_Bottom);
    bind_method<W>(L, "SetExit", &K_Windows::SetExit);
    bind_method<W>(L, "SetShow", &K_Windows::SetShow);
    bind_method<W>(L, "GetShow", &K_Windows::GetShow);
    bind_method<W>(L, "Resize", &K_Windows::Resize);
    bind_method(L, "Resizable", &W::Resizable);
    bind_method<W>(L, "SetPosition", &K_Windows::SetPosition);
    bind_method<W>(L, "SetSize", &K_Windows::SetSize);
    bind_method(L, "GUI_Active_Time", &W::GUI_Active_Time);
    bind_method(L, "Get_UIMain", &W::Get_UIMain);
    // The wrapper fixes the parameter types the binder reads: message and wParam as uint32_t,
    // lParam as long, matching the script signature. The member's result goes back to the script.
    bind_function<W>(L, "Send_Message", +[](W* window, uint32_t message, uint32_t wParam, long lParam) {
        return window->Send_Message(message, wParam, lParam);
    });
    // Posting returns nothing to the script, so the wrapper drops any result.
    bind_function<W>(L, "Post_Message", +[](W* window, uint32_t message, uint32_t wParam, long lParam) {
        window->Post_Message(message, wParam, lParam);
    });
    bind_method<W>(L, "Make_ToolTip", &K_Windows::Make_ToolTip);
    // The text is read as char*, as the script signature types it, and no result is returned.
    bind_function<W>(L, "Show_ToolTip", +[](W* window, char* text) { window->Show_ToolTip(text); });
    bind_method<W>(L, "Hide_ToolTip", &K_Windows::Hide_ToolTip);
}

}  // namespace ks::script
