// The actions on values, frames and files: one row per case of types 5, 19 and 24 on a small
// tree, the stepper setter, files tested (27, also through type 8), copied and deleted (25, 26)
// under non-ASCII names, and the time mark (28).
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EventFixture.h"
#include "base/K_MemoryManager.h"
#include "file/KS_FileSystem.h"
#include "file/PathConversion.h"
#include "img/KSLoadIMG.h"
#include "renderer/KS_WritableTexture.h"
#include "support/RendererTest.h"
#include "support/TempFolder.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/LoadDir.h"
#include "ui/UICurrent.h"

using namespace evtest;
using ks::file::KS_FileSystem;
using ks::ui::KSS_UI_Event;
using ks::ui::KSS_UI_Event_Stack;

namespace {

constexpr int64_t kNone = KSS_UI_Event_Stack::kNoValue;

// root (1, scene root)
//   ch (2, Choice 3)   pic (3, hidden, frames f0-f2)   opt (4, frames with Option)
//   both (5, Choice and frames, frame 2 shown)   col (6, Color ID 3)
//   step (7, stepper 10..12 with a knob 0..90)   used (10, UI Event: Call ID 20, used 22)
//   holder (8): h0 (81, frames f0, f1), h1 (82): deep (83, frames), col2 (6, Color ID 8)
//   none (9, value 1)
const char kTree[] = R"({"Name": "root", "ID": 1, "Scene Root": true, "Child List": [
    {"Name": "ch", "ID": 2, "Choice": {"Child Choice": 3}},
    {"Name": "pic", "ID": 3, "Show": 2, "Texture": {"Frames": 3}},
    {"Name": "opt", "ID": 4, "Texture": {"Frames": 3, "Option": 1}},
    {"Name": "both", "ID": 5, "Choice": {}, "Texture": {"Frames": 3, "Select": 2}},
    {"Name": "col", "ID": 6, "Color": {"ID": 3}},
    {"Name": "step", "ID": 7, "UI Event": {"Call ID": 10, "Call End ID": 12, "Call Type": 3},
     "Move": {"Left": 0, "Right": 90, "Condition": 1}},
    {"Name": "used", "ID": 10, "UI Event": {"Call ID": 20, "Call End ID": 30, "Used ID": 22}},
    {"Name": "holder", "ID": 8, "Child List": [
        {"Name": "h0", "ID": 81, "Texture": {"Frames": 2}},
        {"Name": "h1", "ID": 82, "Child List": [{"Name": "deep", "ID": 83, "Texture": {"Frames": 3}}]},
        {"Name": "col2", "ID": 6, "Color": {"ID": 8}}]},
    {"Name": "none", "ID": 9, "Value": 1}]})";

class EventValues : public ::testing::Test {
public:
    void SetUp() override
    {
        root = BuildTree(kTree);
        ASSERT_NE(root, nullptr);
        ks::ui::Get_SubEvent_UIEvent(&table);
    }
    void TearDown() override
    {
        ks::ui::Get_SubEvent_UIEvent(nullptr);
        ks::ui::Get_UIModelDrawManager()->Del(root);
        root = nullptr;
    }

    KS_UIModelDraw* Node(const char* name) { return *name ? Named(root, name) : nullptr; }
    // Carries out the event (as id 900) on a fresh tree and table; the tree's changes.
    std::string Run(const KSS_UI_Event& event, const char* rootName, const char* nodeName, int64_t value)
    {
        TearDown();
        SetUp();
        table.m_EventMap.clear();
        table.Release();
        KSS_UI_Event copy = event;
        copy.m_ID = 900;
        table.m_EventMap[900] = copy;
        const auto before = Snapshot(root);
        EventLog([&] { table.Process(KSS_UI_Event_Stack(900, Node(rootName), Node(nodeName), value)); });
        return Changes(before, Snapshot(root));
    }

    KS_UIModelDraw* root = nullptr;
    KS_UIEvent table;
};

struct Row {
    const char* name;
    KSS_UI_Event event;
    const char* root;  // the trigger's root and node by name; "" for null
    const char* node;
    int64_t value;
    const char* changes;
    const char* queue;
};

void RunRows(EventValues& test, const std::vector<Row>& rows);

}  // namespace

// Type 5: the value (or Param without one) over a range of nodes: Choice units take it, Texture
// units show its frame, a hidden node becomes visible.
TEST_F(EventValues, SetValueRows)
{
    const int64_t one = KSS_UI_Event_Stack::Pair(1, 7);
    const std::vector<Row> rows = {
        {"Param without value selects frame 2 and shows", Event(0, 5, 3, 0, 2), "root", "", kNone,
         "pic.Show=1, pic.Tex.Select=2", ""},
        {"the value's low half over a range", Event(0, 5, 2, 5, 0), "root", "", one,
         "both.Choice=1, both.Tex.Select=1, both.value=1/7, ch.Choice=1, ch.value=1/7, opt.Tex.Select=1, "
         "pic.Show=1, pic.Tex.Select=1",
         ""},
        {"a negative high half is a value all the same", Event(0, 5, 2, 0, 9), "root", "",
         KSS_UI_Event_Stack::Pair(2, -5), "ch.Choice=2, ch.value=2/-5", ""},
        {"a frame past the list shows the node only", Event(0, 5, 3, 0, 5), "root", "", kNone, "pic.Show=1", ""},
        {"Start 0 below End walks from 1", Event(0, 5, 0, 2, 4), "root", "", kNone, "ch.Choice=4, ch.value=4/0", ""},
        {"Start above End: both", Event(0, 5, 3, 2, 1), "root", "", kNone,
         "ch.Choice=1, ch.value=1/0, pic.Show=1, pic.Tex.Select=1", ""},
        {"a range below 1 finds nothing", Event(0, 5, -4, 0, 1), "root", "", kNone, "", ""},
        {"without root", Event(0, 5, 2, 3, 1), "", "ch", kNone, "", ""},
        {"End past every id: the ids there", Event(0, 5, 80, 2147483647, 1), "root", "", kNone,
         "deep.Tex.Select=1, h0.Tex.Select=1", ""},
    };
    RunRows(*this, rows);
}

// Ranges reaching the highest id walk the ids the tree holds: of two nodes with one id (col and
// col2) the first found takes the action, as a search by that id finds it.
TEST_F(EventValues, RangesWalkTheIdsThatExist)
{
    const std::vector<Row> rows = {
        {"colour over every id", Event(0, 12, 1, 2147483647, 4), "root", "", kNone, "col.Color.ID=4", ""},
        {"colour from id 7 up", Event(0, 12, 7, 2147483647, 4), "root", "", kNone, "", ""},
        {"values from far below 1", Event(0, 5, -2147483647, 2147483647, 2), "root", "", kNone,
         "both.Choice=2, both.value=2/0, ch.Choice=2, ch.value=2/0, deep.Tex.Select=2, opt.Tex.Select=2, "
         "pic.Show=1, pic.Tex.Select=2",
         ""},
    };
    RunRows(*this, rows);
}

// Type 19: read by Param from the source (under the trigger's node first), write by Param2.
TEST_F(EventValues, CopyValueRows)
{
    const std::vector<Row> rows = {
        {"Color ID 3 to a Texture selects frame 2", Event(0, 19, 6, 3, 1, 2), "root", "", kNone,
         "pic.Show=1, pic.Tex.Select=2", ""},
        {"Texture Select 2 to a Color sets ID 2", Event(0, 19, 5, 6, 2, 1), "root", "", kNone, "col.Color.ID=2", ""},
        {"Choice to node value, high half -1", Event(0, 19, 2, 9, 3, 5), "root", "", kNone, "none.value=3/-1", ""},
        {"node value to Choice", Event(0, 19, 9, 2, 5, 3), "root", "", kNone, "ch.Choice=1, ch.value=1/0", ""},
        {"used id minus Call ID", Event(0, 19, 10, 9, 4, 5), "root", "", kNone, "none.value=2/-1", ""},
        {"to a stepper", Event(0, 19, 9, 7, 5, 4), "root", "", kNone, "step.Event.Used=11, step.Move.Pos=45,0",
         "11:step/-"},
        {"source under the trigger's node", Event(0, 19, 6, 9, 1, 5), "root", "holder", kNone, "none.value=7/-1", ""},
        {"source under the root when the node lacks it", Event(0, 19, 6, 9, 1, 5), "root", "pic", kNone,
         "none.value=2/-1", ""},
        {"no Color unit copies nothing", Event(0, 19, 9, 2, 1, 3), "root", "", kNone, "", ""},
        {"an Event unit without used id copies nothing", Event(0, 19, 7, 9, 4, 5), "root", "", kNone, "", ""},
        {"a missing unit copies nothing", Event(0, 19, 9, 9, 2, 5), "root", "", kNone, "", ""},
        {"unknown Param", Event(0, 19, 9, 2, 6, 3), "root", "", kNone, "", ""},
        {"unknown Param2", Event(0, 19, 9, 2, 5, 6), "root", "", kNone, "", ""},
        {"missing destination", Event(0, 19, 9, 99, 5, 5), "root", "", kNone, "", ""},
        {"without root no destination", Event(0, 19, 6, 9, 1, 5), "", "holder", kNone, "", ""},
    };
    RunRows(*this, rows);
}

// Type 19's selectors, every reader (Param) against every writer (Param2): one source node with
// all five kinds of value, one destination with all five places for it.
TEST_F(EventValues, CopyValueSelectorGrid)
{
    const char tree[] = R"({"Name": "root", "ID": 1, "Child List": [
        {"Name": "src", "ID": 2, "Value": 4, "Color": {"ID": 4}, "Texture": {"Frames": 2, "Select": 1},
         "Choice": {"Child Choice": 2}, "UI Event": {"Call ID": 20, "Call End ID": 29, "Used ID": 20}},
        {"Name": "dst", "ID": 3, "Show": 2, "Color": {}, "Texture": {"Frames": 5}, "Choice": {},
         "UI Event": {"Call ID": 30, "Call End ID": 39, "Call Type": 3}}]})";
    // What each reader takes from the source: Color ID - 1, Select, Child Choice, used id -
    // Call ID, the node value; unit values carry -1 as their high half.
    const struct {
        int32_t param, low;
        const char* high;
    } readers[] = {{1, 3, "-1"}, {2, 1, "-1"}, {3, 2, "-1"}, {4, 0, "-1"}, {5, 4, "0"}};
    for (const auto& reader : readers)
        for (int32_t writer = 1; writer <= 5; ++writer) {
            SCOPED_TRACE("Param " + std::to_string(reader.param) + ", Param2 " + std::to_string(writer));
            const std::string low = std::to_string(reader.low);
            const std::string value = low + "/" + reader.high;
            const std::string step = std::to_string(30 + reader.low);
            const std::string expected[] = {
                reader.low == 0 ? "" : "dst.Color.ID=" + low,
                reader.low == 0 ? "dst.Show=1" : "dst.Show=1, dst.Tex.Select=" + low,
                (reader.low == 0 ? "" : "dst.Choice=" + low + ", ") + "dst.value=" + value,
                "dst.Event.Used=" + step,
                "dst.value=" + value,
            };
            KS_UIModelDraw* grid = BuildTree(tree);
            ASSERT_NE(grid, nullptr);
            table.Release();
            table.m_EventMap[900] = Event(900, 19, 2, 3, reader.param, writer);
            const auto before = Snapshot(grid);
            table.Process(KSS_UI_Event_Stack(900, grid, nullptr, kNone));
            EXPECT_EQ(Changes(before, Snapshot(grid)), expected[writer - 1]);
            EXPECT_EQ(QueueText(table), writer == 4 ? step + ":dst/-" : "");
            ks::ui::Get_UIModelDrawManager()->Del(grid);
        }
}

// Type 24: Param -1 removes a frame (of the child at the value's position, or End under it);
// any other Param adds Text + ".png" (numbered with Param 1 and a value) and shows it.
TEST_F(EventValues, TextureFrameRows)
{
    const std::vector<Row> rows = {
        {"removes the last frame", Event(0, 24, 3, 0, -1, -1), "root", "", kNone, "pic.Tex.Frames=f0,f1", ""},
        {"removes frame Param2", Event(0, 24, 3, 0, -1, 0), "root", "", kNone, "pic.Tex.Frames=f1,f2", ""},
        {"Param2 past the frames", Event(0, 24, 3, 0, -1, 3), "root", "", kNone, "", ""},
        {"the selection moves back with the last frame", Event(0, 24, 5, 0, -1, -1), "root", "", kNone,
         "both.Tex.Frames=f0,f1, both.Tex.Select=1", ""},
        {"the child at the value's position", Event(0, 24, 8, 0, -1, -1), "root", "", 0, "h0.Tex.Frames=f0", ""},
        {"then End under that child", Event(0, 24, 8, 83, -1, 0), "root", "", 1, "deep.Tex.Frames=f1,f2", ""},
        {"a position past the children keeps the target", Event(0, 24, 8, 0, -1, -1), "root", "", 5, "", ""},
        {"a negative position is no child", Event(0, 24, 8, 0, -1, -1), "root", "", KSS_UI_Event_Stack::Pair(-1, 0),
         "", ""},
        {"a negative high half is no value", Event(0, 24, 8, 0, -1, -1), "root", "",
         KSS_UI_Event_Stack::Pair(0, -1), "", ""},
        {"adds with Option", Event(0, 24, 4, 0, 0, 0, "img"), "root", "", kNone,
         "opt.Tex.Frames=f0,f1,f2,img.png, opt.Tex.Select=3", ""},
        {"adds a numbered name", Event(0, 24, 4, 0, 1, 0, "img"), "root", "", 4,
         "opt.Tex.Frames=f0,f1,f2,img_4.png, opt.Tex.Select=3", ""},
        {"Param 1 without value", Event(0, 24, 4, 0, 1, 0, "img"), "root", "", kNone,
         "opt.Tex.Frames=f0,f1,f2,img.png, opt.Tex.Select=3", ""},
        {"a file that does not load adds nothing but shows the last", Event(0, 24, 3, 0, 0, 0, "missing"), "root",
         "", kNone, "pic.Tex.Select=2", ""},
        {"without Texture unit", Event(0, 24, 2, 0, 0, 0, "img"), "root", "", kNone, "", ""},
        {"without root", Event(0, 24, 4, 0, 0, 0, "img"), "", "opt", kNone, "", ""},
    };
    RunRows(*this, rows);
}

namespace {

void RunRows(EventValues& test, const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " (type " + std::to_string(row.event.m_Type) + ")");
        EXPECT_EQ(test.Run(row.event, row.root, row.node, row.value), row.changes);
        EXPECT_EQ(QueueText(test.table), row.queue);
    }
}

}  // namespace

// With Option a shown frame gives its texture back when another is shown (as Select does).
TEST_F(EventValues, OptionFrameGivesItsSelectionUp)
{
    auto* tex = Node("opt")->m_Model->Get<ks::ui::KS_UI_Unit_Tex>();
    table.m_EventMap[900] = Event(900, 24, 4, 0, 0, 0, "img");
    table.Process(KSS_UI_Event_Stack(900, root, nullptr, kNone));
    ASSERT_EQ(tex->FrameCount(), 4);
    EXPECT_EQ(tex->m_Select, 3);
    table.Process(KSS_UI_Event_Stack(900, root, nullptr, kNone));
    EXPECT_EQ(tex->m_Select, 4) << "each add shows the new last frame";
}

// The stepper setter: "Call ID" 10 to 12, a knob box 0..90 (steps of 30).
TEST_F(EventValues, NodeEventStep)
{
    KS_UIModelDraw* step = Node("step");
    auto* unit = step->m_Model->Get<ks::ui::KS_UI_Unit_Event>();
    auto* move = step->m_Model->Get<ks::ui::KS_UI_Unit_Move>();
    table.Node_Event_Step(step, 1);
    EXPECT_EQ(QueueText(table), "11:step/-");
    EXPECT_EQ(unit->m_UsedID, 11);
    EXPECT_EQ(move->m_PosX, 45.0f);
    table.Node_Event_Step(step, 1);
    EXPECT_EQ(QueueText(table), "11:step/-") << "the step it is at queues nothing";
    table.Node_Event_Step(step, 3);
    EXPECT_EQ(QueueText(table), "11:step/-") << "past Call End ID";
    table.Node_Event_Step(step, -1);
    EXPECT_EQ(unit->m_UsedID, 11);
    table.Node_Event_Step(step, 0);
    EXPECT_EQ(QueueText(table), "11:step/-, 10:step/-");
    EXPECT_EQ(move->m_PosX, 15.0f);

    // A vertical stepper (Call Type 4) with a knob of Condition 4 on y; a box narrower than its
    // steps puts the knob at its edge.
    struct Case {
        int32_t callType, condition;
        float top, bottom;
        int32_t k;
        const char* queue;
        float x, y;
    };
    const Case cases[] = {
        {4, 4, -30, 30, 2, "12:step/-", 0, 20},
        {4, 2, 0, 2, 2, "12:step/-", 0, 0},
        {3, 0, 0, 90, 2, "12:step/-", 0, 0},  // no knob condition: only the id
        {5, 1, 0, 90, 1, "", 0, 0},           // not a stepper
        {3, 1, 0, 90, 1, "11:step/-", 45, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.callType) + "/" + std::to_string(c.condition) + " k " + std::to_string(c.k));
        table.Release();
        unit->m_CallType = c.callType;
        unit->m_UsedID = 0;
        move->m_Condition = c.condition;
        move->m_Top = c.top;
        move->m_Bottom = c.bottom;
        move->m_PosX = move->m_PosY = 0.0f;
        table.Node_Event_Step(step, c.k);
        EXPECT_EQ(QueueText(table), c.queue);
        EXPECT_EQ(move->m_PosX, c.x);
        EXPECT_EQ(move->m_PosY, c.y);
    }
    table.Release();
    unit->m_CallType = 3;
    unit->m_CallEndID = 0;
    table.Node_Event_Step(step, 0);
    EXPECT_EQ(QueueText(table), "") << "no Call End ID";
    table.Node_Event_Step(nullptr, 0);
    table.Node_Event_Step(Node("none"), 0);
    EXPECT_EQ(QueueText(table), "");
}

// Type 28: the mark lies between two readings of the clock.
TEST_F(EventValues, TimeMark)
{
    table.m_EventMap[900] = Event(900, 28);
    const DWORD before = timeGetTime();
    EXPECT_FALSE(table.Process(KSS_UI_Event_Stack(900, nullptr, nullptr, kNone)));
    const DWORD after = timeGetTime();
    const uint64_t mark = table.m_TimeMark;
    EXPECT_EQ(mark >> 32, 0u);
    // The clock reads as a positive 32-bit number on any machine up for less than 24 days.
    if (static_cast<int32_t>(before) >= 0 && static_cast<int32_t>(after) >= 0) {
        EXPECT_GE(mark, before);
        EXPECT_LE(mark, after);
    }
}

namespace {

// A narrow name in the user's code page that goes to UTF-16 and back unchanged: the first of a
// few non-ASCII words that the code page holds.
std::string NonAsciiWord()
{
    for (const wchar_t* word : {L"\uC124\uCE58", L"\u00E9t\u00E9", L"\u0416\u0443\u043A"}) {
        const char* narrow = ks::win32::ToNarrow(word);
        if (narrow && std::wstring(ks::win32::ToWidePath(narrow)) == word)
            return narrow;
    }
    return std::string();
}

std::string ReadAll(const std::string& path)
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!KS_FileSystem::ReadFile(data, size, path))
        return "(missing)";
    std::string text(reinterpret_cast<const char*>(data), size);
    ks::base::K_MemoryManager::GetInstance()->Free(data);
    return text;
}

}  // namespace

// Types 25 and 26 on names outside ASCII: the four (two) parts joined with "." or "_<v>.".
TEST_F(EventValues, CopyAndDeleteFiles)
{
    const std::string word = NonAsciiWord();
    ASSERT_FALSE(word.empty()) << "no non-ASCII word in this code page";
    ks::test::TempFolder folder;
    const std::string dir = folder.Path() + "/" + word;
    ASSERT_TRUE(KS_FileSystem::MakeDirectory(dir));
    const std::string a = dir + "/a" + word;
    const std::string b = dir + "/b" + word;
    // Sources written through the engine's own (code page) path conversion.
    const std::string seed = folder.Write("seed.txt", "plain");
    const std::string seed4 = folder.Write("seed4.txt", "four");
    ASSERT_TRUE(KS_FileSystem::Copy(seed, a + ".txt"));
    ASSERT_TRUE(KS_FileSystem::Copy(seed4, a + "_4.txt"));

    struct Case {
        const char* name;
        int32_t param;
        int64_t value;
        std::string made;  // the destination, with what it holds
        const char* content;
    };
    const Case cases[] = {
        {"Param 1 numbers the source", 1, 4, b + ".txt", "four"},
        {"Param 0 numbers the destination", 0, 4, b + "_4.txt", "plain"},
        {"no value: neither", 0, kNone, b + ".txt", "plain"},
        {"a negative high half is no value", 1, KSS_UI_Event_Stack::Pair(4, -1), b + ".txt", "plain"},
    };
    const std::string text = a + ",txt," + b + ",txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KS_FileSystem::Delete(b + ".txt");
        KS_FileSystem::Delete(b + "_4.txt");
        table.m_EventMap[900] = Event(900, 25, 0, 0, c.param, 0, text.c_str());
        table.Process(KSS_UI_Event_Stack(900, nullptr, nullptr, c.value));
        EXPECT_EQ(ReadAll(c.made), c.content);
        // The file is there under its UTF-16 name.
        EXPECT_NE(GetFileAttributesW(ks::win32::ToWidePath(c.made)), INVALID_FILE_ATTRIBUTES);
    }
    // An existing destination is overwritten; fewer than three commas copy nothing.
    table.m_EventMap[900] = Event(900, 25, 0, 0, 1, 0, text.c_str());
    table.Process(KSS_UI_Event_Stack(900, nullptr, nullptr, 4));
    EXPECT_EQ(ReadAll(b + ".txt"), "four");
    KS_FileSystem::Delete(b + ".txt");
    table.m_EventMap[900] = Event(900, 25, 0, 0, 0, 0, (a + ",txt," + b).c_str());
    table.Process(KSS_UI_Event_Stack(900, nullptr, nullptr, kNone));
    EXPECT_FALSE(KS_FileSystem::Exists(b + ".") || KS_FileSystem::Exists(b + ".txt"));
    // The fourth part keeps later commas.
    table.m_EventMap[900] = Event(900, 25, 0, 0, 0, 0, (a + ",txt," + b + ",t,x").c_str());
    table.Process(KSS_UI_Event_Stack(900, nullptr, nullptr, kNone));
    EXPECT_EQ(ReadAll(b + ".t,x"), "plain");

    // Type 26: Param 1 with a value numbers the name; without a comma nothing goes.
    table.m_EventMap[900] = Event(900, 26, 0, 0, 1, 0, (a + ",txt").c_str());
    table.Process(KSS_UI_Event_Stack(900, nullptr, nullptr, 4));
    EXPECT_FALSE(KS_FileSystem::Exists(a + "_4.txt"));
    EXPECT_TRUE(KS_FileSystem::Exists(a + ".txt"));
    table.m_EventMap[900] = Event(900, 26, 0, 0, 0, 0, (a + ".txt").c_str());
    table.Process(KSS_UI_Event_Stack(900, nullptr, nullptr, kNone));
    EXPECT_TRUE(KS_FileSystem::Exists(a + ".txt"));
    table.m_EventMap[900] = Event(900, 26, 0, 0, 1, 0, (a + ",txt").c_str());
    table.Process(KSS_UI_Event_Stack(900, nullptr, nullptr, kNone));
    EXPECT_FALSE(KS_FileSystem::Exists(a + ".txt"));
    EXPECT_EQ(GetFileAttributesW(ks::win32::ToWidePath(a + ".txt")), INVALID_FILE_ATTRIBUTES);
}

// Type 27 on the frames of a node found under the trigger's node: an existing file goes to
// Param2 as the trigger's text (value 0), a missing one to End.
TEST_F(EventValues, FileExistsRows)
{
    ks::test::TempFolder folder;
    const std::string there = folder.Write("there.png", "x");
    auto* tex = Node("h0")->m_Model->Get<ks::ui::KS_UI_Unit_Tex>();
    tex->m_Frames[0]->m_Name = there;
    tex->m_Frames[1]->m_Name = folder.File("gone.png");
    struct Case {
        const char* name;
        KSS_UI_Event event;
        const char* node;
        std::string queue;
    };
    const Case cases[] = {
        {"frame 0 is there", Event(900, 27, 81, 60, 0, 50), "holder", "50:root/-=0 '" + there + "'"},
        {"frame 1 is not", Event(900, 27, 81, 60, 1, 50), "holder", "60:root/-"},
        {"missing with End 0 queues nothing", Event(900, 27, 81, 0, 1, 50), "holder", ""},
        {"there with Param2 0 queues nothing", Event(900, 27, 81, 60, 0, 0), "holder", ""},
        {"Param past the frames", Event(900, 27, 81, 60, 2, 50), "holder", ""},
        {"negative Param", Event(900, 27, 81, 60, -1, 50), "holder", ""},
        {"not under the trigger's node", Event(900, 27, 81, 60, 0, 50), "pic", ""},
        {"without node", Event(900, 27, 81, 60, 0, 50), "", ""},
        {"without Texture unit", Event(900, 27, 82, 60, 0, 50), "holder", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table.Release();
        table.m_EventMap[900] = c.event;
        table.Process(KSS_UI_Event_Stack(900, root, Node(c.node), kNone));
        EXPECT_EQ(QueueText(table), c.queue);
    }

    // A frame added under the load directory holds the directory in front of its name: that
    // file is tested, and while the directory is in use the name goes on without it (type 8's
    // Add puts it in front again).
    tex->m_Frames[0]->m_Name = there;
    ks::ui::Set_Load_Dir(folder.Path().c_str());
    table.Release();
    table.m_EventMap[900] = Event(900, 27, 81, 60, 0, 50);
    table.Process(KSS_UI_Event_Stack(900, root, Node("holder"), kNone));
    ks::ui::Set_Load_Dir(nullptr);
    EXPECT_EQ(QueueText(table), "50:root/-=0 'there.png'");
}

// Type 27 feeding type 8: the child scene opened shows the file that was found.
TEST_F(EventValues, FileExistsOpensTheFileThroughTypeEight)
{
    ks::test::TempFolder folder;
    const std::string there = folder.Write("there.png", "x");
    // The child scene: one node whose frames load only when shown (no texture needed here).
    const std::string child = folder.Write("child.kss", R"({"x": {"Model Name": "x", "Show": 1,
        "Mesh": {"Size x": 10, "Size y": 10, "Grid x": 1, "Grid y": 1},
        "Texture": {"Type": 1, "Count": 0, "Option": 1, "Select": 0, "MAD File": ""}}})");
    Node("h0")->m_Model->Get<ks::ui::KS_UI_Unit_Tex>()->m_Frames[0]->m_Name = there;
    table.m_EventMap[900] = Event(900, 27, 81, 0, 0, 901);
    table.m_EventMap[901] = Event(901, 8, 9, 0, 0, 0, child.c_str());
    table.Push_Event(900, root, Node("holder"), kNone);
    EventLog([&] { table.Process_Queue(false); });
    KS_UIModelDraw* none = Node("none");
    ASSERT_EQ(none->m_Children.size(), 1u);
    auto* shown = none->m_Children[0]->m_Model->Get<ks::ui::KS_UI_Unit_Tex>();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->FrameCount(), 1);
    EXPECT_EQ(shown->m_Frames[0]->m_Name, there);
    EXPECT_EQ(QueueText(table), "");
}

namespace {

// A node with a 4 x 2 writable texture on the suite's GL view, under a root.
class EventWritableTexture : public kstest::RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        root = BuildTree(R"({"Name": "root", "ID": 1, "Child List": [{"Name": "w", "ID": 2},
            {"Name": "bare", "ID": 3}]})");
        ASSERT_NE(root, nullptr);
        wt = static_cast<ks::ui::KS_UI_Unit_WT*>(Named(root, "w")->m_Model->Add_Unit(ks::ui::UNIT_WT));
        wt->Set_Size_X(4);
        wt->Set_Size_Y(2);
        wt->Init();
        ASSERT_NE(wt->m_Texture, nullptr);
        bare = static_cast<ks::ui::KS_UI_Unit_WT*>(Named(root, "bare")->m_Model->Add_Unit(ks::ui::UNIT_WT));
        Paint();
    }
    void TearDown() override { ks::ui::Get_UIModelDrawManager()->Del(root); }

    void Paint()
    {
        const std::vector<uint8_t> pattern = kstest::Pattern(4, 2);
        ASSERT_EQ(wt->m_Texture->m_PixelsSize, pattern.size());
        std::copy(pattern.begin(), pattern.end(), wt->m_Texture->m_Pixels);
    }
    bool Blank() const
    {
        for (uint32_t i = 0; i < wt->m_Texture->m_PixelsSize; ++i)
            if (wt->m_Texture->m_Pixels[i] != 0)
                return false;
        return true;
    }
    void Run(const KSS_UI_Event& event, int64_t value)
    {
        table.m_EventMap[event.m_ID] = event;
        table.Process(KSS_UI_Event_Stack(event.m_ID, root, nullptr, value));
    }
    // The PNG at path decoded, or empty.
    static std::vector<uint8_t> Decoded(const std::string& path)
    {
        uint8_t* data = nullptr;
        uint32_t size = 0;
        if (!KS_FileSystem::ReadFile(data, size, path))
            return {};
        ks::img::KSLoadIMG* image = ks::img::KSLoadIMG::GetInstance();
        const bool decoded = image->LoadPng(data, size, false);
        ks::base::K_MemoryManager::GetInstance()->Free(data);
        if (!decoded || image->m_Width != 4 || image->m_Height != 2)
            return {};
        return std::vector<uint8_t>(image->m_Pixels, image->m_Pixels + 4 * 2 * 4);
    }

    KS_UIModelDraw* root = nullptr;
    ks::ui::KS_UI_Unit_WT* wt = nullptr;
    ks::ui::KS_UI_Unit_WT* bare = nullptr;
    KS_UIEvent table;
};

}  // namespace

// Type 5 clears a writable texture (state 0) and, with Param 1, asks for its upload.
TEST_F(EventWritableTexture, SetValueClearsAndRequests)
{
    struct Case {
        const char* name;
        int32_t param;
        int32_t stateBefore;
        int32_t state;
        int32_t bareState;
    };
    const Case cases[] = {
        {"Param 1 clears and requests", 1, 2, 1, 1},
        {"Param 0 clears", 0, 2, 0, 0},
        {"a requested upload stays requested", 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Paint();
        wt->m_State = c.stateBefore;
        bare->m_State = 0;
        Run(Event(900, 5, 2, 3, c.param), kNone);
        EXPECT_TRUE(Blank());
        EXPECT_EQ(wt->m_State, c.state);
        EXPECT_EQ(bare->m_State, c.bareState) << "a unit without texture";
    }
    // An upload requested by the event is what the unit's End carries out.
    Paint();
    Run(Event(900, 5, 2, 0, 1), kNone);
    wt->End();
    EXPECT_EQ(wt->m_State, 2);
}

// Type 13 writes the pixels as a PNG that decodes back to them.
TEST_F(EventWritableTexture, SaveWritesThePixels)
{
    const std::string stem = m_Folder.File("shot");
    const std::vector<uint8_t> pattern = kstest::Pattern(4, 2);
    Run(Event(900, 13, 2, 0, 1, 0, stem.c_str()), 3);
    EXPECT_EQ(Decoded(stem + "_3.png"), pattern);
    EXPECT_FALSE(KS_FileSystem::Exists(stem + ".png"));
    Run(Event(900, 13, 2, 0, 0, 0, stem.c_str()), 3);
    EXPECT_EQ(Decoded(stem + ".png"), pattern) << "Param 0: the plain name";
    Run(Event(900, 13, 2, 0, 1, 0, (stem + "x").c_str()), kNone);
    EXPECT_EQ(Decoded(stem + "x.png"), pattern) << "no value: the plain name";

    // A node without texture, and a buffer under width x height x 4 bytes, write nothing.
    Run(Event(900, 13, 3, 0, 0, 0, (stem + "bare").c_str()), kNone);
    EXPECT_FALSE(KS_FileSystem::Exists(stem + "bare.png"));
    wt->m_Texture->m_Width = 8;
    Run(Event(900, 13, 2, 0, 0, 0, (stem + "short").c_str()), kNone);
    wt->m_Texture->m_Width = 4;
    EXPECT_FALSE(KS_FileSystem::Exists(stem + "short.png"));
}
