// The calls marked for the window thread, and the check the invokers make.
#include "script/WindowThreadCalls.h"

#include <lauxlib.h>

#include <cstring>
#include <string>

#include "base/K_Thread.h"
#include "script/LuaInvoke.h"
#include "script/ScriptRegistrations.h"

namespace lua_tinker::detail {

void check_window_thread(lua_State* L)
{
    if (lua_type(L, lua_upvalueindex(2)) == LUA_TSTRING && ks::base::K_Thread::OnEngineThread())
        luaL_error(L, "%s : only on the window thread", lua_tostring(L, lua_upvalueindex(2)));
}

}  // namespace lua_tinker::detail

namespace ks::script {

namespace {

struct WindowThreadCalls {
    const char* m_Table;  // a class table; null for globals
    const char* m_Names[12];
};

const WindowThreadCalls kCalls[] = {
    {"KS_UIModelDraw",
     {"Init", "Create", "Release", "Load_File", "Add_Child", "Remove_Child", "Remove_Parent", "Delete_AllChild",
      "Last_Child", "Update_Node_Child", "Copy"}},
    {"KS_UIModelDrawManager", {"New", "Del", "Register", "Unregister"}},
    {nullptr, {"Model_Del_Child", "Model_Add_NodeItem"}},
    {"KS_UIModel", {"Init", "InitMesh", "SetMesh", "Copy", "ReleaseData", "Release", "Add_Unit", "Del_Unit", "Load_F2D"}},
    {"KS_UIModelManager", {"New", "Del", "Load"}},
    {"KS_UI_Unit_List", {"Init", "Release", "Add_Unit", "Del_Unit"}},
    {"KS_UI_Unit_Node", {"Clear", "Remove_All"}},
    {"KS_UI_Unit_ListBoard", {"Set_Draw", "Del_Draw", "Clear_Draw"}},
    {"KS_UI_Unit_KSS", {"ReSize", "Insert", "Remove", "Set_Draw", "Del_Draw"}},
    {"KS_UI_Unit_Tex", {"Del", "Del_Texture"}},
    {"KS_UI_Unit_Mask", {"Del", "Del_Texture"}},
    {"KS_UI_Unit_WT", {"Init", "Del_Texture"}},
    {"KS_UI_Unit_RenderTarget", {"Init", "Del_Texture"}},
    {"KS_UIMain", {"Idle", "Render", "Load_RootUI", "Set_RootUI", "Add_UIModel", "Del_UIModel", "Del_RootUI",
                   "LoadProject", "Set_Current_Scene"}},
    {"KS_UIMainManager", {"New", "Del"}},
};

// The closure under name in the table at index made again with the qualified name as its
// second upvalue; nothing for a name the table lacks or a closure of another kind.
void Mark(lua_State* L, int table, const char* owner, const char* name)
{
    lua_pushstring(L, name);
    lua_rawget(L, table);
    lua_CFunction function = lua_tocfunction(L, -1);
    if (!function || !lua_getupvalue(L, -1, 1)) {
        lua_pop(L, 1);
        return;
    }
    const std::string qualified = owner ? std::string(owner) + ":" + name : std::string(name);
    lua_pushstring(L, qualified.c_str());
    lua_pushcclosure(L, function, 2);
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, table);
    lua_pop(L, 1);
}

void MarkAll(lua_State* L, const char* owner, const char* const* names, size_t count)
{
    if (owner)
        lua_getfield(L, LUA_REGISTRYINDEX, owner);
    else
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        const int table = lua_gettop(L);
        for (size_t i = 0; i < count && names[i]; ++i)
            Mark(L, table, owner, names[i]);
    }
    lua_pop(L, 1);
}

}  // namespace

void Mark_Window_Thread_Calls(lua_State* L)
{
    for (const WindowThreadCalls& calls : kCalls)
        MarkAll(L, calls.m_Table, calls.m_Names, sizeof(calls.m_Names) / sizeof(calls.m_Names[0]));
    // Every unit kind's Load and Copy replace what the unit holds.
    static const char* const kUnitBlocks[] = {"Load", "Copy"};
    for (const KS_ScriptRegistration& registration : kScriptRegistrations)
        if (std::strncmp(registration.name, "KS_UI_Unit_", 11) == 0)
            MarkAll(L, registration.name, kUnitBlocks, 2);
}

}  // namespace ks::script
