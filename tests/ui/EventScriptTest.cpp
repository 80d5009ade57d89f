// Event tables on a real script context: script events and hooks get their arguments, script
// errors are logged and the drain goes on, and a button's trigger from a test-made event file
// reaches its script function.
#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>

#include <string>
#include <vector>

#include "EventFixture.h"
#include "script/KS_ScriptManager.h"
#include "script/LuaUser.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "ui/KS_UIEventManager.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/UICurrent.h"

using namespace evtest;
using ks::script::KS_Script;
using ks::script::KS_ScriptManager;
using ks::script::KS_ScriptRun;
using ks::ui::KS_UI_Lua_Param;

namespace {

const char kScript[] = R"(
local function name(v) return v == nil and '-' or Node_Name(v) end
pass = 0
main_install = {}
function main_install.OnAgree(self, first, node, s, e)
    Record(string.format('OnAgree %s %s %s %d %d', tostring(self == main_install), name(first), name(node), s, e))
end
function main_install.Fail(self, first, node, s, e)
    Record('Fail ' .. s)
    error('failed on purpose')
end
Hook = {}
function Hook.gesture(self, first, node, block)
    Record(string.format('gesture %s %s %s %d', tostring(self == Hook), name(first), name(node), Block_Get_Int(block, 3)))
    Block_Set_Int(block, 5, 55)
end
function Hook.gui(self, node, block, text)
    Record(string.format('gui %s %s %d %d %s', tostring(self == Hook), name(node), Block_Get_Int(block, 0),
                         Block_Get_Int(block, 1), text))
    Block_Set_Int(block, 2, pass)
end
)";

class EventScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptRecords().clear();
        GuiCalls().clear();
        const std::string path = folder.Write("events.lua", kScript);
        script = manager.Load(path.c_str(), RegisterScriptNatives);
        ASSERT_EQ(script->GetRunResult(), KS_ScriptRun::Completed);
        ks::ui::Set_Current_Script(script);
        root = BuildTree(R"({"Name": "root", "ID": 1, "Scene Root": true, "Child List": [
            {"Name": "button", "ID": 2},
            {"Name": "field", "ID": 3, "Lua": {"Lua Type": 4, "Class Name": "Hook", "Function1 Name": "gui"}},
            {"Name": "knob", "ID": 4, "UI Event": {"Call ID": 1001, "Call Type": 1},
             "Lua": {"Lua Type": 2, "Class Name": "Hook", "Function1 Name": "gesture"}}]})");
    }
    void TearDown() override
    {
        ks::ui::Set_Current_Script(nullptr);
        ks::ui::Get_SubEvent_UIEvent(nullptr);
        ks::ui::Get_UIModelDrawManager()->Del(root);
        manager.Release(script);
    }
    KS_UIEvent* LoadEvents()
    {
        const std::string path = folder.Write("events.kse", R"({"UI Event": {
            "a": {"ID": 1001, "Type": 34, "Start": 7, "End": 8, "Text": "main_install:OnAgree"},
            "b": {"ID": 1002, "Type": 34, "Start": 9, "Text": "main_install:Fail"},
            "c": {"ID": 1003, "Type": 34, "Text": "Missing:Function"}}})");
        KS_UIEvent* table = ks::ui::Get_UIEventManager()->Load(path.c_str());
        ks::ui::Get_SubEvent_UIEvent(table);
        return table;
    }

    ks::test::TempFolder folder;
    KS_ScriptManager manager;
    KS_Script* script = nullptr;
    KS_UIModelDraw* root = nullptr;
};

}  // namespace

// A pushed button trigger logs its id and makes one script call with the table, the root, the
// button and the event's Start and End; an unknown id logs its two lines and calls nothing.
TEST_F(EventScript, ButtonTriggerCallsItsScriptFunction)
{
    KS_UIEvent* table = LoadEvents();
    table->Push_Event(1001, root, Named(root, "button"), -1);
    std::string log = EventLog([&] { table->Process_Queue(false); });
    EXPECT_EQ(log, "[ks::ui::KS_UIEvent::Process] KS_UIEvent Process: 1001\n");
    EXPECT_EQ(Joined(ScriptRecords()), "OnAgree true root button 7 8");

    ScriptRecords().clear();
    table->Push_Event(4242, root, Named(root, "button"), -1);
    log = EventLog([&] { table->Process_Queue(false); });
    EXPECT_EQ(log,
              "[ks::ui::KS_UIEvent::Process] KS_UIEvent Process: 4242\n"
              "[ks::ui::KS_UIEvent::Process] ### KS_UIEvent Process: tEvent NULL 4242\n");
    EXPECT_TRUE(ScriptRecords().empty());
    ks::ui::Get_UIEventManager()->Del(table);
}

TEST_F(EventScript, ScriptErrorsAreLoggedAndTheDrainGoesOn)
{
    KS_UIEvent* table = LoadEvents();
    for (int32_t id : {1002, 1003, 1001})
        table->Push_Event(id, nullptr, Named(root, "button"), -1);
    kstest::LogCapture capture;
    table->Process_Queue(false);
    const std::string log = capture.Take();
    EXPECT_EQ(Joined(ScriptRecords()), "Fail 9, OnAgree true button button 7 8");
    EXPECT_NE(log.find("[lua_tinker::print_error] "), std::string::npos) << log;
    EXPECT_NE(log.find("failed on purpose"), std::string::npos) << log;
    EXPECT_NE(log.find("Failed to find table [c_szTableName = 'Missing', c_szFunctionName = 'Function']"),
              std::string::npos)
        << log;
    EXPECT_EQ(table->Get_QueueCount(), 0);
    ks::ui::Get_UIEventManager()->Del(table);
}

// The scene build's load event: a script event runs at once with the node as root and node,
// then the gesture hook gets (node, node, a zeroed block) and may write the block.
TEST_F(EventScript, LoadEventAndGestureHook)
{
    KS_UIEvent* table = LoadEvents();
    KS_UIModelDraw* knob = Named(root, "knob");
    KS_UI_Lua_Param& block = knob->m_Model->Get<ks::ui::KS_UI_Unit_Lua>()->m_Param;
    block.Set_Int(3, 33);
    table->Node_Event_Load(knob);
    EXPECT_EQ(Joined(ScriptRecords()), "OnAgree true knob knob 7 8, gesture true knob knob 0");
    EXPECT_EQ(block.Get_Int(5), 55);
    EXPECT_EQ(table->Get_QueueCount(), 0);
    ks::ui::Get_UIEventManager()->Del(table);
}

// The GUI hook gets (node, block with the value's halves, text); slot 2 set to 1 by the script
// passes the trigger on to the window.
TEST_F(EventScript, GuiHookDecidesWhetherTheWindowGetsTheTrigger)
{
    KS_UIEvent* table = LoadEvents();
    table->Set_GUI_Callback(RecordGui, "window name");
    KS_UIModelDraw* field = Named(root, "field");
    KS_UIEvent::Push_GUI_Event(nullptr, std::string("typed text"), field, 5, 6);
    table->Process_Queue(false);
    EXPECT_EQ(Joined(ScriptRecords()), "gui true field 5 6 typed text");
    EXPECT_TRUE(GuiCalls().empty());

    ScriptRecords().clear();
    {
        KS_Script::Scope hold(script);
        lua_pushinteger(script->GetState(), 1);
        lua_setglobal(script->GetState(), "pass");
    }
    KS_UIEvent::Push_GUI_Event(nullptr, root, field, -1, 2);
    table->Process_Queue(false);
    EXPECT_EQ(Joined(ScriptRecords()), "gui true field -1 2 window name");
    EXPECT_EQ(Joined(GuiCalls()), "window(window name,0,0,-1,2,field,null,root)");
    EXPECT_EQ(field->m_Model->Get<ks::ui::KS_UI_Unit_Lua>()->m_Param.Get_Int(2), 0);
    ks::ui::Get_UIEventManager()->Del(table);
}
