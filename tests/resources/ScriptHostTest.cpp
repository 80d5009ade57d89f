// The embedded scripts in the engine's script host: "script/main_install.lua" runs with its
// required scripts read through the pack loader, and every script function that the scene's Lua
// units and the event table's script events name is defined once it has run.
#include "ResourceTestUtil.h"

#include "script/KS_Script.h"
#include "script/KS_ScriptManager.h"
#include "ui/KS_UIEvent.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <set>
#include <string>
#include <utility>
#include <vector>

using ks::file::KS_Json;
using ks::file::KSS_Branch;
using ks::script::KS_Script;
using ks::script::KS_ScriptRun;

namespace {

// The functions the flow of the later pages defines (download, registration, uninstall, repair
// and the folder page's events); until they are written the names stay unresolved.
const std::set<std::string> kWaiting = {
    "main_install:OnTitle",       "main_install:OnClose",     "main_install:OnPrePage",
    "main_install:OnMin",         "main_install:OnAgree",     "main_install:AutoRunCheck",
    "main_install:AutoRunUnCheck", "main_install:SelectDir",  "main_install:OnInstall",
    "main_install:OnUnInstall",   "main_install:OnRestore",   "main_install:bar_Update",
};

// "class:function" of every Lua unit's functions in the scene's blocks below branch.
void LuaUnitFunctions(KS_Json& scene, KSS_Branch* branch, std::set<std::string>& names)
{
    for (const auto& member : branch->m_list) {
        KSS_Branch* child = member.Child();
        if (!child)
            continue;
        if (std::string(member.m_Key) == "Lua") {
            const std::string cls = Value(scene, "Class Name", child);
            for (const char* key : {"Function1 Name", "Function2 Name"}) {
                const std::string function = Value(scene, key, child);
                if (!function.empty() && function != "<missing>")
                    names.insert(cls + ":" + function);
            }
        }
        LuaUnitFunctions(scene, child, names);
    }
}

class ScriptHost : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EmbeddedBytes("main_install.lua");  // registers the embedded files
        s_Script = ks::script::KS_ScriptManager::GetInstance()->Load("script/main_install.lua", nullptr);
    }

    // The type of class.function in the script's state.
    static int FieldType(const std::string& cls, const std::string& function)
    {
        KS_Script::Scope hold(s_Script);
        lua_State* L = s_Script->GetState();
        lua_getglobal(L, cls.c_str());
        int type = LUA_TNIL;
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, function.c_str());
            type = lua_type(L, -1);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return type;
    }
    static int GlobalType(const char* name)
    {
        KS_Script::Scope hold(s_Script);
        lua_State* L = s_Script->GetState();
        lua_getglobal(L, name);
        const int type = lua_type(L, -1);
        lua_pop(L, 1);
        return type;
    }

    inline static KS_Script* s_Script = nullptr;
};

TEST_F(ScriptHost, MainScriptRunsWithItsRequiredScriptsFromThePack)
{
    ASSERT_NE(s_Script, nullptr);
    ASSERT_NE(s_Script->GetState(), nullptr);
    EXPECT_EQ(s_Script->GetRunResult(), KS_ScriptRun::Completed);
    // One table or value from each required script.
    const std::pair<const char*, int> globals[] = {
        {"main_install", LUA_TTABLE},      {"request_post", LUA_TTABLE},  {"Download", LUA_TTABLE},
        {"registry_windows", LUA_TTABLE},  {"HALVEX_URL", LUA_TSTRING},   {"LAUNCHER_VERSION", LUA_TSTRING},
        {"SERVER_TYPE_LIVE", LUA_TNUMBER}, {"MAIN_PAGE_OVERLAP", LUA_TNUMBER},
    };
    for (const auto& [name, type] : globals)
        EXPECT_EQ(GlobalType(name), type) << name;
    for (const char* function :
         {"main_bg_Update", "main_bg_Update_End", "GetMainWindows", "Language_Update", "Show_License"})
        EXPECT_EQ(FieldType("main_install", function), LUA_TFUNCTION) << function;
    EXPECT_EQ(FieldType("registry_windows", "Reg_Read"), LUA_TFUNCTION);
}

TEST_F(ScriptHost, EveryFunctionTheSceneAndTheEventsNameIsDefined)
{
    ASSERT_NE(s_Script, nullptr);
    std::set<std::string> named;
    KS_Json scene;
    ASSERT_TRUE(LoadEmbeddedJson(scene, "main_install.kss"));
    LuaUnitFunctions(scene, scene.GetRoot(), named);
    EXPECT_EQ(named.count("main_install:main_bg_Update"), 1u);
    EXPECT_EQ(named.count("main_install:bar_Update"), 1u);

    ks::ui::KS_UIEvent events;
    ASSERT_TRUE(events.Load("main_install.kse"));
    for (const auto& [id, event] : events.m_EventMap)
        if (event.m_Type == ks::ui::KS_UIEvent::SCRIPT)
            named.insert(event.m_Text);

    for (const std::string& name : named) {
        const size_t colon = name.find(':');
        ASSERT_NE(colon, std::string::npos) << name;
        const bool defined = FieldType(name.substr(0, colon), name.substr(colon + 1)) == LUA_TFUNCTION;
        EXPECT_TRUE(defined || kWaiting.count(name)) << name << " is named but not defined";
    }
    // Every waiting name is one that the files really name.
    for (const std::string& name : kWaiting)
        EXPECT_EQ(named.count(name), 1u) << name;
}

}  // namespace
