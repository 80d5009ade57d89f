// Test tools of script_run for the UI script API:
//   new_lua_param()               a new parameter block (KS_UI_Lua_Param), zeroed, kept to the end
//   new_unit_list()               a new, empty unit list (KS_UI_Unit_List), kept to the end
//   test_gui_window(title)        a hidden GUI window of this thread with that title, entered in
//                                 the window map (no project, no UI); a KSL_GUI_Window
//   set_window_ui(window, context)  the context (from KS_UIMainManager:New) becomes the window's
//                                 UI, which the window then holds; nil: none
//   window_messages(message)      how many messages of that number the test windows received,
//                                 and the id of the thread that received the last one
//   pump_messages()               dispatches the messages waiting for this thread
//   vector4(v)                    the four floats of a KSS_Vector4 handle
//   is_window(h)                  whether the window handle names a window
//   first_child(h)                the window's first child window, or nil
//   module_instance()             this program's instance handle
//   set_context_root(context, node)  the node (nil: none) becomes the context's root field, as
//                                 the context's scene loading leaves it
//   test_ui                       with --gl: a UI context from the pool whose Init_GL ran on a
//                                 hidden window of 320 by 240 (the main render view on another)
//   run_ui_frames(script, context, ms)  for ms milliseconds, with the script's lock let go, runs
//                                 the context's host-driven frames (Render, 320 by 240) on this
//                                 thread; returns the number of frames that ran
//   as_kind(unit)                 the unit typed as its kind (scripts get units typed as the
//                                 base, but from Model_Get_Unit_Node); nil for nil
#include "UITestTools.h"

#include "math/KSS_Matrix4.h"
#include "renderer/KS_RenderView.h"
#include "script/KS_Script.h"
#include "script/LuaTinker.h"
#include "support/HiddenWindow.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_GUI_Window.h"
#include "ui/KS_UIIMEScene.h"
#include "ui/KS_UIMain.h"
#include "ui/KS_UIMainManager.h"
#include "ui/KS_UI_Lua_Param.h"
#include "ui/KS_UI_Unit_List.h"
#include "ui/KS_UI_Units.h"

#include <lauxlib.h>
#include <windows.h>

#include <deque>
#include <map>

namespace {

using ks::ui::KS_UIMain;
using ks::win32::KS_GUI_Window;

const int kGLWidth = 320;
const int kGLHeight = 240;
KS_UIMain* g_glUI = nullptr;  // --gl's context, kept to the end

// Received messages by number: count and the last receiving thread.
std::map<UINT, std::pair<int, DWORD>> g_messages;

class TestGuiWindow : public KS_GUI_Window {
public:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        auto& entry = g_messages[message];
        ++entry.first;
        entry.second = GetCurrentThreadId();
        return KS_GUI_Window::OnMessage(message, wParam, lParam);
    }

    // As the project start makes the window, without a project.
    bool Make(const char* title)
    {
        m_GUI = true;
        SetClassInfo("KelvraUIApiTestWindow", 0, 0, 0);
        SetWindowInfo(title, kWindowStyle, 0, 0, 0, 320, 240, false);
        if (!Create(nullptr, GetModuleHandleA(nullptr)))
            return false;
        EnterWindowMap();
        m_Visible = false;
        return true;
    }

    // The window's UI; the window takes over the reference the caller's New gave.
    void SetUI(KS_UIMain* context) { m_UI = context; }
};

int NewLuaParam(lua_State* L)
{
    static std::deque<ks::ui::KS_UI_Lua_Param> blocks;
    lua_tinker::push_ptr(L, &blocks.emplace_back());
    return 1;
}

int NewUnitList(lua_State* L)
{
    static std::deque<ks::ui::KS_UI_Unit_List> lists;
    lua_tinker::push_ptr(L, &lists.emplace_back());
    return 1;
}

int NewTestGuiWindow(lua_State* L)
{
    const char* title = luaL_checkstring(L, 1);
    TestGuiWindow* window = ks::win32::K_Windows::New<TestGuiWindow>();
    if (!window || !window->Make(title))
        return luaL_error(L, "test_gui_window: no window %s", title);
    lua_tinker::push_ptr<KS_GUI_Window>(L, window);
    return 1;
}

int SetWindowUI(lua_State* L)
{
    auto* window = static_cast<TestGuiWindow*>(lua_tinker::read_object<KS_GUI_Window>(L, 1));
    KS_UIMain* context = lua_isnil(L, 2) ? nullptr : lua_tinker::read_object<KS_UIMain>(L, 2);
    window->SetUI(context);
    return 0;
}

int WindowMessages(lua_State* L)
{
    const auto it = g_messages.find(static_cast<UINT>(luaL_checknumber(L, 1)));
    lua_pushnumber(L, it == g_messages.end() ? 0 : it->second.first);
    lua_pushnumber(L, it == g_messages.end() ? 0 : static_cast<lua_Number>(it->second.second));
    return 2;
}

int PumpMessages(lua_State*)
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

int Vector4(lua_State* L)
{
    const auto* v = lua_tinker::read_object<ks::math::KSS_Vector4>(L, 1);
    for (float value : {v->x, v->y, v->z, v->w})
        lua_pushnumber(L, value);
    return 4;
}

// Pushes the unit as the first of the kinds it is; false when it is none of them.
template <class... Kinds>
bool PushAsKind(lua_State* L, ks::ui::KS_UI_Unit* unit)
{
    return ((dynamic_cast<Kinds*>(unit) ? (lua_tinker::push_ptr(L, dynamic_cast<Kinds*>(unit)), true) : false) ||
            ...);
}

int AsKind(lua_State* L)
{
    using namespace ks::ui;
    KS_UI_Unit* unit = lua_isnil(L, 1) ? nullptr : lua_tinker::read_object<KS_UI_Unit>(L, 1);
    if (!unit ||
        !PushAsKind<KS_UI_Unit_Color, KS_UI_Unit_Tex, KS_UI_Unit_Mask, KS_UI_Unit_RenderTarget, KS_UI_Unit_Button,
                    KS_UI_Unit_Sound, KS_UI_Unit_String, KS_UI_Unit_Move, KS_UI_Unit_WT, KS_UI_Unit_Choice,
                    KS_UI_Unit_KSS, KS_UI_Unit_Event, KS_UI_Unit_TouchPad, KS_UI_Unit_ListBoard, KS_UI_Unit_Select,
                    KS_UI_Unit_Node, KS_UI_Unit_2DSpine, KS_UI_Unit_Viewport>(L, unit))
        lua_pushnil(L);
    return 1;
}

int IsWindowHandle(lua_State* L)
{
    lua_pushboolean(L, IsWindow(lua_tinker::read_object<HWND__>(L, 1)) != FALSE);
    return 1;
}

int FirstChild(lua_State* L)
{
    lua_tinker::push_ptr<HWND__>(L, GetWindow(lua_tinker::read_object<HWND__>(L, 1), GW_CHILD));
    return 1;
}

int ModuleInstance(lua_State* L)
{
    lua_tinker::push_ptr<HINSTANCE__>(L, GetModuleHandleA(nullptr));
    return 1;
}

int RunUIFrames(lua_State* L)
{
    auto* script = lua_tinker::read_object<ks::script::KS_Script>(L, 1);
    auto* context = lua_tinker::read_object<KS_UIMain>(L, 2);
    const DWORD span = static_cast<DWORD>(luaL_checknumber(L, 3));
    int frames = 0;
    script->Unlock();
    const DWORD start = GetTickCount();
    DWORD last = start;
    for (DWORD now = start; now - start < span; now = GetTickCount()) {
        if (context->Render(now - last, kGLWidth, kGLHeight))
            ++frames;
        last = now;
        Sleep(0);
    }
    script->Lock();
    lua_pushnumber(L, frames);
    return 1;
}

int SetContextRoot(lua_State* L)
{
    auto* context = lua_tinker::read_object<KS_UIMain>(L, 1);
    context->m_Root = lua_isnil(L, 2) ? nullptr : lua_tinker::read_object<ks::ui::KS_UIModelDraw>(L, 2);
    return 0;
}

}  // namespace

void InstallUITestTools(lua_State* L)
{
    // The IME editor reaches String units through the UI's scene side, as in the program.
    ks::ui::Install_IMEScene();
    lua_register(L, "new_lua_param", NewLuaParam);
    lua_register(L, "new_unit_list", NewUnitList);
    lua_register(L, "test_gui_window", NewTestGuiWindow);
    lua_register(L, "set_window_ui", SetWindowUI);
    lua_register(L, "window_messages", WindowMessages);
    lua_register(L, "pump_messages", PumpMessages);
    lua_register(L, "vector4", Vector4);
    lua_register(L, "as_kind", AsKind);
    lua_register(L, "is_window", IsWindowHandle);
    lua_register(L, "first_child", FirstChild);
    lua_register(L, "module_instance", ModuleInstance);
    lua_register(L, "set_context_root", SetContextRoot);
    lua_register(L, "run_ui_frames", RunUIFrames);
    if (g_glUI) {
        lua_tinker::push_ptr(L, g_glUI);
        lua_setglobal(L, "test_ui");
    }
}

bool OpenTestGL()
{
    // Both windows stay to the end of the run.
    static kstest::HiddenWindow mainWindow(kGLWidth, kGLHeight);
    static kstest::HiddenWindow uiWindow(kGLWidth, kGLHeight);
    ks::renderer::KS_RenderView* view = ks::renderer::KS_RenderView::AllocMainRenderView();
    if (!mainWindow.Handle() || !view)
        return false;
    view->Reset();
    if (!view->CreateContext(kGLWidth, kGLHeight, kGLWidth, kGLHeight, mainWindow.Handle(), true))
        return false;
    view->MakeCurrent();
    g_glUI = ks::ui::Get_UIMainManager()->New();
    if (!uiWindow.Handle() || !g_glUI || !g_glUI->Init_GL(uiWindow.Handle(), kGLWidth, kGLHeight, true))
        return false;
    g_glUI->Make_GL_Current();
    return true;
}
