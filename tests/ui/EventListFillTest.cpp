// Type 30: a List Board filled from numbered data files: the items placed in rows or columns,
// indexed by key and numbered, the last item of the fourth part, the fill events, failing item
// scenes and refills (also over the items the scene build made).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "EventFixture.h"
#include "SceneText.h"
#include "file/KS_FileSystem.h"
#include "support/TempFolder.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/UICurrent.h"

using namespace evtest;
using ks::ui::KS_UI_Unit_ListBoard;
using ks::ui::KSS_UI_Event_Stack;
using scenetest::NodeShape;

namespace {

// root (1, scene root): list (2, List Board 80 x 40, three to a line) holding "keep".
const char kTree[] = R"({"Name": "root", "ID": 1, "Scene Root": true, "Child List": [
    {"Name": "list", "ID": 2, "List Board": {"List Type": 0, "Item W": 80, "Item H": 40, "Line Count": 3},
     "Child List": [{"Name": "keep"}]}]})";

class ListFill : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = BuildTree(kTree);
        ASSERT_NE(root, nullptr);
        ks::ui::Get_SubEvent_UIEvent(&table);
        item = folder.Write("item.kss", scenetest::Scene(NodeShape{"item", 80, 40, 1, "", {NodeShape{"label"}}}));
        more = folder.Write("more.kss", scenetest::Scene(NodeShape{"more"}));
        Data(5);
    }
    void TearDown() override
    {
        ks::ui::Get_SubEvent_UIEvent(nullptr);
        ks::ui::Get_UIModelDrawManager()->Del(root);
    }

    // Data files list_0.json .. list_<n-1>.json, and none after them.
    void Data(int n)
    {
        for (int i = 0; i < 10; ++i) {
            const std::string name = "list_" + std::to_string(i) + ".json";
            if (i < n)
                folder.Write(name, "{}");
            else
                ks::file::KS_FileSystem::Delete(folder.File(name));
        }
    }
    // Fills the list with End 70, Param 71, Param2 72; the queue it leaves.
    std::string Fill(const std::string& text)
    {
        table.Release();
        table.m_EventMap[900] = Event(900, 30, 2, 70, 71, 72, text.c_str());
        EventLog([&] { table.Process(KSS_UI_Event_Stack(900, root, nullptr, KSS_UI_Event_Stack::kNoValue)); });
        return QueueText(table);
    }
    // A folder under that name: it exists, but no scene loads from it.
    std::string Folder(const std::string& name) const
    {
        ks::file::KS_FileSystem::MakeDirectory(folder.File(name));
        return folder.File(name);
    }
    std::string Text(const std::string& fourth = "") const
    {
        return folder.File("list") + ",json," + item + (fourth.empty() ? "" : "," + fourth);
    }
    KS_UIModelDraw* List() { return Named(root, "list"); }
    KS_UI_Unit_ListBoard* Board() { return List()->m_Model->Get<KS_UI_Unit_ListBoard>(); }
    // Each child: "name@x,y#value", joined by spaces.
    std::string Children()
    {
        std::string text;
        for (KS_UIModelDraw* child : List()->m_Children) {
            const float none[3] = {-99, -99, -99};
            const float* pos = child->m_Model ? child->m_Model->m_Pos : none;
            char entry[96];
            std::snprintf(entry, sizeof(entry), "%s@%g,%g#%d", child->m_Name.c_str(), pos[0], pos[1],
                          child->m_Value1);
            text += (text.empty() ? "" : " ") + std::string(entry);
        }
        return text;
    }
    // The index: "key=value of the node", joined by spaces.
    std::string Index()
    {
        std::string text;
        for (const auto& entry : Board()->m_Index)
            text += (text.empty() ? "" : " ") + std::to_string(entry.first) + "=" +
                    std::to_string(entry.second ? entry.second->m_Value1 : -99);
        return text;
    }

    ks::test::TempFolder folder;
    std::string item, more;
    KS_UIModelDraw* root = nullptr;
    KS_UIEvent table;
};

}  // namespace

// Five items, three to a row, centred on the list: x -80, 0, 80, -80, 0 on rows 0, 0, 0, 1, 1;
// the extents are 80 and 40 times 5 / 3 + 1 rows.
TEST_F(ListFill, RowsAndColumns)
{
    struct Case {
        const char* name;
        int32_t listType;
        uint16_t lineCount;
        std::string fourth;
        const char* children;
        const char* index;
        const char* extents;
        int32_t count;
    };
    const Case cases[] = {
        {"rows", 0, 3, "",
         "keep@0,0#-1 item@-80,0#0 item@0,0#1 item@80,0#2 item@-80,40#3 item@0,40#4",
         "0=0 1=1 2=2 65536=3 65537=4", "71:root/list=160, 72:root/list=80", 5},
        {"columns", 1, 3, "",
         "keep@0,0#-1 item@0,-40#0 item@0,0#1 item@0,40#2 item@80,-40#3 item@80,0#4",
         "0=0 1=3 65536=1 65537=4 131072=2", "71:root/list=160, 72:root/list=80", 5},
        {"rows with a fourth part", 0, 3, "more",
         "keep@0,0#-1 item@-80,0#0 item@0,0#1 item@80,0#2 item@-80,40#3 item@0,40#4 more@80,40#5",
         "0=0 1=1 2=2 65536=3 65537=4 65538=5", "71:root/list=240, 72:root/list=120", 6},
        {"Line Count 0 is one to a line", 0, 0, "",
         "keep@0,0#-1 item@0,0#0 item@0,40#1 item@0,80#2 item@0,120#3 item@0,160#4",
         "0=0 65536=1 131072=2 196608=3 262144=4", "71:root/list=480, 72:root/list=240", 5},
        {"a fourth part that is no file", 0, 3, "none",
         "keep@0,0#-1 item@-80,0#0 item@0,0#1 item@80,0#2 item@-80,40#3 item@0,40#4",
         "0=0 1=1 2=2 65536=3 65537=4", "71:root/list=160, 72:root/list=80", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Board()->m_ListType = c.listType;
        Board()->m_LineCount = c.lineCount;
        const std::string fourth = c.fourth.empty() ? "" : c.fourth == "more" ? more : folder.File("none.kss");
        const std::string queue = Fill(Text(fourth));
        EXPECT_EQ(Children(), c.children);
        EXPECT_EQ(Index(), c.index);
        EXPECT_EQ(Board()->m_Count, c.count);
        // End goes to each numbered item (not "keep", not the fourth part's item), with its number.
        EXPECT_EQ(queue, std::string("70:item/-=0, 70:item/-=1, 70:item/-=2, 70:item/-=3, 70:item/-=4, ") + c.extents);
        for (KS_UIModelDraw* child : List()->m_Children) {
            EXPECT_EQ(child->m_Parent, List());
            EXPECT_FALSE(child->m_IsSceneRoot);
            if (child->m_Name == "item") {
                EXPECT_EQ(NameOf(child->Get_StartChild()), "label") << "copied with its children";
            }
        }
    }
}

TEST_F(ListFill, NothingToFill)
{
    struct Case {
        const char* name;
        std::string text;
        int files;
        const char* queue;
        const char* children;
    };
    const Case cases[] = {
        {"no data file: one empty row", Text(), 0, "71:root/list=80, 72:root/list=40", "keep@0,0#-1"},
        {"an item scene that does not load ends the fill", folder.File("list") + ",json," + folder.File("x.kss"), 5,
         "", "keep@0,0#-1"},
        {"a fourth part that does not load ends the fill", Text(Folder("bad.kss")), 2, "",
         "keep@0,0#-1 item@-80,0#0 item@0,0#1"},
        {"one comma", folder.File("list") + ",json", 5, "", "keep@0,0#-1"},
        {"no List Board", "", 5, "", "keep@0,0#-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Data(c.files);
        if (c.text.empty()) {
            table.Release();
            table.m_EventMap[900] = Event(900, 30, 1, 70, 71, 72, Text().c_str());
            table.Process(KSS_UI_Event_Stack(900, root, nullptr, KSS_UI_Event_Stack::kNoValue));
            EXPECT_EQ(QueueText(table), c.queue);
        } else {
            EXPECT_EQ(Fill(c.text), c.queue);
        }
        EXPECT_EQ(Children(), c.children);
    }
}

// A refill gives back the items of the fill before and keeps the other children.
TEST_F(ListFill, RefillReplacesTheItems)
{
    Fill(Text(more));
    const std::vector<KS_UIModelDraw*> first(List()->m_Children.begin() + 1, List()->m_Children.end());
    ASSERT_EQ(first.size(), 6u);
    Data(4);
    const std::string queue = Fill(Text());
    EXPECT_EQ(Children(), "keep@0,0#-1 item@-80,0#0 item@0,0#1 item@80,0#2 item@-80,40#3");
    EXPECT_EQ(Index(), "0=0 1=1 2=2 65536=3");
    EXPECT_EQ(Board()->m_Count, 4);
    EXPECT_EQ(queue, "70:item/-=0, 70:item/-=1, 70:item/-=2, 70:item/-=3, 71:root/list=160, 72:root/list=80");
    // The queued items are this fill's.
    for (const KSS_UI_Event_Stack& trigger : table.Copy_Queue())
        if (trigger.m_EventID == 70) {
            EXPECT_EQ(trigger.m_Root->m_Parent, List());
        }
    // A node the index holds that is no child of the list is forgotten, not given back.
    Board()->Set_Draw(998, root);
    Fill(Text());
    EXPECT_EQ(Board()->Get_Draw(998), nullptr);
    EXPECT_NE(root->m_Model, nullptr);
    EXPECT_EQ(Children(), "keep@0,0#-1 item@-80,0#0 item@0,0#1 item@80,0#2 item@-80,40#3");
}

// Items that the scene build placed ("Count" in the board's block) are the index's too.
// An item brought to the front (event type 6) stays in the index, so that a refill gives it
// back with the others.
TEST_F(ListFill, ItemBroughtToTheFrontStaysIndexed)
{
    Fill(Text());
    KS_UIModelDraw* second = List()->m_Children[2];
    table.m_EventMap[901] = Event(901, 6);
    table.Process(KSS_UI_Event_Stack(901, root, second, KSS_UI_Event_Stack::kNoValue));
    ASSERT_EQ(List()->m_Children.back(), second);
    EXPECT_EQ(Index(), "0=0 1=1 2=2 65536=3 65537=4");
    Data(2);
    Fill(Text());
    EXPECT_EQ(Children(), "keep@0,0#-1 item@-80,0#0 item@0,0#1");
}

TEST_F(ListFill, RefillGivesBackTheBuiltItems)
{
    const std::string board = "\"UI Event\": {\"Type\": 11, \"Count\": 1, \"Event ID\": 2, \"Call ID\": 0, "
                              "\"Call End ID\": 0, \"Call Type\": 0}, \"List Board\": {\"Type\": 13, \"Count\": 2, "
                              "\"Item Name\": \"" + item + "\", \"List Type\": 0, \"Item W\": 80, \"Item H\": 40, "
                              "\"Line Count\": 3}, ";
    NodeShape scene{"scene", 100, 100, 1, "", {NodeShape{"list", 100, 100, 1, board, {NodeShape{"keep"}}}}};
    KS_UIModelDraw* loaded = ks::ui::Get_UIModelDrawManager()->New();
    ASSERT_TRUE(loaded->Load_File(folder.Write("board.kss", scenetest::Scene(scene)).c_str()));
    KS_UIModelDraw* list = Named(loaded, "list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->m_Children.size(), 3u) << "keep and two built items";
    table.m_EventMap[900] = Event(900, 30, 2, 0, 0, 0, Text().c_str());
    table.Process(KSS_UI_Event_Stack(900, loaded, nullptr, KSS_UI_Event_Stack::kNoValue));
    std::string names;
    for (KS_UIModelDraw* child : list->m_Children)
        names += child->m_Name + " ";
    EXPECT_EQ(names, "keep item item item item item ");
    EXPECT_EQ(list->m_Model->Get<KS_UI_Unit_ListBoard>()->m_Index.size(), 5u);
    ks::ui::Get_UIModelDrawManager()->Del(loaded);
}
