// Triggers that nodes raise (load, select, move with its clamp and steppers) and the GUI
// trigger with its script hook and the window callback.
#include <gtest/gtest.h>

#include <string>

#include "EventFixture.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/UICurrent.h"

using namespace evtest;
using ks::ui::KS_UI_Unit_Event;
using ks::ui::KS_UI_Unit_Lua;
using ks::ui::KS_UI_Unit_Move;
using ks::ui::KSS_UI_Event_Stack;

namespace {

// Each test gets its own event table, installed as the sub table, and a recording script as the
// current script. TearDown clears both and deletes the last tree.
class NodeEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        ks::ui::Set_Current_Script(&script);
        ks::ui::Get_SubEvent_UIEvent(&table);
        // RecordGui is the window callback, and "win" is the text the GUI hook and the window see
        // when a trigger has none.
        table.Set_GUI_Callback(RecordGui, "win");
        GuiCalls().clear();
    }
    void TearDown() override
    {
        ks::ui::Set_Current_Script(nullptr);
        ks::ui::Get_SubEvent_UIEvent(nullptr);
        Drop();
    }
    KS_UIModelDraw* Tree(const std::string& json)
    {
        // Any earlier tree is deleted first, so a test can rebuild per row and TearDown deletes
        // only the last.
        Drop();
        root = BuildTree(json);
        return root;
    }
    void Drop()
    {
        if (root)
            ks::ui::Get_UIModelDrawManager()->Del(root);
        root = nullptr;
    }
    void Add(int32_t id, int32_t type, int32_t start = 0, int32_t end = 0, const char* text = "")
    {
        // Registers an event in the table's map under its id, with its type, start and end values
        // and its text.
        table.m_EventMap[id] = Event(id, type, start, end, 0, 0, text);
    }

    KS_UIModelDraw* root = nullptr;
    KS_UIEvent table;
    RecordingScript script;
};

}  // namespace

TEST_F(NodeEvents, LoadRunsScriptsAtOnceAndQueuesTheRest)
{
    // Type 34 is run on the script at once: "T:OnLoad" is recorded as T.OnLoad with start 3 and
    // end 4. Type 2 is queued instead.
    Add(10, 34, 3, 4, "T:OnLoad");
    Add(11, 2, 5);
    struct Row {
        const char* name;
        int32_t callID, callEnd, callType, luaType;
        bool withScript;
        const char* calls;
        const char* queue;
    } rows[] = {
        {"both ids", 10, 11, 1, 2, true, "event(T.OnLoad,n,n,3,4), param(L.hook,n,n,[0,0,0])", "11:n/-"},
        {"queued first", 11, 10, 1, 2, true, "event(T.OnLoad,n,n,3,4), param(L.hook,n,n,[0,0,0])", "11:n/-"},
        {"End id 0", 11, 0, 1, 0, true, "", "11:n/-"},
        {"ids the table lacks", 12, 13, 1, 2, true, "param(L.hook,n,n,[0,0,0])", ""},
        {"Lua unit of another type", 10, 0, 1, 3, true, "event(T.OnLoad,n,n,3,4)", ""},
        {"no script", 10, 11, 1, 2, false, "", "11:n/-"},
        {"another call type", 10, 11, 5, 2, true, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Tree(R"({"Name": "scene", "ID": 1, "Scene Root": true, "Child List": [{"Name": "n", "ID": 2,
                 "UI Event": {"Call ID": )" + std::to_string(row.callID) + R"(, "Call End ID": )" +
             std::to_string(row.callEnd) + R"(, "Call Type": )" + std::to_string(row.callType) + R"(},
                 "Lua": {"Lua Type": )" + std::to_string(row.luaType) + R"(, "Class Name": "L",
                 "Function1 Name": "hook"}}]})");
        KS_UIModelDraw* node = Named(root, "n");
        // Slot 1 is set to 7, yet the hook records [0,0,0], so the parameter block is zeroed
        // before the hook runs.
        node->m_Model->Get<KS_UI_Unit_Lua>()->m_Param.Set_Int(1, 7);  // zeroed before the hook
        table.Release();
        // Release empties the queue. The callback is installed again, as in SetUp, before each
        // row.
        table.Set_GUI_Callback(RecordGui, "win");
        script.m_Calls.clear();
        // Without a current script, nothing runs, but queued events are still queued.
        ks::ui::Set_Current_Script(row.withScript ? &script : nullptr);
        table.Node_Event_Load(node);
        EXPECT_EQ(script.Text(), row.calls);
        EXPECT_EQ(QueueText(table), row.queue);
    }
    // A node without model or units raises nothing.
    table.Release();
    // A node with no model, and a null node, are both accepted by all three triggers and queue
    // nothing.
    KS_UIModelDraw* bare = ks::ui::Get_UIModelDrawManager()->New();
    table.Node_Event_Load(bare);
    table.Node_Event_Select(bare);
    table.Node_Event_Move(bare);
    table.Node_Event_Load(nullptr);
    ks::ui::Get_UIModelDrawManager()->Del(bare);
    EXPECT_EQ(table.Get_QueueCount(), 0);
}

TEST_F(NodeEvents, SelectQueuesForTheSceneRoot)
{
    struct Row {
        const char* name;
        const char* flags;  // scene-root flags of top, mid and n
        bool alone;         // n without parent
        const char* queue;
        const char* calls;
    } rows[] = {
        {"nearest scene root above", "true,false,false", false, "20:top/-, 21:top/-", "param(L.sel,top,n,[0,0,0])"},
        {"the middle one", "true,true,false", false, "20:mid/-, 21:mid/-", "param(L.sel,mid,n,[0,0,0])"},
        {"the node itself", "true,true,true", false, "20:n/-, 21:n/-", "param(L.sel,n,n,[0,0,0])"},
        {"none: the top", "false,false,false", false, "20:top/-, 21:top/-", "param(L.sel,top,n,[0,0,0])"},
        {"no parent: itself", "false,false,false", true, "20:n/-, 21:n/-", "param(L.sel,n,n,[0,0,0])"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string flags[3];
        std::string list = row.flags;
        for (std::string& flag : flags) {
            // Each pass takes up to the next comma. On the last field, find returns npos, so
            // substr takes the rest and erase empties the list.
            flag = list.substr(0, list.find(','));
            list.erase(0, flag.size() + 1);
        }
        Tree(R"({"Name": "top", "Scene Root": )" + flags[0] + R"(, "Child List": [{"Name": "mid", "Scene Root": )" +
             flags[1] + R"(, "Child List": [{"Name": "n", "Scene Root": )" + flags[2] +
             R"(, "UI Event": {"Call ID": 20, "Call End ID": 21, "Call Type": 5},
                 "Lua": {"Lua Type": 2, "Class Name": "L", "Function1 Name": "sel"}}]}]})");
        KS_UIModelDraw* node = Named(root, "n");
        // Once detached, the node is no longer freed with the tree, so it is deleted by hand after
        // the row.
        if (row.alone)
            node->Remove_Parent();
        table.Release();
        script.m_Calls.clear();
        table.Node_Event_Select(node);
        EXPECT_EQ(QueueText(table), row.queue);
        EXPECT_EQ(script.Text(), row.calls);
        if (row.alone)
            ks::ui::Get_UIModelDrawManager()->Del(node);
    }
}

// The clamp: a knob's position is kept inside its box unless the box is flat along the axes its
// condition moves on.
TEST_F(NodeEvents, MoveClampsIntoTheBox)
{
    struct Row {
        int32_t condition;
        float left, top, right, bottom;
        bool withEvent;
        const char* after;  // "x,y"
    } rows[] = {
        {1, 0, 0, 100, 50, true, "100,50"},
        {1, 0, 0, 0, 50, true, "150,80"},   // no width
        {3, 0, 0, 0, 50, true, "150,80"},
        {3, 0, 0, 100, 0, true, "100,0"},   // height does not matter
        {2, 0, 0, 100, 0, true, "150,80"},  // no height
        {4, 0, 0, 100, 0, true, "150,80"},
        {4, 0, 0, 0, 50, true, "0,50"},
        {0, 0, 0, 0, 50, true, "0,50"},     // free knob: only both flat stops it
        {0, 7, 9, 7, 9, true, "150,80"},
        {9, 0, 0, 100, 50, true, "100,50"},
        {1, 200, 100, 300, 200, true, "200,100"},
        {1, 0, 0, 100, 50, false, "150,80"},  // needs a UI Event unit
    };
    for (const Row& row : rows) {
        char json[512];
        std::snprintf(json, sizeof(json),
                      R"({"Name": "n", %s "Move": {"Condition": %d, "Left": %g, "Top": %g, "Right": %g,
                          "Bottom": %g, "Pos x": 150, "Pos y": 80}})",
                      row.withEvent ? R"("UI Event": {"Call Type": 3},)" : "", row.condition,
                      static_cast<double>(row.left), static_cast<double>(row.top), static_cast<double>(row.right),
                      static_cast<double>(row.bottom));
        KS_UIModelDraw* node = Tree(json);
        table.Node_Event_Move(node);
        const KS_UI_Unit_Move* move = node->m_Model->Get<KS_UI_Unit_Move>();
        char after[64];
        std::snprintf(after, sizeof(after), "%g,%g", static_cast<double>(move->m_PosX),
                      static_cast<double>(move->m_PosY));
        EXPECT_STREQ(after, row.after) << "condition " << row.condition << " box " << row.left << "," << row.top
                                       << "," << row.right << "," << row.bottom;
        // No Call ID is given, so it is 0 and the move queues nothing even after clamping.
        EXPECT_EQ(table.Get_QueueCount(), 0) << "Call ID 0 queues nothing";
    }
}

// Steppers queue the id of the step the knob is in, once per change; ids compare unsigned.
TEST_F(NodeEvents, SteppersQueueTheStepOnce)
{
    struct Step {
        float pos;
        const char* queued;  // what this move adds to the queue
    };
    struct Row {
        const char* name;
        int32_t callType, callID, callEnd;
        float size;  // Right (type 3) or Bottom (type 4); Left and Top 0
        std::vector<Step> steps;
    } rows[] = {
        {"three steps across 300", 3, 10, 12, 300, {{150, "11"}, {160, ""}, {250, "12"}, {300, ""}, {-50, "10"}}},
        {"vertical", 4, 1, 3, 90, {{45, "2"}, {89, "3"}, {0, "1"}}},
        {"a narrow box has step width 0", 3, 10, 12, 2, {{2, "10"}, {1, ""}}},
        {"Call ID not below Call End ID: every time", 3, 7, 7, 300, {{150, "7"}, {150, "7"}}},
        {"-5 is not below 3 unsigned", 3, -5, 3, 300, {{299, "-5"}, {299, "-5"}}},
        {"1 is below -1 unsigned", 3, 1, -1, 300, {{299, "1"}, {299, ""}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const bool vertical = row.callType == 4;
        char json[512];
        std::snprintf(json, sizeof(json),
                      R"({"Name": "top", "Scene Root": true, "Child List": [{"Name": "knob",
                          "UI Event": {"Call ID": %d, "Call End ID": %d, "Call Type": %d},
                          "Move": {"Condition": %d, "Left": 0, "Top": 0, "Right": %g, "Bottom": %g}}]})",
                      row.callID, row.callEnd, row.callType, vertical ? 2 : 1,
                      vertical ? 0.0 : static_cast<double>(row.size), vertical ? static_cast<double>(row.size) : 0.0);
        Tree(json);
        KS_UIModelDraw* knob = Named(root, "knob");
        KS_UI_Unit_Move* move = knob->m_Model->Get<KS_UI_Unit_Move>();
        for (const Step& step : row.steps) {
            // The queue is emptied before each move, so the expectation covers only what that one
            // move adds.
            table.Release();
            (vertical ? move->m_PosY : move->m_PosX) = step.pos;
            table.Node_Event_Move(knob);
            const std::string expected = *step.queued ? std::string(step.queued) + ":top/-" : "";
            EXPECT_EQ(QueueText(table), expected) << "at " << step.pos;
        }
    }
}

TEST_F(NodeEvents, PositionCallQueuesThePositionBits)
{
    KS_UIModelDraw* knob = Tree(R"({"Name": "knob", "UI Event": {"Call ID": 30, "Call End ID": 99, "Call Type": 10},
                                    "Move": {"Left": -100, "Top": -100, "Right": 100, "Bottom": 100,
                                             "Pos x": 12.5, "Pos y": -300}})");
    // Call type 10 queues on every move, with no change check, so two moves give two entries.
    table.Node_Event_Move(knob);
    table.Node_Event_Move(knob);
    const auto queued = table.Copy_Queue();
    ASSERT_EQ(queued.size(), 2u);
    for (const KSS_UI_Event_Stack& trigger : queued) {
        EXPECT_EQ(trigger.m_EventID, 30);
        EXPECT_EQ(trigger.m_Root, knob);
        EXPECT_EQ(trigger.m_Node, nullptr);
        // The low half carries the bits of x = 12.5. The high half carries y after clamping: -300
        // becomes the box's top, -100.
        EXPECT_EQ(trigger.Low(), Bits(12.5f));
        EXPECT_EQ(trigger.High(), Bits(-100.0f)) << "clamped first";
    }
    // The id the move last queued is kept on the node's event unit.
    EXPECT_EQ(knob->m_Model->Get<KS_UI_Unit_Event>()->m_UsedID, 30);
}

TEST_F(NodeEvents, GuiTriggerReachesTheHookAndTheWindow)
{
    struct Row {
        const char* name;
        bool callback;
        int32_t luaType;
        bool withScript;
        const char* text;  // the trigger's own text
        int32_t slot2;     // what the hook leaves in slot 2
        const char* calls;
        const char* window;
        const char* log;
    } rows[] = {
        {"no callback: nothing at all", false, 4, true, "", 1, "", "", ""},
        {"no hook", true, 0, true, "", 0, "", "window(win,0,0,7,-8,n,null,top)", "KS_UIEvent : GUI"},
        {"hook consumes", true, 4, true, "", 0, "gui(G.hook,n,[7,-8,0],win)", "", "KS_UIEvent : GUI"},
        {"hook passes on", true, 4, true, "", 1, "gui(G.hook,n,[7,-8,0],win)", "window(win,0,0,7,-8,n,null,top)",
         "KS_UIEvent : GUI"},
        {"only 1 passes", true, 4, true, "", 2, "gui(G.hook,n,[7,-8,0],win)", "", "KS_UIEvent : GUI"},
        {"the trigger's text", true, 4, true, "typed", 0, "gui(G.hook,n,[7,-8,0],typed)", "", "KS_UIEvent : GUI"},
        {"no script", true, 4, false, "", 0, "", "window(win,0,0,7,-8,n,null,top)", "KS_UIEvent : GUI"},
        {"another Lua type", true, 2, true, "", 0, "", "window(win,0,0,7,-8,n,null,top)", "KS_UIEvent : GUI"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        char json[512];
        std::snprintf(json, sizeof(json),
                      R"({"Name": "top", "Child List": [{"Name": "n",
                          "Lua": {"Lua Type": %d, "Class Name": "G", "Function1 Name": "hook"}}]})",
                      row.luaType);
        Tree(json);
        KS_UIModelDraw* node = Named(root, "n");
        ks::ui::KS_UI_Lua_Param& block = node->m_Model->Get<KS_UI_Unit_Lua>()->m_Param;
        table.Release();
        // Without a callback the trigger is dropped entirely: no hook call, no window call and no
        // log line.
        table.Set_GUI_Callback(row.callback ? RecordGui : nullptr, "win");
        ks::ui::Set_Current_Script(row.withScript ? &script : nullptr);
        script.m_Calls.clear();
        GuiCalls().clear();
        script.m_OnGui = [&](ks::ui::KS_UI_Lua_Param* param) { param->Set_Int(2, row.slot2); };
        // Event id 0 with (7, -8) packed into one pair, the same id Push_GUI_Event queues with.
        // The hook records these as [7,-8,0].
        KSS_UI_Event_Stack trigger(0, root, node, KSS_UI_Event_Stack::Pair(7, -8));
        trigger.m_Text = row.text;
        table.Push_Event(trigger);
        // EventLog captures what the table logs while the queue is processed.
        const std::string log = EventLog([&] { table.Process_Queue(false); });
        EXPECT_EQ(script.Text(), row.calls);
        EXPECT_EQ(Joined(GuiCalls()), row.window);
        EXPECT_EQ(log, *row.log ? std::string("[ks::ui::KS_UIEvent::Process] ") + row.log + "\n" : "");
        EXPECT_EQ(block.Get_Int(2), 0) << "slot 2 is read and reset";
        if (!script.m_Calls.empty()) {
            // The hook runs under the script's GUI lock, not its plain lock.
            EXPECT_EQ(script.m_GuiLockDepth, 1) << "the hook runs under the script lock";
            EXPECT_EQ(script.m_LockDepth, 0);
        }
    }
}

TEST_F(NodeEvents, PushGuiEventGoesToTheNamedOrCurrentTable)
{
    KS_UIModelDraw* node = Tree(R"({"Name": "n"})");
    KS_UIEvent other;
    // With a null table the trigger goes to the current sub table. A node as root is shown as
    // "n/n".
    KS_UIEvent::Push_GUI_Event(nullptr, node, node, 1, 2);
    // The text form leaves the root empty ("-") and keeps the text after the packed pair.
    KS_UIEvent::Push_GUI_Event(nullptr, std::string("edit text"), node, 3, 4);
    KS_UIEvent::Push_GUI_Event(&other, nullptr, node, 5, 6);
    const int64_t pair = KSS_UI_Event_Stack::Pair(1, 2);
    EXPECT_EQ(QueueText(table), "0:n/n=" + std::to_string(pair) + ", 0:-/n=" +
                                    std::to_string(KSS_UI_Event_Stack::Pair(3, 4)) + " 'edit text'");
    EXPECT_EQ(QueueText(other), "0:-/n=" + std::to_string(KSS_UI_Event_Stack::Pair(5, 6)));

    // Without a sub table the main table takes them.
    ks::ui::Get_SubEvent_UIEvent(nullptr);
    KS_UIEvent* main = ks::ui::Get_Main_UIEvent();
    // The main table is emptied before and after, so the count sees only this push and no later
    // test inherits it.
    main->Release();
    KS_UIEvent::Push_GUI_Event(nullptr, std::string("x"), node, 0, 0);
    EXPECT_EQ(main->Get_QueueCount(), 1);
    main->Release();
}
