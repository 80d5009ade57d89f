// The Windows shell's script API seen from C++: the census of what its three registrations
// bind (Win32File with the WinUtil globals, KSS_Registry_Data, KS_Registry_Win32).
#include "HostTestUtil.h"
#include "LuaRunner.h"
#include "script/KS_ScriptManager.h"
#include "script/ScriptRegistrations.h"

#include <gtest/gtest.h>

#include <lauxlib.h>

#include <set>
#include <string>

using namespace ks::script;

namespace {

using Names = std::set<std::string>;

// Sixteen method names that the Win32File class table must hold, each bound as a function.
const Names kWin32File = {"OpenProject", "GetHwnd", "GetInstance", "Get_MainExe", "SaveFileNameDialog",
                          "OpenFileNameDialog", "OpenFileNameDialog_Full", "GetDirectoryDialog", "Get_FileName",
                          "Get_Dir", "Restore_Dir", "Get_BackupDir", "Get_WorkDir", "Set_WorkDir", "SaveFile",
                          "LoadFile"};
// Member variables of KSS_Registry_Data; their class table holds a userdata record for each, not a
// function.
const Names kRegistryData = {"m_Type", "m_Data", "m_Size"};
// Twenty-four method names of KS_Registry_Win32, each expected as a function.
const Names kRegistry = {"Create_Install", "Create_Scheme", "Create_AppInfo", "Set_Install_Info", "Read_Reg",
                         "Is_Reg", "Write_Reg", "Del_Reg", "Add_Value_String", "Add_Value_Int", "Add_Value_Data",
                         "Del_Value", "Get_Count", "Get_Value_Name", "Get_Value_Type", "Get_Value_DataString",
                         "Get_Value_DataInt", "Get_Value_Data", "Reg_GetValue_String", "Reg_DelValue",
                         "Reg_SetValue_String", "Is_Scheme", "Write_Scheme", "Del_Scheme"};
// Thirty-five global names, all expected as functions, both on a bare state and in a full context.
const Names kGlobals = {
    "Get_WinUtil", "WinUtil_BackSlash_To_Slash", "WinUtil_Slash_To_BackSlash", "WinUtil_Is_Win64",
    "WinUtil_Windows_Version", "WinUtil_Language", "WinUtil_Country", "WinUtil_UserLanguage",
    "WinUtil_UserCountry", "WinUtil_Remove_Dir", "WinUtil_Remove_Empty_Dir", "WinUtil_DesktopDirectory", "WinUtil_ProgramsDirectory",
    "WinUtil_TempDirectory", "WinUtil_StartupDirectory", "WinUtil_Create_Link", "WinUtil_Create_Url",
    "WinUtil_Is_Link", "WinUtil_Delete_Link", "WinUtil_ForegroundWindow", "WinUtil_Execute", "WinUtil_ExecuteEx",
    "WinUtil_IsExecute", "WinUtil_Active_Process", "WinUtil_ConverterUTF8", "WinUtil_ConverterANSI",
    "WinUtil_DiskFreeSpace_MB", "WinUtil_FlashWindow", "WinUtil_Get_Focus", "WinUtil_Set_Focus",
    "WinUtil_IsToggle_CapsLock", "WinUtil_Set_Parent", "WinUtil_Set_Child", "Make_Registry", "Del_Registry"};

// The keys of the table at index that are not the binding layer's own, each with its Lua type.
std::set<std::string> OwnKeys(lua_State* L, int table)
{
    // The binding layer's own metamethod keys, left out so that only the API's names are compared.
    static const Names kLayer = {"__typeof", "__index", "__newindex", "__gc"};
    std::set<std::string> keys;
    // A nil key starts the lua_next walk; `table` must be an absolute index, because the pushes in
    // the loop would shift a relative one, so callers pass lua_gettop.
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        // Only string keys are kept; testing the type first means lua_tostring never turns a
        // number key into a string, which would break lua_next.
        if (lua_type(L, -2) == LUA_TSTRING && !kLayer.count(lua_tostring(L, -2)))
            keys.insert(std::string(lua_tostring(L, -2)) + ":" + luaL_typename(L, -1));
        // Pops only the value, leaving the key for lua_next's next step.
        lua_pop(L, 1);
    }
    return keys;
}

// Builds the "name:type" form that OwnKeys yields, e.g. {"m_Type"} with "userdata" gives
// {"m_Type:userdata"}.
std::set<std::string> Typed(const Names& names, const char* type)
{
    std::set<std::string> typed;
    for (const std::string& name : names)
        typed.insert(name + ":" + type);
    return typed;
}

// The three registrations alone, on a bare state, add exactly these globals, all functions.
TEST(ShellApi, CensusOfTheGlobals)
{
    LuaRunner lua;
    lua_State* L = lua.L;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    // The snapshot of what LuaRunner already defined, so that only what the registrations add is
    // compared; a global whose type changed also counts as added.
    const std::set<std::string> before = OwnKeys(L, lua_gettop(L));
    lua_settop(L, 0);
    for (auto* registration :
         {RegisterScript_Win32File, RegisterScript_KSS_Registry_Data, RegisterScript_KS_Registry_Win32}) {
        // Each registration may leave values on the stack; the settop after it empties the stack
        // again for the next.
        registration(L);
        lua_settop(L, 0);
    }
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::set<std::string> added;
    for (const std::string& key : OwnKeys(L, lua_gettop(L)))
        if (!before.count(key))
            added.insert(key);
    EXPECT_EQ(added, Typed(kGlobals, "function"));
    // Checked apart from the set comparison so that a shortfall shows as a count.
    EXPECT_EQ(added.size(), 35u);
}

// In a context after the whole registration, each class table holds the API's names and
// nothing else: methods as functions, member variables as their records.
TEST(ShellApi, CensusOfTheClassTables)
{
    host_test::ScratchFolder folder;
    KS_ScriptManager manager;
    // A null callback: the context holds only the whole registration that Load itself performs.
    KS_Script* script = manager.Load(folder.Write("census.lua", "x = 1").c_str(), nullptr);
    ASSERT_EQ(script->GetRunResult(), KS_ScriptRun::Completed);
    {
        // Holds the script lock while the test reads the context's Lua state directly.
        KS_Script::Scope hold(script);
        lua_State* L = script->GetState();
        const struct {
            const char* name;
            std::set<std::string> keys;
        } classes[] = {
            {"Win32File", Typed(kWin32File, "function")},
            {"KSS_Registry_Data", Typed(kRegistryData, "userdata")},
            {"KS_Registry_Win32", Typed(kRegistry, "function")},
        };
        size_t members = 0;
        for (const auto& c : classes) {
            // Class tables are kept in the registry under the class name, not as globals.
            lua_getfield(L, LUA_REGISTRYINDEX, c.name);
            ASSERT_TRUE(lua_istable(L, -1)) << c.name;
            EXPECT_EQ(OwnKeys(L, lua_gettop(L)), c.keys) << c.name;
            members += c.keys.size();
            lua_pop(L, 1);
        }
        // 16 Win32File methods, 3 registry data members and 24 registry methods.
        EXPECT_EQ(members, 16u + 3u + 24u);
        for (const std::string& name : kGlobals) {
            lua_getglobal(L, name.c_str());
            EXPECT_TRUE(lua_isfunction(L, -1)) << name;
            lua_pop(L, 1);
        }
    }
    // Released after the Scope block has ended, so the lock is no longer held.
    manager.Release(script);
}

}  // namespace
