// Carrying out triggers: one row per event type (and out of range) on a small tree, then the
// override and walk rules, scene back, the scene switch's hooks and the drain.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "EventFixture.h"
#include "InputMix.h"
#include "SceneText.h"
#include "support/TempFolder.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UIModelManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/UICurrent.h"

using namespace evtest;
using ks::ui::KSS_UI_Event;
using ks::ui::KSS_UI_Event_Stack;

namespace {

// root (1, scene root)
//   a (2)   b (3, Show 0)   box (4, Move 0..100 x 0..50: k1 (41, Move), k2 (42, Move))
//   pad (5, Touch Pad)   list (6, select events: Call ID 80; l0 (61), l1 (62), l2 (63))
//   both (7, Move and Touch Pad)
const char kTree[] = R"({"Name": "root", "ID": 1, "Scene Root": true, "Child List": [
    {"Name": "a", "ID": 2},
    {"Name": "b", "ID": 3, "Show": 0},
    {"Name": "box", "ID": 4, "Move": {"Left": 0, "Right": 100, "Top": 0, "Bottom": 50},
     "Child List": [{"Name": "k1", "ID": 41, "Move": {}}, {"Name": "k2", "ID": 42, "Move": {}}]},
    {"Name": "pad", "ID": 5, "Touch Pad": {}},
    {"Name": "list", "ID": 6, "UI Event": {"Call ID": 80, "Call Type": 5},
     "Child List": [{"Name": "l0", "ID": 61}, {"Name": "l1", "ID": 62}, {"Name": "l2", "ID": 63}]},
    {"Name": "both", "ID": 7, "Move": {}, "Touch Pad": {}}]})";

constexpr int64_t kNone = KSS_UI_Event_Stack::kNoValue;

// A scene file of one node "x" without children, for the scene-loading events.
std::string OneNodeScene(const ks::test::TempFolder& folder, const char* name)
{
    return folder.Write(name, R"({"x": {"Model Name": "x", "Show": 1, "Mesh": {"Size x": 10, "Size y": 10, "Grid x": 1,
        "Grid y": 1}}})");
}

// What one drain carries out, read from its log: the event ids, "gui" for a GUI trigger.
std::string DrainTurn(KS_UIEvent& table)
{
    const std::string process = "] KS_UIEvent Process: ";
    std::istringstream lines(EventLog([&table] { table.Process_Queue(false); }));
    std::string turn;
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(process);
        if (line.find("] KS_UIEvent : GUI") != std::string::npos)
            turn += (turn.empty() ? "" : ",") + std::string("gui");
        else if (at != std::string::npos)
            turn += (turn.empty() ? "" : ",") + line.substr(at + process.size());
    }
    return turn;
}

class EventDispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = BuildTree(kTree);
        ASSERT_NE(root, nullptr);
        table.Set_GUI_Callback(RecordGui, "win");
        ks::ui::Set_Current_Script(&script);
        ks::ui::Get_SubEvent_UIEvent(&table);
        GuiCalls().clear();
        OnGuiCall() = nullptr;
    }
    void TearDown() override
    {
        ks::ui::Set_Current_Script(nullptr);
        ks::ui::Get_SubEvent_UIEvent(nullptr);
        OnGuiCall() = nullptr;
        ks::ui::Get_UIModelDrawManager()->Del(root);
    }

    void Add(const KSS_UI_Event& event) { table.m_EventMap[event.m_ID] = event; }
    KS_UIModelDraw* Node(const char* name) { return *name ? Named(root, name) : nullptr; }
    KSS_UI_Event_Stack Trigger(int32_t id, const char* rootName, const char* nodeName, int64_t value = kNone)
    {
        return KSS_UI_Event_Stack(id, Node(rootName), Node(nodeName), value);
    }
    // Shows of a, b and box, the nodes the override rows target.
    std::string Shows()
    {
        std::string text;
        for (const char* name : {"a", "b", "box"})
            text += std::to_string(Node(name)->m_Model->GetShow());
        return text;
    }

    KS_UIModelDraw* root = nullptr;
    KS_UIEvent table;
    RecordingScript script;
};

}  // namespace

TEST_F(EventDispatch, EachTypeOnTheTree)
{
    const std::string pad = "[ks::ui::KS_UIEvent::Process_Child_Move_Set] ";
    const std::string move = "[ks::ui::KS_UIEvent::Process_Move] Process Move ";
    const std::string scene = "[ks::ui::KS_UIEvent::Process_Scene] ";
    struct Row {
        const char* name;
        KSS_UI_Event event;  // id 900
        const char* root;    // the trigger's root and node by name; "" for null
        const char* node;
        int64_t value;
        const char* changes;
        const char* queue;
        const char* calls;  // script calls, then window calls
        std::string log;    // after the dispatch's own "KS_UIEvent Process: 900"
        bool result;
    };
    const int64_t floats = KSS_UI_Event_Stack::Pair(Bits(1.5f), Bits(-2.25f));
    ks::test::TempFolder folder;
    const std::string child = OneNodeScene(folder, "child.kss");
    const std::string loader = "[ks::file::KS_Json::LoadFileNew] KS_Json::LoadFileNew :  ";
    const Row rows[] = {
        {"1 without scene hook", Event(900, 1, 2, 3, 0, 0, "s.kss"), "root", "a", 5, "", "", "",
         scene + "Process_Scene\n" + scene + "##############   Process_Scene   error\n", false},
        {"2 shows", Event(900, 2, 3), "root", "a", kNone, "b.Show=1", "", "", "", false},
        {"2 without root", Event(900, 2, 3), "", "a", kNone, "", "", "", "", false},
        {"2 missing target", Event(900, 2, 99), "root", "a", kNone, "", "", "", "", false},
        {"2 outside the root", Event(900, 2, 3), "list", "a", kNone, "", "", "", "", false},
        {"3 hides", Event(900, 3, 2), "root", "a", kNone, "a.Show=2", "", "", "", false},
        {"4 deletes a subtree", Event(900, 4, 4), "root", "a", kNone,
         "box=gone, k1=gone, k2=gone, root.children=a,b,pad,list,both, root.count=5", "", "", "", false},
        {"4 spares a root without parent", Event(900, 4, 1), "root", "a", kNone, "", "", "", "", false},
        {"4 deletes a root with a parent", Event(900, 4, 6), "list", "a", kNone,
         "l0=gone, l1=gone, l2=gone, list=gone, root.children=a,b,box,pad,both, root.count=5", "", "", "", false},
        {"9 closes the last child", Event(900, 9, 6), "root", "a", kNone, "l2=gone, list.children=l0,l1, list.count=2",
         "", "", "", false},
        {"9 on a node without children", Event(900, 9, 2), "root", "a", kNone, "", "", "", "", false},
        {"11 whose load fails attaches nothing", Event(900, 11, 2, 0, 0, 0, "x.kss"), "root", "a", kNone, "", "", "",
         loader + "x.kss\n", false},
        {"14 queues each non-zero id", Event(900, 14, 5, 0, 7, -3), "root", "a", 9, "",
         "5:root/a=9, 7:root/a=9, -3:root/a=9", "", "", false},
        {"14 without root", Event(900, 14, 5, 0, 7, -3), "", "a", 9, "", "", "", "", false},
        {"16 moves the Move and Touch Pad units", Event(900, 16, 4, 5, 10, 20), "root", "a", floats,
         "box.Move.Pos=10,20, pad.Pad.Pos=10,20", "", "",
         move + "KSS_UI_Event : 16, 4, 5, 10, 20, -1.00, -1.00\n" + move +
             "KSS_UI_Event_Stack : 900, 1.50, -2.25\n",
         false},
        {"16 moves a node without them, and both units of one", Event(900, 16, 2, 7, -10, 20), "root", "a",
         floats, "a.Pos=-10,20,0, both.Move.Pos=-10,20, both.Pad.Pos=-10,20", "", "",
         move + "KSS_UI_Event : 16, 2, 7, -10, 20, -1.00, -1.00\n" + move +
             "KSS_UI_Event_Stack : 900, 1.50, -2.25\n",
         false},
        {"16 without root logs only", Event(900, 16, 2, 0, 1, 1), "", "a", floats, "", "", "",
         move + "KSS_UI_Event : 16, 2, 0, 1, 1, -1.00, -1.00\n" + move + "KSS_UI_Event_Stack : 900, 1.50, -2.25\n",
         false},
        {"17 numbers the children and queues per child", Event(900, 17, 6, 70, 0, 71), "root", "a", kNone,
         "l0.value=0/0, l1.value=1/0, l2.value=2/0",
         "70:l0/-=0, 71:l0/-=0, 70:l1/-=1, 71:l1/-=1, 70:l2/-=2, 71:l2/-=2", "", "", false},
        {"17 needs Start above 0", Event(900, 17, 0, 70), "root", "a", kNone, "", "", "", "", false},
        {"18 selects nodes by id", Event(900, 18, 6, 2, 0, 0), "root", "a", kNone, "", "80:root/-", "", "", false},
        {"20 queues Param for a known selector", Event(900, 20, 10, 0, 5), "root", "a", 3, "", "5:root/a=3", "", "",
         false},
        {"20 needs no root", Event(900, 20, 21, 0, 5), "", "a", 3, "", "5:-/a=3", "", "", false},
        {"20 other selector", Event(900, 20, 12, 0, 5), "root", "a", 3, "", "", "", "", false},
        {"20 Param 0", Event(900, 20, 11, 0, 0), "root", "a", 3, "", "", "", "", false},
        {"22 stops the drain", Event(900, 22), "root", "a", kNone, "", "", "", "", true},
        {"23 queues the default scene", Event(900, 23), "root", "a", kNone, "", "100:-/-", "", "", false},
        {"31 Left without value", Event(900, 31, 5, 2, 30), "root", "a", kNone, "pad.Pad.Box=-30,-50,50,50", "", "",
         "", false},
        {"31 Condition", Event(900, 31, 5, 1, 4), "root", "a", kNone, "pad.Pad.Condition=4", "", "", "", false},
        {"31 value's low half", Event(900, 31, 5, 7, 6), "root", "a", KSS_UI_Event_Stack::Pair(12, 0),
         "pad.Pad.Limits=-100,-100,12,100", "", "", "", false},
        {"31 negative high half takes Param", Event(900, 31, 5, 8, 6), "root", "a", KSS_UI_Event_Stack::Pair(12, -1),
         "pad.Pad.Limits=-100,-6,100,100", "", "", "", false},
        {"31 found under the node", Event(900, 31, 5, 3, 9), "", "root", kNone, "pad.Pad.Box=-50,-50,9,50", "", "",
         "", false},
        {"31 unknown selector", Event(900, 31, 5, 10, 9), "root", "a", kNone, "", "", "", "", false},
        {"31 without Touch Pad", Event(900, 31, 2, 2, 9), "root", "a", kNone, "", "", "", "", false},
        {"32 calls the window", Event(900, 32, 1, 2, 3, 4), "root", "a", kNone, "", "",
         "window(win,1,2,3,4,a,null,root)", "", false},
        {"32 needs no root", Event(900, 32, 1, 2, 3, 4), "", "a", kNone, "", "", "window(win,1,2,3,4,a,null,-)", "",
         false},
        {"33 not found", Event(900, 33, 99), "root", "a", kNone, "", "", "",
         pad + "### Process_Child_Move_Set  error : 99\n", false},
        {"33 End's Move unit", Event(900, 33, 4, 41, 1, 0), "root", "a", kNone, "k1.Move.Used=0", "", "", "", false},
        {"33 found under the node", Event(900, 33, 4, 42, 1, 0), "", "box", kNone, "k2.Move.Used=0", "", "", "",
         false},
        {"34 calls the script", Event(900, 34, 5, 6, 0, 0, "T:OnAgree"), "root", "a", kNone, "", "",
         "event(T.OnAgree,root,a,5,6)", "", false},
        {"34 without root hands the node first", Event(900, 34, 5, 6, 0, 0, "T:OnAgree"), "", "a", kNone, "", "",
         "event(T.OnAgree,a,a,5,6)", "", false},
        {"34 splits at the first colon", Event(900, 34, 0, 0, 0, 0, "T:f:g"), "root", "a", kNone, "", "",
         "event(T.f:g,root,a,0,0)", "", false},
        {"6 brings the target to the front", Event(900, 6, 2), "root", "a", kNone,
         "root.children=b,box,pad,list,both,a", "", "", "", false},
        {"6 brings the trigger's node to the front", Event(900, 6, 0), "", "l0", kNone, "list.children=l1,l2,l0", "",
         "", "", false},
        {"6 of the last", Event(900, 6, 7), "root", "a", kNone, "", "", "", "", false},
        {"7 steps back", Event(900, 7, 3), "root", "a", kNone, "root.children=b,a,box,pad,list,both", "", "", "",
         false},
        {"7 of the first", Event(900, 7, 2), "root", "a", kNone, "", "", "", "", false},
        {"7 without root", Event(900, 7, 3), "", "a", kNone, "", "", "", "", false},
        {"11 loads a child scene kept out of saves", Event(900, 11, 2, 0, 0, 0, child.c_str()), "root", "a", kNone,
         "a.children=x, a.count=1, x.Pos=0,0,0, x.Show=1, x.children=, x.count=0, x.noSave=1, x.sceneRoot=0, "
         "x.value=-1/-1",
         "", "", loader + child + "\n", false},
        {"34 without colon", Event(900, 34, 0, 0, 0, 0, "T.OnAgree"), "root", "a", kNone, "", "", "", "", false},
    };
    std::vector<Row> all(std::begin(rows), std::end(rows));
    // Types without an action here, and types out of range.
    for (int32_t type : {0, 21, 29, 36, -1})
        all.push_back({"no action", Event(900, type, 2, 3, 4, 5, "T:OnAgree"), "root", "a", 1, "", "", "", "", false});

    for (const Row& row : all) {
        SCOPED_TRACE(std::string(row.name) + " (type " + std::to_string(row.event.m_Type) + ")");
        TearDown();
        SetUp();
        table.m_EventMap.clear();
        table.Release();
        table.Set_GUI_Callback(RecordGui, "win");
        script.m_Calls.clear();
        Add(row.event);
        const auto before = Snapshot(root);
        bool result = !row.result;
        const std::string log = EventLog([&] { result = table.Process(Trigger(900, row.root, row.node, row.value)); });
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(Changes(before, Snapshot(root)), row.changes);
        EXPECT_EQ(QueueText(table), row.queue);
        std::vector<std::string> calls = script.m_Calls;
        calls.insert(calls.end(), GuiCalls().begin(), GuiCalls().end());
        EXPECT_EQ(Joined(calls), row.calls);
        EXPECT_EQ(log, "[ks::ui::KS_UIEvent::Process] KS_UIEvent Process: 900\n" + row.log);
        EXPECT_EQ(table.Get_QueueCount(), static_cast<int32_t>(table.Copy_Queue().size()));
    }
}

// The scene-tree operations behind types 8, 9, 10, 12 and 35: sub-scenes of a KSS unit (or a
// numbered child without one), the saved subtree, colour ids over a range and timeline commands.
TEST_F(EventDispatch, SceneTreeOperationsOfTheEvents)
{
    ks::test::TempFolder folder;
    const std::string child = OneNodeScene(folder, "child.kss");
    auto run = [&](const KSS_UI_Event& event) {
        table.m_EventMap.clear();
        Add(event);
        EventLog([&] { table.Process(Trigger(900, "root", "a")); });
    };
    auto* kss = static_cast<ks::ui::KS_UI_Unit_KSS*>(Node("box")->m_Model->Add_Unit(ks::ui::UNIT_KSS));
    run(Event(900, 8, 4, 0, 0, 0, child.c_str()));
    ASSERT_EQ(Node("box")->m_Children.size(), 3u);
    KS_UIModelDraw* sub = Node("box")->m_Children[2];
    EXPECT_EQ(NameOf(sub), "x");
    EXPECT_TRUE(Node("box")->Is_SubScene(sub));
    EXPECT_EQ(kss->m_Count, 1);
    run(Event(900, 8, 2, 0, 0, 0, child.c_str()));
    ASSERT_EQ(Node("a")->m_Children.size(), 1u);
    EXPECT_EQ(NameOf(Node("a")->m_Children[0]), "x_0");
    run(Event(900, 9, 4, 0, 0));
    EXPECT_EQ(Node("box")->m_Children.size(), 2u);
    EXPECT_EQ(kss->m_Count, 0);

    run(Event(900, 10, 4, 0, 0, 0, folder.File("saved").c_str()));
    KS_UIModelDraw* back = ks::ui::Get_UIModelDrawManager()->New();
    EXPECT_TRUE(back->Load_File(folder.File("saved").c_str()));
    EXPECT_EQ(NameOf(back), "box");
    EXPECT_EQ(back->m_Children.size(), 2u);
    ks::ui::Get_UIModelDrawManager()->Del(back);

    for (const char* name : {"a", "b", "box"})
        Node(name)->m_Model->Add_Unit(ks::ui::UNIT_COLOR);
    run(Event(900, 12, 2, 3, 55));
    EXPECT_EQ(Node("a")->m_Model->Get<ks::ui::KS_UI_Unit_Color>()->m_ID, 55);
    EXPECT_EQ(Node("b")->m_Model->Get<ks::ui::KS_UI_Unit_Color>()->m_ID, 55);
    EXPECT_EQ(Node("box")->m_Model->Get<ks::ui::KS_UI_Unit_Color>()->m_ID, 0);

    auto* timeline = static_cast<ks::ui::KS_UI_Unit_Timeline*>(Node("b")->m_Model->Add_Unit(ks::ui::UNIT_TIMELINE));
    timeline->m_Time = 3.0f;
    run(Event(900, 35, 3, 0, 0));
    EXPECT_TRUE(timeline->m_Playing);
    EXPECT_EQ(timeline->m_Time, 0.0f);
    timeline->m_Time = 2.0f;
    run(Event(900, 35, 3, 0, 1));
    EXPECT_FALSE(timeline->m_Playing);
    EXPECT_EQ(timeline->m_Time, 2.0f);
}

TEST_F(EventDispatch, UnknownIdIsLoggedAndSkipped)
{
    bool result = true;
    const std::string log = EventLog([&] { result = table.Process(Trigger(4242, "root", "a")); });
    EXPECT_FALSE(result);
    EXPECT_EQ(log,
              "[ks::ui::KS_UIEvent::Process] KS_UIEvent Process: 4242\n"
              "[ks::ui::KS_UIEvent::Process] ### KS_UIEvent Process: tEvent NULL 4242\n");
    EXPECT_EQ(QueueText(table), "");
    EXPECT_EQ(script.Text(), "");
}

// Type 15 gives events 5 to 7 the override 3 (node b). Event 5 (Start 0) keeps acting on it;
// event 6 (Start 2) uses it once, then its own Start; event 7 shows box through its range pair.
TEST_F(EventDispatch, OverridesAreGivenAndSpent)
{
    Add(Event(15, 15, 5, 7, 3, 8));
    Add(Event(5, 3, 0));
    Add(Event(6, 3, 2));
    Add(Event(7, 16, 0, 0, 11, 12));
    Add(Event(9, 2, 4));
    for (int id : {5, 6, 7})
        EXPECT_FALSE(table.m_EventMap[id].HasOverride());
    table.Process(Trigger(15, "root", "a"));
    for (int id : {5, 6, 7}) {
        EXPECT_EQ(table.m_EventMap[id].m_OverrideStart, 3) << id;
        EXPECT_EQ(table.m_EventMap[id].m_OverrideEnd, 8) << id;
    }
    EXPECT_FALSE(table.m_EventMap[9].HasOverride());

    table.Process(Trigger(5, "root", "a"));
    EXPECT_EQ(Shows(), "121");  // b hidden
    Node("b")->m_Model->SetShow(1);
    table.Process(Trigger(5, "root", "a"));
    EXPECT_EQ(Shows(), "121") << "Start 0 keeps the override";
    EXPECT_TRUE(table.m_EventMap[5].HasOverride());

    Node("b")->m_Model->SetShow(1);
    table.Process(Trigger(6, "root", "a"));
    EXPECT_EQ(Shows(), "121") << "the override once";
    EXPECT_FALSE(table.m_EventMap[6].HasOverride());
    table.Process(Trigger(6, "root", "a"));
    EXPECT_EQ(Shows(), "221") << "then its own Start";

    // Range event with Start and End 0: the pair (3, 8) is its range and stays set. Node b
    // (3) has neither unit, so its position takes the values; 8 is no node.
    EventLog([&] { table.Process(Trigger(7, "root", "a")); });
    EXPECT_EQ(Named(root, "b")->m_Model->m_Pos[0], 11.0f);
    EXPECT_TRUE(table.m_EventMap[7].HasOverride());
}

TEST_F(EventDispatch, RangePairSpentWhenStartOrEndIsSet)
{
    Add(Event(15, 15, 7, 7, 4, 0));  // one id: Start equal to End
    Add(Event(7, 16, 0, 2, 30, 40));
    table.Process(Trigger(15, "root", "a"));
    EventLog([&] { table.Process(Trigger(7, "root", "a")); });
    EXPECT_FALSE(table.m_EventMap[7].HasOverride());
    // The override (4, 0): box's Move unit moved, not a (End 2).
    auto* move = Node("box")->m_Model->Get<ks::ui::KS_UI_Unit_Move>();
    EXPECT_EQ(move->m_PosX, 30.0f);
    EXPECT_EQ(Node("a")->m_Model->m_Pos[0], 0.0f);
}

// Walks of type 15: every id from Start to End when Start is above 0 and not above End;
// otherwise Start and End alone.
TEST_F(EventDispatch, OverrideWalks)
{
    struct Row {
        int32_t start, end;
        const char* given;  // ids of 1..8 that got the override
    } rows[] = {
        {2, 5, "2345"}, {5, 5, "5"}, {6, 3, "36"}, {0, 4, "4"}, {-2, 4, "4"}, {3, 0, "3"}, {0, 0, ""},
        {1, 2147483647, "12345678"}, {7, 2147483647, "78"},
    };
    for (const Row& row : rows) {
        table.m_EventMap.clear();
        for (int32_t id = 1; id <= 8; ++id)
            Add(Event(id, 21));
        Add(Event(100, 15, row.start, row.end, 9, 9));
        table.Process(Trigger(100, "root", "a"));
        std::string given;
        for (int32_t id = 1; id <= 8; ++id)
            if (table.m_EventMap[id].HasOverride())
                given += std::to_string(id);
        EXPECT_EQ(given, row.given) << row.start << ".." << row.end;
    }
    // Without a root nothing is given.
    table.m_EventMap.clear();
    Add(Event(1, 21));
    Add(Event(100, 15, 1, 1, 9, 9));
    table.Process(Trigger(100, "", "a"));
    EXPECT_FALSE(table.m_EventMap[1].HasOverride());
}

TEST_F(EventDispatch, ChildEventsTakeAndSpendTheOverride)
{
    Add(Event(17, 17, 4, 70));
    table.m_EventMap[17].m_OverrideStart = 6;  // list instead of box
    table.Process(Trigger(17, "root", "a"));
    EXPECT_FALSE(table.m_EventMap[17].HasOverride());
    EXPECT_EQ(QueueText(table), "70:l0/-=0, 70:l1/-=1, 70:l2/-=2");
}

TEST_F(EventDispatch, SceneBackFollowsTheStack)
{
    struct Row {
        std::vector<int32_t> stack;  // top first
        int32_t current;
        const char* queued;
        std::vector<int32_t> left;
    } rows[] = {
        {{7, 3}, 7, "3:-/-", {}},
        {{7, 3, 2}, 7, "3:-/-", {2}},
        {{7}, 7, "100:-/-", {}},
        {{5}, 7, "100:-/-", {}},
        {{5, 3}, 7, "100:-/-", {}},
        {{}, 7, "100:-/-", {}},
        {{0, 3}, 0, "100:-/-", {}},
        {{7, 0, 4}, 7, "100:-/-", {4}},
    };
    KS_UIEvent current;
    Add(Event(23, 23));
    for (const Row& row : rows) {
        table.m_SceneStack.assign(row.stack.begin(), row.stack.end());
        table.m_CurrentScene = row.current;
        // The trigger goes to the current table, not to the one carrying it out.
        ks::ui::Get_SubEvent_UIEvent(&current);
        current.Release();
        table.Process(Trigger(23, "", ""));
        EXPECT_EQ(QueueText(current), row.queued) << row.stack.size();
        EXPECT_EQ(QueueText(table), "");
        EXPECT_EQ(std::vector<int32_t>(table.m_SceneStack.begin(), table.m_SceneStack.end()), row.left);
        EXPECT_EQ(table.m_CurrentScene, row.current);
    }
}

namespace {
int g_loaded = 0;
int g_changed = 0;
void OnLoaded(KS_UIModelDraw*) { ++g_loaded; }
void OnChanged() { ++g_changed; }
}  // namespace

// With the hooks installed the switch records the scene; a scene that does not load goes back
// to the pool and only the changed hook runs.
TEST_F(EventDispatch, SceneSwitchWithHooks)
{
    g_loaded = g_changed = 0;
    Add(Event(40, 1, 2, 3, 0, 0, "missing.kss"));
    table.Set_Scene_Hooks(OnLoaded, OnChanged);
    table.m_SceneStack.push_front(9);
    const size_t live = ks::ui::Get_UIModelDrawManager()->m_Live.size();
    const std::string log = EventLog([&] { table.Process(Trigger(40, "root", "a", 0)); });
    EXPECT_EQ(log, "[ks::ui::KS_UIEvent::Process] KS_UIEvent Process: 40\n"
                   "[ks::ui::KS_UIEvent::Process_Scene] Process_Scene\n"
                   "[ks::file::KS_Json::LoadFileNew] KS_Json::LoadFileNew :  missing.kss\n");
    EXPECT_EQ(table.m_CurrentScene, 40);
    EXPECT_EQ(std::vector<int32_t>(table.m_SceneStack.begin(), table.m_SceneStack.end()), (std::vector<int32_t>{40, 9}));
    EXPECT_EQ(g_loaded, 0);
    EXPECT_EQ(g_changed, 1);
    EXPECT_EQ(ks::ui::Get_UIModelDrawManager()->m_Live.size(), live);
}

TEST_F(EventDispatch, DrainStopsAtTypeTwentyTwo)
{
    Add(Event(1, 32, 1));
    Add(Event(2, 22));
    Add(Event(3, 32, 3));
    for (int32_t id : {1, 2, 3})
        table.Push_Event(id, root, nullptr, kNone);
    table.Process_Queue(false);
    EXPECT_EQ(Joined(GuiCalls()), "window(win,1,0,0,0,-,null,root)");
    EXPECT_EQ(QueueText(table), "3:root/-");
    EXPECT_EQ(table.Get_QueueCount(), 1);
    table.Process_Queue(false);
    EXPECT_EQ(Joined(GuiCalls()), "window(win,1,0,0,0,-,null,root), window(win,3,0,0,0,-,null,root)");
    EXPECT_EQ(table.Get_QueueCount(), 0);
}

// Triggers that actions push run in the same drain, after those already queued.
TEST_F(EventDispatch, TriggersPushedDuringTheDrainRunAfterTheQueued)
{
    Add(Event(1, 14, 4));  // queues 4
    for (int32_t id : {2, 3, 4})
        Add(Event(id, 32, id));
    table.Push_Event(1, root, nullptr, kNone);
    table.Push_Event(2, root, nullptr, kNone);
    OnGuiCall() = [this] {
        if (GuiCalls().size() == 1)
            table.Push_Event(3, root, nullptr, kNone);  // from the window callback
    };
    table.Process_Queue(false);
    std::string order;
    for (const std::string& call : GuiCalls())
        order += call.substr(11, 1);
    EXPECT_EQ(order, "243");
    EXPECT_EQ(table.Get_QueueCount(), 0);
}

// An event that queues itself (14 naming its own id, 20 with its own id as Param, 23 with no
// scene to go back to, 30 whose item scene queues the same fill, 11 whose scene queues the same
// load inside itself: both on a new node each turn) and two events that queue each other end
// the drain where the cycle comes round again: every drain takes one turn of it and returns,
// and the cycle waits queued for the next.
TEST_F(EventDispatch, SelfQueueingEventsTakeOneTurnPerDrain)
{
    ks::test::TempFolder folder;
    folder.Write("feed_0.json", "{}");
    const std::string item = folder.Write(
        "item.kss", scenetest::Scene(scenetest::NodeShape{
                        "item", 10, 10, 1,
                        R"("UI Event": {"Type": 11, "Event ID": 9, "Call ID": 30, "Call Type": 1}, )"
                        R"("List Board": {"Type": 13, "Line Count": 1}, )"}));
    // Loaded into a (2) and found there as 2 itself: each load queues the next one inside it.
    const std::string nest = folder.Write(
        "nest.kss", scenetest::Scene(scenetest::NodeShape{
                        "nest", 10, 10, 1,
                        R"("UI Event": {"Type": 11, "Event ID": 2, "Call ID": 11, "Call Type": 1}, )"}));
    KS_UIModelDraw* feed = BuildTree(R"({"Name": "feed", "ID": 8, "Scene Root": true,
        "Child List": [{"Name": "board", "ID": 9, "List Board": {"Line Count": 1}}]})");
    ASSERT_NE(feed, nullptr);
    const std::string fill = folder.File("feed") + ",json," + item;
    struct Row {
        const char* what;
        std::vector<KSS_UI_Event> events;
        int32_t first;  // the trigger pushed
        KS_UIModelDraw* root;
        const char* turn;  // the ids one drain carries out
    } rows[] = {
        {"14 queues its own id", {Event(1, 14, 1)}, 1, root, "1"},
        {"20 queues its own id", {Event(2, 20, 10, 0, 2)}, 2, nullptr, "2"},
        {"23 with an empty scene stack", {Event(100, 23)}, 100, nullptr, "100"},
        {"30 whose item queues the fill", {Event(30, 30, 9, 0, 0, 0, fill.c_str())}, 30, feed, "30"},
        {"11 whose scene queues the load inside it", {Event(11, 11, 2, 0, 0, 0, nest.c_str())}, 11, root,
         "11"},
        {"two events queue each other", {Event(3, 14, 4), Event(4, 14, 3)}, 3, root, "3,4"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        table.m_EventMap.clear();
        for (const KSS_UI_Event& event : row.events)
            Add(event);
        table.Push_Event(row.first, row.root, nullptr, kNone);
        for (int drain = 1; drain <= 3; ++drain) {
            EXPECT_EQ(DrainTurn(table), row.turn) << "drain " << drain;
            ASSERT_EQ(table.Get_QueueCount(), 1) << "drain " << drain;
        }
        table.Release();
    }
    EXPECT_EQ(Named(feed, "board")->m_Children.size(), 1u);
    ks::ui::Get_UIModelDrawManager()->Del(feed);
}

// A trigger waits for the next drain only when its own chain of causes (the trigger whose
// action pushed it, the one that pushed that, ...) has already carried out the same trigger:
// the same event on the same nodes with the same value. What ran elsewhere in the drain
// does not count: a table without a cycle drains in one pass, and a cycle still takes one turn
// per drain, holding back whatever is queued behind it.
TEST_F(EventDispatch, OnlyATriggerWhoseCausesRanItWaits)
{
    KS_UIModelDraw* field = BuildTree(R"({"Name": "field", "ID": 50,
        "Lua": {"Lua Type": 4, "Class Name": "T", "Function1 Name": "gui"}})");
    ASSERT_NE(field, nullptr);
    const KSS_UI_Event_Stack edit(0, nullptr, field, KSS_UI_Event_Stack::Pair(5, 6));
    // What the window queues when a script gives it the focus.
    const auto focus = [this] { KS_UIEvent::Push_GUI_Event(nullptr, root, nullptr, 1, 1); };
    const auto queued = [this](int32_t id) { return KSS_UI_Event_Stack(id, root, nullptr, kNone); };
    // Four levels, each node found by 40: a walk from one level reaches the next. c1 selected
    // queues 5 for the scene root.
    KS_UIModelDraw* top = BuildTree(R"({"Name": "top", "ID": 40, "Scene Root": true, "Child List": [
        {"Name": "c1", "ID": 40, "UI Event": {"Call ID": 5, "Call Type": 5}, "Child List": [
            {"Name": "c2", "ID": 40, "Child List": [{"Name": "c3", "ID": 40}]}]}]})");
    ASSERT_NE(top, nullptr);
    const KSS_UI_Event_Stack walk(5, top, nullptr, kNone);
    struct Row {
        const char* what;
        std::vector<KSS_UI_Event> events;
        std::vector<KSS_UI_Event_Stack> pushed;
        std::function<void()> onScript;  // the script of event 7
        std::function<void()> onHook;    // the field's GUI hook
        std::vector<const char*> turns;  // what drains 1, 2, 3 carry out
        int32_t left;                    // queued after each of them
    };
    const Row rows[] = {
        {"[C, A] where A queues C", {Event(1, 14, 3), Event(3, 21)}, {queued(3), queued(1)}, {}, {},
         {"3,1,3", "", ""}, 0},
        {"a diamond whose second arm is longer",
         {Event(1, 14, 2, 3), Event(2, 14, 4), Event(3, 14, 5), Event(5, 14, 4), Event(4, 21)},
         {queued(1)}, {}, {}, {"1,2,3,4,5,4", "", ""}, 0},
        {"repeated ids", {Event(1, 14, 2), Event(2, 21)}, {queued(1), queued(2), queued(1)}, {}, {},
         {"1,2,1,2,2", "", ""}, 0},
        {"focus pushed by a script after another GUI trigger ran", {Event(7, 34, 0, 0, 0, 0, "T:focus")},
         {edit, queued(7)}, focus, {}, {"gui,7,gui", "", ""}, 0},
        {"focus pushed by the hook of another GUI trigger", {}, {edit}, {}, focus, {"gui,gui", "", ""}, 0},
        {"cycle of 1: a GUI hook queues its own trigger", {}, {edit}, {}, [&] { table.Push_Event(edit); },
         {"gui", "gui", "gui"}, 1},
        {"cycle of 2 through a script, with a leaf queued behind it",
         {Event(1, 14, 7), Event(7, 34, 0, 0, 0, 0, "T:again"), Event(3, 21)}, {queued(1)},
         [&] {
             table.Push_Event(queued(1));
             table.Push_Event(queued(3));
         },
         {}, {"1,7", "1,3,7", "1,3,7"}, 2},
        {"a child walk whose child event is itself, four levels", {Event(5, 17, 40, 6), Event(6, 17, 40, 6)},
         {walk}, {}, {}, {"5,6,6,6", "", ""}, 0},
        {"cycle through a child walk: the child selects a node that queues the walk for the scene root",
         {Event(5, 17, 40, 6), Event(6, 18, 40)}, {walk}, {}, {}, {"5,6", "5,6", "5,6"}, 1},
        {"cycle of 3 entered from outside it",
         {Event(1, 14, 2), Event(2, 14, 3), Event(3, 14, 4), Event(4, 14, 2)}, {queued(1)}, {}, {},
         {"1,2,3,4", "2,3,4", "2,3,4"}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        table.m_EventMap.clear();
        for (const KSS_UI_Event& event : row.events)
            Add(event);
        script.m_OnEvent = [&row](const std::string&) {
            if (row.onScript)
                row.onScript();
        };
        script.m_OnGui = [&row](ks::ui::KS_UI_Lua_Param*) {
            if (row.onHook)
                row.onHook();
        };
        for (const KSS_UI_Event_Stack& trigger : row.pushed)
            table.Push_Event(trigger);
        for (size_t drain = 0; drain < row.turns.size(); ++drain) {
            EXPECT_EQ(DrainTurn(table), row.turns[drain]) << "drain " << drain + 1;
            EXPECT_EQ(table.Get_QueueCount(), row.left) << "drain " << drain + 1;
        }
        table.Process_Queue(true);
    }
    script.m_OnEvent = nullptr;
    script.m_OnGui = nullptr;
    ks::ui::Get_UIModelDrawManager()->Del(field);
    ks::ui::Get_UIModelDrawManager()->Del(top);
}

namespace {

// A chain of n nodes "n0" > "n1" > ..., each found by 40: a walk from one level reaches the
// next. The chain's root goes back with Del.
std::vector<KS_UIModelDraw*> Chain(int n)
{
    std::vector<KS_UIModelDraw*> chain;
    for (int i = 0; i < n; ++i) {
        chain.push_back(BuildTree(R"({"Name": "n)" + std::to_string(i) + R"(", "ID": 40})"));
        if (i > 0)
            chain[i - 1]->Add_Child(chain[i]);
    }
    return chain;
}

// Levels run-length coded: "3x2, 4x9" is two of level 3, then nine of level 4.
std::string Runs(const std::deque<int>& levels)
{
    std::vector<std::string> runs;
    for (size_t i = 0; i < levels.size();) {
        size_t end = i;
        while (end < levels.size() && levels[end] == levels[i])
            ++end;
        runs.push_back(std::to_string(levels[i]) + "x" + std::to_string(end - i));
        i = end;
    }
    return Joined(runs);
}

// How often the log holds the text (once per line in these logs).
int Lines(const std::string& log, const std::string& text)
{
    int count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
        ++count;
    return count;
}

const char kCarried[] = "] KS_UIEvent Process: ";
const char kBudgetLine[] = "[ks::ui::KS_UIEvent::Process_Queue] ### KS_UIEvent Process_Queue: ";
const char kDropLine[] = "[ks::ui::KS_UIEvent::Push_Event] ### KS_UIEvent Push_Event: queue full (";

}  // namespace

// Tables whose events multiply their triggers: one drain carries out at most the budget and
// says so; the rest stays queued in order and drains over the next frames, as a plain
// first-in first-out model of the same fan-out (which drops what finds it full) has it.
TEST_F(EventDispatch, FanOutSpreadsOverDrainsInOrder)
{
    const std::vector<KS_UIModelDraw*> chain = Chain(10);
    std::vector<KSS_UI_Event> chained;
    for (int32_t id = 1; id <= 8; ++id)
        chained.push_back(Event(id, 14, id + 1, id + 1, id + 1, id + 1));
    chained.push_back(Event(9, 21));
    struct Row {
        const char* what;
        std::vector<KSS_UI_Event> events;
        KSS_UI_Event_Stack first;
        int fanOut;
        int last;                                           // the level that queues nothing
        std::function<int(const KSS_UI_Event_Stack&)> level;  // -1: a trigger the model has not
    };
    const Row rows[] = {
        {"a walk whose End, Param and Param2 name its own event, over a chain of 10",
         {Event(5, 17, 40, 5, 5, 5)}, KSS_UI_Event_Stack(5, chain[0], nullptr, 0), 3, 9,
         [&chain](const KSS_UI_Event_Stack& trigger) {
             const auto at = std::find(chain.begin(), chain.end(), trigger.m_Root);
             const bool walked = trigger.m_EventID == 5 && !trigger.m_Node && trigger.m_Value.m_Int64 == 0;
             return at != chain.end() && walked ? static_cast<int>(at - chain.begin()) : -1;
         }},
        {"events that each queue the next one 4 times, 8 deep", chained,
         KSS_UI_Event_Stack(1, root, nullptr, kNone), 4, 8,
         [this](const KSS_UI_Event_Stack& trigger) {
             return trigger.m_Root == root && !trigger.m_Node ? trigger.m_EventID - 1 : -1;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        table.m_EventMap.clear();
        for (const KSS_UI_Event& event : row.events)
            Add(event);
        table.Push_Event(row.first);
        std::deque<int> model{row.level(row.first)};
        int drains = 0;
        while (!model.empty()) {
            ++drains;
            SCOPED_TRACE("drain " + std::to_string(drains));
            ASSERT_LT(drains, 100);
            for (int carried = 0; carried < KS_UIEvent::kDrainBudget && !model.empty(); ++carried) {
                const int level = model.front();
                model.pop_front();
                for (int i = 0; level < row.last && i < row.fanOut; ++i)
                    if (model.size() < KS_UIEvent::kQueueBound)
                        model.push_back(level + 1);
            }
            if (drains == 1) {
                const std::string log = EventLog([this] { table.Process_Queue(false); });
                EXPECT_EQ(Lines(log, kCarried), KS_UIEvent::kDrainBudget);
                EXPECT_EQ(Lines(log, kBudgetLine + std::to_string(KS_UIEvent::kDrainBudget) +
                                         " triggers carried out, " + std::to_string(model.size()) +
                                         " wait for the next frame\n"),
                          1)
                    << log.substr(log.size() > 400 ? log.size() - 400 : 0);
            } else {
                table.Process_Queue(false);
            }
            std::deque<int> queued;
            for (const KSS_UI_Event_Stack& trigger : table.Copy_Queue())
                queued.push_back(row.level(trigger));
            ASSERT_EQ(Runs(queued), Runs(model));
            ASSERT_EQ(table.Get_QueueCount(), static_cast<int32_t>(model.size()));
        }
        EXPECT_GT(drains, 2);
    }
    ks::ui::Get_UIModelDrawManager()->Del(chain[0]);
}

// The queue holds at most its bound: a push past it is dropped, and a run of drops logs one
// line, until the queue has run empty. A table whose event queues itself 4 times grows the
// queue each frame up to the bound, and no further.
TEST_F(EventDispatch, QueueKeepsItsBound)
{
    Add(Event(1, 14, 1, 1, 1, 1));
    Add(Event(2, 21));
    const auto push = [this](int32_t id, size_t count) {
        for (size_t i = 0; i < count; ++i)
            table.Push_Event(id, root, nullptr, kNone);
    };
    const int32_t bound = static_cast<int32_t>(KS_UIEvent::kQueueBound);
    const std::string full = kDropLine + std::to_string(bound) + "), event 2 dropped\n";
    EXPECT_EQ(EventLog([&] { push(2, KS_UIEvent::kQueueBound + 3); }), full);
    EXPECT_EQ(table.Get_QueueCount(), bound);
    const std::string drained = EventLog([this] { table.Process_Queue(false); });
    EXPECT_EQ(Lines(drained, kBudgetLine), 1);
    EXPECT_EQ(table.Get_QueueCount(), bound - KS_UIEvent::kDrainBudget);
    // Full again before it ran empty: the same run.
    EXPECT_EQ(EventLog([&] { push(2, KS_UIEvent::kDrainBudget + 1); }), "");
    EXPECT_EQ(table.Get_QueueCount(), bound);
    table.Process_Queue(true);
    EXPECT_EQ(EventLog([&] { push(2, KS_UIEvent::kQueueBound + 1); }), full);
    table.Process_Queue(true);

    table.Push_Event(1, root, nullptr, kNone);
    int drops = 0, fullDrains = 0;
    for (int drain = 1; fullDrains < 3; ++drain) {
        SCOPED_TRACE("drain " + std::to_string(drain));
        ASSERT_LT(drain, 40);
        const std::string log = EventLog([this] { table.Process_Queue(false); });
        EXPECT_LE(Lines(log, kCarried), KS_UIEvent::kDrainBudget);
        drops += Lines(log, kDropLine);
        ASSERT_LE(table.Get_QueueCount(), bound);
        EXPECT_EQ(table.Get_QueueCount(), static_cast<int32_t>(table.Copy_Queue().size()));
        if (table.Get_QueueCount() == bound)
            ++fullDrains;
    }
    EXPECT_EQ(drops, 1);
    table.Process_Queue(true);
}

// The user's input finds room in a queue that a table's own events keep at its bound: 20
// clicks, focus changes and edit texts pushed between frames each take the place of a trigger
// the drain pushed (one drop line for the run), the queue stays at its bound, and each of them
// is carried out in the drains that follow.
TEST_F(EventDispatch, InputFindsRoomInAQueueKeptFullByItsTable)
{
    Add(Event(1, 14, 1, 1, 1, 1));
    Add(Event(2, 21));
    const int32_t bound = static_cast<int32_t>(KS_UIEvent::kQueueBound);
    table.Push_Event(1, root, nullptr, kNone);
    for (int drain = 1; table.Get_QueueCount() < bound; ++drain) {
        ASSERT_LT(drain, 40);
        table.Process_Queue(false);
    }
    KS_UIModelDraw* a = Node("a");
    const auto inputsQueued = [&] { return kstest::QueuedFor(table, a); };
    const int kInputs = 20;
    const std::string log = EventLog([&] { kstest::PushInputMix(table, root, a, kInputs); });
    EXPECT_EQ(inputsQueued(), kInputs);
    EXPECT_EQ(table.Get_QueueCount(), bound);
    EXPECT_EQ(static_cast<int32_t>(table.Copy_Queue().size()), bound);
    EXPECT_EQ(Lines(log, kDropLine + std::to_string(bound) + "), event 1 dropped\n"), 1) << log;
    int clicks = 0;
    for (int drain = 1; inputsQueued() > 0; ++drain) {
        ASSERT_LT(drain, 40);
        clicks += Lines(EventLog([this] { table.Process_Queue(false); }), kCarried + std::string("2\n"));
        ASSERT_LE(table.Get_QueueCount(), bound);
    }
    EXPECT_EQ(clicks, 7);
    EXPECT_EQ(GuiCalls().size(), 13u);
    table.Process_Queue(true);
}

// A walk that reaches one level down per trigger is no fan-out: a chain of 1,000 nodes runs
// through in one drain.
TEST_F(EventDispatch, LinearWalkOfAThousandLevelsRunsInOneDrain)
{
    const std::vector<KS_UIModelDraw*> chain = Chain(1000);
    Add(Event(5, 17, 40, 5));
    table.Push_Event(5, chain[0], nullptr, kNone);
    const std::string log = EventLog([this] { table.Process_Queue(false); });
    EXPECT_EQ(Lines(log, kCarried + std::string("5\n")), 1000);
    EXPECT_EQ(Lines(log, "###"), 0);
    EXPECT_EQ(table.Get_QueueCount(), 0);
    EXPECT_EQ(chain[999]->m_Value1, 0);
    ks::ui::Get_UIModelDrawManager()->Del(chain[0]);
}

TEST_F(EventDispatch, DisabledEventsAreDropped)
{
    Add(Event(1, 32, 1));
    for (int i = 0; i < 3; ++i)
        table.Push_Event(1, root, nullptr, kNone);
    table.Push_Event(KSS_UI_Event_Stack(0, root, nullptr, 0));
    table.Process_Queue(true);
    EXPECT_TRUE(GuiCalls().empty());
    EXPECT_EQ(table.Get_QueueCount(), 0);
    EXPECT_EQ(QueueText(table), "");
}

// The main table deleted by its own drain lives until the drain ends: the triggers behind the
// deleting one still run; afterwards a new, empty main table answers.
TEST_F(EventDispatch, MainTableDeletedDuringItsDrain)
{
    ks::ui::Get_SubEvent_UIEvent(nullptr);
    KS_UIEvent* main = ks::ui::Get_Main_UIEvent();
    ASSERT_NE(main, nullptr);
    main->Set_GUI_Callback(RecordGui, "main");
    main->m_EventMap[1] = Event(1, 32, 1);
    main->m_EventMap[2] = Event(2, 32, 2);
    OnGuiCall() = [] {
        if (GuiCalls().size() == 1)
            ks::ui::Del_UIEvent();
    };
    for (int32_t id : {1, 2, 1})
        main->Push_Event(id, nullptr, nullptr, kNone);
    EXPECT_EQ(ks::ui::Get_UIEvent(), main);
    main->Process_Queue(false);
    EXPECT_EQ(GuiCalls().size(), 3u);
    KS_UIEvent* fresh = ks::ui::Get_Main_UIEvent();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Get_EventCount(), 0u);
    EXPECT_EQ(fresh->m_GUICallback, nullptr);
}

// No trigger outlives its nodes: a node deleted by type 4 leaves every table's queue, as root
// or node, with its subtree, and stops being a pressed node.
TEST_F(EventDispatch, TriggersNamingADeletedNodeAreDropped)
{
    Add(Event(1, 4, 4));  // deletes box with k1 and k2
    Add(Event(2, 32, 2));
    KS_UIModelDraw* box = Node("box");
    KS_UIModelDraw* k1 = Node("k1");
    KS_UIModelDraw* a = Node("a");
    table.Push_Event(1, root, nullptr, kNone);
    table.Push_Event(2, box, nullptr, kNone);
    table.Push_Event(2, root, k1, kNone);
    table.Push_Event(KSS_UI_Event_Stack(0, nullptr, box, 0));
    table.Push_Event(2, root, a, kNone);
    table.m_PressedNode = k1;
    table.m_LastPressedNode = box;
    KS_UIEvent other;
    other.Push_Event(2, k1, nullptr, kNone);
    other.Push_Event(2, root, nullptr, kNone);
    other.m_PressedNode = a;

    table.Process_Queue(false);
    EXPECT_EQ(Joined(GuiCalls()), "window(win,2,0,0,0,a,null,root)");
    EXPECT_EQ(table.Get_QueueCount(), 0);
    EXPECT_EQ(table.m_PressedNode, nullptr);
    EXPECT_EQ(table.m_LastPressedNode, nullptr);
    EXPECT_EQ(QueueText(other), "2:root/-");
    EXPECT_EQ(other.Get_QueueCount(), 1);
    EXPECT_EQ(other.m_PressedNode, a);
}

TEST_F(EventDispatch, TriggersNamingAReleasedNodeAreDropped)
{
    KS_UIModelDraw* list = Node("list");
    KS_UIModelDraw* l1 = Node("l1");
    table.Push_Event(2, l1, nullptr, kNone);
    table.Push_Event(2, root, l1, kNone);
    table.Push_Event(2, root, list, kNone);
    table.Push_Event(2, root, nullptr, kNone);
    l1->Remove_Parent();
    ks::ui::Get_UIModelDrawManager()->Del(l1);
    EXPECT_EQ(QueueText(table), "2:root/list, 2:root/-");
    EXPECT_EQ(table.Get_QueueCount(), 2);
    // The children of a released node go with it.
    list->Remove_Parent();
    ks::ui::Get_UIModelDrawManager()->Del(list);
    EXPECT_EQ(QueueText(table), "2:root/-");
    EXPECT_EQ(table.Get_QueueCount(), 1);
}

// A released tree leaves the queues in one pass over each, however many nodes it holds: the
// triggers naming its nodes go, the others stay in order.
TEST_F(EventDispatch, AReleasedTreeLeavesTheQueueInOnePass)
{
    constexpr int kNodes = 300;
    KS_UIModelDraw* list = Node("list");
    std::vector<KS_UIModelDraw*> grown;
    for (int i = 0; i < kNodes; ++i) {
        KS_UIModelDraw* node = ks::ui::Get_UIModelDrawManager()->New();
        ASSERT_TRUE(node->Create(ks::ui::Get_UIModelManager()->New(("g" + std::to_string(i)).c_str())));
        (grown.empty() ? list : grown[i / 2])->Add_Child(node);
        grown.push_back(node);
    }
    for (int i = 0; i < kNodes; ++i) {
        table.Push_Event(2, root, Node("a"), i);
        table.Push_Event(3, grown[i], nullptr, kNone);
        table.Push_Event(4, root, grown[kNodes - 1 - i], kNone);
    }
    table.m_PressedNode = grown[7];
    const size_t queued = table.Copy_Queue().size();
    const uint64_t visits = KS_UIEvent::Forget_Visits();
    list->Remove_Parent();
    ks::ui::Get_UIModelDrawManager()->Del(list);
    EXPECT_EQ(KS_UIEvent::Forget_Visits() - visits, queued);
    std::string expected;
    for (int i = 0; i < kNodes; ++i)
        expected += (i ? ", 2:root/a=" : "2:root/a=") + std::to_string(i);
    EXPECT_EQ(QueueText(table), expected);
    EXPECT_EQ(table.Get_QueueCount(), kNodes);
    EXPECT_EQ(table.m_PressedNode, nullptr);
}
