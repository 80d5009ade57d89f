// The scene tree's child lists, finders and small node operations on trees built from JSON
// descriptions: the moves' results table, the release rulings and the subtree walks.
#include "ui/KS_UIModelDraw.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EventFixture.h"
#include "ui/KS_UIColor.h"
#include "ui/KS_UIMesh.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UIModelManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/UICurrent.h"
#include "ui/UnitRegistry.h"

using namespace ks::ui;
using evtest::BuildTree;
using evtest::Named;
using evtest::NameOf;

namespace {

std::string Order(const KS_UIModelDraw* node)
{
    std::string text;
    for (const KS_UIModelDraw* child : node->m_Children)
        text += (text.empty() ? "" : ",") + NameOf(child);
    return text;
}

class SceneTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = BuildTree(R"({"Name": "root", "ID": 1, "Child List": [
            {"Name": "p", "ID": 2, "Child List": [{"Name": "a", "ID": 3}, {"Name": "b", "ID": 4},
                                                 {"Name": "c", "ID": 5, "Child List": [{"Name": "c1", "ID": 6}]}]},
            {"Name": "one", "ID": 7, "Child List": [{"Name": "only", "ID": 8}]},
            {"Name": "q", "ID": 9, "Child List": [{"Name": "s", "ID": 10}]}]})");
    }
    void TearDown() override { Get_UIModelDrawManager()->Del(root); }
    KS_UIModelDraw* N(const char* name) { return name ? Named(root, name) : nullptr; }

    KS_UIModelDraw* root = nullptr;
};

}  // namespace

// Every move on the fixture's lists: result, order, the moved node's parent, the count.
TEST_F(SceneTree, ChildListMoves)
{
    enum Op { UP, DOWN, FIRST, LAST };
    struct Row {
        const char* what;
        Op op;
        const char* list;
        const char* node;
        bool result;
        const char* order;
        const char* parent;  // of the node afterwards
    };
    const Row rows[] = {
        {"up of the middle", UP, "p", "b", true, "b,a,c", "p"},
        {"up of the first", UP, "p", "a", true, "a,b,c", "p"},
        {"up of a stranger", UP, "p", "s", false, "a,b,c", "q"},
        {"up of null", UP, "p", nullptr, false, "a,b,c", "-"},
        {"up with one child", UP, "one", "only", true, "only", "one"},
        {"up of a stranger with one child", UP, "one", "s", true, "only", "q"},
        {"down of the middle", DOWN, "p", "b", true, "a,c,b", "p"},
        {"down of the last", DOWN, "p", "c", true, "a,b,c", "p"},
        {"down of the first", DOWN, "p", "a", true, "b,a,c", "p"},
        {"down of a stranger", DOWN, "p", "s", false, "a,b,c", "q"},
        {"down of null", DOWN, "p", nullptr, false, "a,b,c", "-"},
        {"down with one child", DOWN, "one", "only", true, "only", "one"},
        {"first of the last", FIRST, "p", "c", true, "c,a,b", "p"},
        {"first of the first", FIRST, "p", "a", true, "a,b,c", "p"},
        {"first of a stranger", FIRST, "p", "s", false, "a,b,c", "q"},
        {"first of null", FIRST, "p", nullptr, false, "a,b,c", "-"},
        {"last of the first", LAST, "p", "a", true, "b,c,a", "p"},
        {"last of the last", LAST, "p", "c", true, "a,b,c", "p"},
        {"last of a stranger takes it", LAST, "p", "s", true, "a,b,c,s", "p"},
        {"last of null", LAST, "p", nullptr, false, "a,b,c", "-"},
        {"last of the list's own parent", LAST, "p", "root", false, "a,b,c", "-"},
        {"last of itself", LAST, "p", "p", false, "a,b,c", "root"},
        {"last of a grandchild", LAST, "p", "c1", true, "a,b,c,c1", "p"},
    };
    for (const Row& row : rows) {
        TearDown();
        SetUp();
        KS_UIModelDraw* list = N(row.list);
        KS_UIModelDraw* node = N(row.node);
        bool result = false;
        switch (row.op) {
        case UP: result = list->Up_Child(node); break;
        case DOWN: result = list->Down_Child(node); break;
        case FIRST: result = list->First_Child(node); break;
        case LAST: result = list->Last_Child(node); break;
        }
        EXPECT_EQ(result, row.result) << row.what;
        EXPECT_EQ(Order(list), row.order) << row.what;
        EXPECT_EQ(list->Get_Child_Count(), list->m_Children.size()) << row.what;
        if (node) {
            EXPECT_EQ(NameOf(node->m_Parent), row.parent) << row.what;
        }
        // A node is in at most one list: the stranger left q when p took it.
        EXPECT_EQ(N("q")->Get_Child_Count(), N("q")->m_Children.size()) << row.what;
    }
}

TEST_F(SceneTree, RemoveChildClearsOnlyItsOwnParentLink)
{
    KS_UIModelDraw* p = N("p");
    KS_UIModelDraw* a = N("a");
    p->Remove_Child(a);
    EXPECT_EQ(Order(p), "b,c");
    EXPECT_EQ(p->Get_Child_Count(), 2u);
    EXPECT_EQ(a->m_Parent, nullptr);
    // A node listed here whose parent points elsewhere keeps that link.
    KS_UIModelDraw* s = N("s");
    p->m_Children.push_back(s);
    p->Remove_Child(s);
    EXPECT_EQ(NameOf(s->m_Parent), "q");
    p->Remove_Child(nullptr);
    p->Remove_Child(N("only"));
    EXPECT_EQ(Order(p), "b,c");
    Get_UIModelDrawManager()->Del(a);

    KS_UIModelDraw* b = N("b");
    b->Remove_Parent();
    EXPECT_EQ(Order(p), "c");
    EXPECT_EQ(b->m_Parent, nullptr);
    Get_UIModelDrawManager()->Del(b);

    EXPECT_EQ(NameOf(p->Get_StartChild()), "c");
    p->m_ChildCount = 7;
    EXPECT_EQ(NameOf(p->Get_EndChild()), "c");
    EXPECT_EQ(p->Get_Child_Count(), 1u);
    EXPECT_EQ(N("only")->Get_StartChild(), nullptr);
    EXPECT_EQ(N("only")->Get_EndChild(), nullptr);
}

TEST_F(SceneTree, UpdateNodeChildMirrorsTheOrder)
{
    KS_UIModelDraw* p = N("p");
    EXPECT_FALSE(p->Update_Node_Child());
    auto* items = static_cast<KS_UI_Unit_Node*>(p->m_Model->Add_Unit(UNIT_NODE));
    items->Add_Item(N("c"));
    items->Add_Item(N("a"));
    p->First_Child(N("c"));
    EXPECT_TRUE(p->Update_Node_Child());
    // Two items: the first two children, in their order now.
    ASSERT_EQ(items->m_Items.size(), 2u);
    EXPECT_EQ(NameOf(items->m_Items[0]), "c");
    EXPECT_EQ(NameOf(items->m_Items[1]), "a");
}

// Mirroring the children can list a node twice (items past the child count stay as they were);
// a node going back to the pool leaves every place in the list, and the unit's records with it.
TEST_F(SceneTree, AnItemListedTwiceLeavesWhole)
{
    KS_UIModelDraw* q = N("q");
    auto* items = static_cast<KS_UI_Unit_Node*>(q->m_Model->Add_Unit(UNIT_NODE));
    for (const char* name : {"only", "c1", "s"})
        items->Add_Item(N(name));
    ASSERT_TRUE(q->Update_Node_Child());
    EXPECT_EQ(NameOf(items->m_Items[0]), "s");
    EXPECT_EQ(NameOf(items->m_Items[1]), "c1");
    EXPECT_EQ(NameOf(items->m_Items[2]), "s");
    EXPECT_FALSE(items->HasItem(N("only")));
    Get_UIModelDrawManager()->Del(N("s"));
    ASSERT_EQ(items->m_Items.size(), 1u);
    EXPECT_EQ(NameOf(items->m_Items[0]), "c1");
    EXPECT_EQ(items->m_ItemCount, 1);
    EXPECT_EQ(items->Add_Item(N("only")), 2);
}

// The fixture of the finders: a sub-scene held by a KSS unit, a child rooting a scene file and a
// model-less node, each with ids that also exist outside them.
TEST_F(SceneTree, Finders)
{
    KS_UIModelDraw* tree = BuildTree(R"({"Name": "top", "ID": 1, "Child List": [
        {"Name": "host", "ID": 2, "Child List": [{"Name": "sub", "ID": 3, "Child List": [{"Name": "deep", "ID": 30}]}]},
        {"Name": "scene", "ID": 4, "Scene Root": true, "Child List": [{"Name": "inner", "ID": 40}]},
        {"Name": "empty", "ID": 5, "Child List": [{"Name": "under", "ID": 50}]},
        {"Name": "same", "ID": 6}, {"Name": "same", "ID": 7}]})");
    KS_UIModelDraw* host = Named(tree, "host");
    auto* kss = static_cast<KS_UI_Unit_KSS*>(host->m_Model->Add_Unit(UNIT_KSS));
    kss->Insert("sub.kss");
    kss->Set_Loaded("sub.kss", Named(tree, "sub"));
    KS_UIModelDraw* empty = Named(tree, "empty");
    Get_UIModelManager()->Release(empty->m_Model);
    empty->m_Model = nullptr;

    struct Row {
        uint32_t id;
        bool skipSceneRoots;
        const char* found;
    };
    const Row rows[] = {
        {0, false, "-"}, {1, false, "top"}, {3, false, "-"}, {30, false, "-"}, {40, false, "inner"},
        {40, true, "-"}, {4, true, "-"}, {50, false, "-"}, {7, false, "same"}, {99, false, "-"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(NameOf(tree->FindByEvent(row.id, row.skipSceneRoots)), row.found) << row.id;
    // Below the sub-scene itself its own nodes are found.
    EXPECT_EQ(NameOf(Named(tree, "sub")->FindByEvent(30, false)), "deep");
    EXPECT_EQ(tree->FindByEvent(7, false)->Get_EventID(), 7u);

    EXPECT_EQ(tree->FindByName("deep"), Named(tree, "deep"));
    EXPECT_EQ(tree->FindByName("under"), Named(tree, "under"));
    EXPECT_EQ(tree->FindByName("dee"), nullptr);
    EXPECT_EQ(tree->FindByName(nullptr), nullptr);
    EXPECT_EQ(NameOf(tree->FindByName("same")), "same");
    EXPECT_EQ(tree->FindByName("same")->Get_EventID(), 6u);

    EXPECT_EQ(tree->FindByDraw(Named(tree, "under")), Named(tree, "under"));
    EXPECT_EQ(host->FindByDraw(Named(tree, "inner")), nullptr);
    EXPECT_EQ(host->FindByDraw(nullptr), nullptr);
    EXPECT_TRUE(host->Is_SubScene(Named(tree, "sub")));
    EXPECT_FALSE(host->Is_SubScene(Named(tree, "deep")));

    // Set_Show finds below the sub-scene's host only what FindByEvent finds.
    EXPECT_FALSE(tree->Set_Show(30, false));
    EXPECT_FALSE(tree->Set_Show(5, true));  // no model
    EXPECT_TRUE(tree->Set_Show(40, false));
    EXPECT_EQ(Named(tree, "inner")->m_Model->GetShow(), 2);
    Get_UIModelDrawManager()->Del(tree);
}

TEST_F(SceneTree, FindParentRenderTarget)
{
    KS_UIModelDraw* c1 = N("c1");
    EXPECT_EQ(c1->Find_Parent_RT(), nullptr);
    N("p")->m_DrawKind = KS_UIModelDraw::kRenderTargetNode;
    N("root")->m_DrawKind = KS_UIModelDraw::kRenderTargetNode;
    N("p")->m_Model->SetShow(1);
    N("root")->m_Model->SetShow(1);
    N("c")->m_DrawKind = KS_UIModelDraw::kRenderTargetNode;
    N("c")->m_Model->SetShow(0);
    // c is not shown, so p is the nearest.
    EXPECT_EQ(c1->Find_Parent_RT(), N("p"));
    N("p")->m_Model->SetShow(2);
    EXPECT_EQ(c1->Find_Parent_RT(), N("root"));
    for (const char* name : {"p", "root", "c"})
        N(name)->m_DrawKind = 0;
}

TEST_F(SceneTree, SetShow)
{
    struct Row {
        int32_t before;
        bool show;
        int32_t after;
    };
    const Row rows[] = {{0, false, 2}, {1, false, 2}, {2, false, 2}, {5, false, 5}, {5, true, 1}, {0, true, 1}};
    for (const Row& row : rows) {
        N("a")->m_Model->SetShow(row.before);
        EXPECT_TRUE(root->Set_Show(3, row.show));
        EXPECT_EQ(N("a")->m_Model->GetShow(), row.after) << row.before << " " << row.show;
        N("a")->m_Model->SetShow(row.before);
        EXPECT_TRUE(N("a")->Set_Show(0, row.show));
        EXPECT_EQ(N("a")->m_Model->GetShow(), row.after) << row.before << " " << row.show;
    }
    EXPECT_FALSE(root->Set_Show(99, true));
}

TEST_F(SceneTree, CheckBoxesMoveUnitsAndTouchState)
{
    KS_UIModelDraw* p = N("p");
    for (const char* name : {"a", "b", "c"}) {
        auto* button = static_cast<KS_UI_Unit_Button*>(N(name)->m_Model->Add_Unit(UNIT_BUTTON));
        button->m_CheckBox = std::string(name) != "b";
        button->m_Selected = true;
    }
    auto checked = [&] {
        std::string text;
        for (const char* name : {"a", "b", "c"})
            text += N(name)->m_Model->Get<KS_UI_Unit_Button>()->m_Selected ? "1" : "0";
        return text;
    };
    p->Child_AllCheck(false);
    EXPECT_EQ(checked(), "010");  // b is no check box
    p->Child_AllCheck(true);
    N("a")->Set_CheckBox(false);
    N("b")->Set_CheckBox(false);
    EXPECT_EQ(checked(), "011");
    p->Child_CheckBox(N("c"), false);
    EXPECT_EQ(checked(), "110");
    p->Child_CheckBox(N("c"), true);
    EXPECT_EQ(checked(), "011");

    // Touch reset: plain buttons lose the pressed state and the node its gestures; check boxes
    // keep theirs; event units forget the pointer.
    N("b")->m_GestureFlags = KS_UIModelDraw::kPressed | KS_UIModelDraw::kDragged;
    N("c")->m_GestureFlags = KS_UIModelDraw::kPressed;
    N("c1")->m_Model->Get<KS_UI_Unit_Event>()->m_UsedID = 77;
    p->Reset_Touch_State();
    EXPECT_EQ(checked(), "001");
    EXPECT_EQ(N("b")->m_GestureFlags, 0);
    EXPECT_EQ(N("c")->m_GestureFlags, KS_UIModelDraw::kPressed);
    EXPECT_EQ(N("c1")->m_Model->Get<KS_UI_Unit_Event>()->m_UsedID, 0);

    for (const char* name : {"p", "a", "c1"})
        static_cast<KS_UI_Unit_Move*>(N(name)->m_Model->Add_Unit(UNIT_MOVE))->m_Used = true;
    p->Child_Move_Use(0);
    EXPECT_TRUE(N("p")->m_Model->Get<KS_UI_Unit_Move>()->m_Used);
    EXPECT_FALSE(N("a")->m_Model->Get<KS_UI_Unit_Move>()->m_Used);
    EXPECT_FALSE(N("c1")->m_Model->Get<KS_UI_Unit_Move>()->m_Used);
}

TEST_F(SceneTree, SoundsColoursSizesAndViewports)
{
    KS_UIModelDraw* a = N("a");
    EXPECT_FALSE(a->Play_Sound(1));
    auto* sound = static_cast<KS_UI_Unit_Sound*>(a->m_Model->Add_Unit(UNIT_SOUND));
    sound->m_Entries[1] = "click";
    static std::string played;
    played.clear();
    EXPECT_TRUE(a->Play_Sound(1));  // no callback: nothing plays, still true
    KS_UIModelDraw::Set_Sound_Callback([](const char* name) { played = name; });
    EXPECT_FALSE(a->Play_Sound(2));
    EXPECT_TRUE(a->Play_Sound(1));
    KS_UIModelDraw::Set_Sound_Callback(nullptr);
    EXPECT_EQ(played, "click");

    auto* color = static_cast<KS_UI_Unit_Color*>(a->m_Model->Add_Unit(UNIT_COLOR));
    color->Set_Color(0.5f, 0.5f, 0.5f, 0.5f);
    a->Set_ColorID(987654);  // not in the table: only the id
    EXPECT_EQ(color->m_ID, 987654);
    EXPECT_FLOAT_EQ(color->m_R, 0.5f);

    KS_UIMesh* mesh = a->m_Model->GetMesh();
    a->Set_Mesh_Size_X(30.0f);
    a->Set_Mesh_Size_Y(20.0f);
    EXPECT_FLOAT_EQ(mesh->m_Size[0], 30.0f);
    EXPECT_FLOAT_EQ(mesh->m_Size[1], 20.0f);
    EXPECT_FLOAT_EQ(mesh->m_Size[2], 1.0f);
    N("b")->m_Model->SetMesh(nullptr);

    for (const char* name : {"p", "c1"})
        N(name)->m_Model->Add_Unit(UNIT_VIEWPORT);
    root->Set_Viewport_Scale(2.0f, 3.0f);
    for (const char* name : {"p", "c1"}) {
        EXPECT_FLOAT_EQ(N(name)->m_Model->Get<KS_UI_Unit_Viewport>()->m_ScaleX, 2.0f);
        EXPECT_FLOAT_EQ(N(name)->m_Model->Get<KS_UI_Unit_Viewport>()->m_ScaleY, 3.0f);
    }
    EXPECT_FALSE(a->Is_Rect9());
    a->m_Model->GetMesh()->SetRect9(true);
    EXPECT_TRUE(a->Is_Rect9());
}

// A render-target node joins the list current at its Create once, its mesh V flipped once, and
// leaves that same list on release with the V flipped back, whatever list is current then.
TEST_F(SceneTree, RenderTargetNodesJoinAndLeaveTheirList)
{
    KS_UIRTList contextList;
    Set_Current_RTList(&contextList);
    KS_UIModelDraw* node = Get_UIModelDrawManager()->New();
    KS_UIModel* model = Get_UIModelManager()->New("rt");
    model->Add_Unit(UNIT_RENDERTARGET);
    const float v0 = model->GetMesh()->m_UV[1];
    ASSERT_TRUE(node->Create(model));
    ASSERT_TRUE(node->Create(model));  // twice: listed once, flipped once
    EXPECT_TRUE(node->Is_RT());
    ASSERT_EQ(contextList.size(), 1u);
    EXPECT_NE(model->GetMesh()->m_UV[1], v0);
    Set_Current_RTList(nullptr);
    EXPECT_TRUE(Get_Default_RTList()->empty());

    // A second holder keeps the model (and its mesh) past the node's release.
    ASSERT_EQ(Get_UIModelManager()->AddReference(model->m_ID), model);
    node->Release();
    EXPECT_TRUE(contextList.empty());
    EXPECT_FALSE(node->Is_RT());
    EXPECT_FLOAT_EQ(model->GetMesh()->m_UV[1], v0);
    Get_UIModelManager()->Release(model);
    Get_UIModelDrawManager()->Del(node);
}

// The units that record nodes forget a node that leaves their node or goes back to the pool.
TEST_F(SceneTree, RecordingUnitsForgetNodes)
{
    KS_UIModelDraw* p = N("p");
    auto* kss = static_cast<KS_UI_Unit_KSS*>(p->m_Model->Add_Unit(UNIT_KSS));
    auto* board = static_cast<KS_UI_Unit_ListBoard*>(p->m_Model->Add_Unit(UNIT_LISTBOARD));
    auto* items = static_cast<KS_UI_Unit_Node*>(p->m_Model->Add_Unit(UNIT_NODE));
    kss->Insert("x");
    kss->Set_Draw(0, N("a"));
    board->Set_Draw(65536, N("a"));
    board->Set_Draw(1, N("s"));  // not a child
    items->Add_Item(N("a"));
    items->Add_Item(N("s"));
    N("only")->Add_Child(N("a"));  // a leaves p
    EXPECT_EQ(kss->Get_Draw(0), nullptr);
    EXPECT_EQ(board->Get_Draw(65536), nullptr);
    ASSERT_EQ(items->m_Items.size(), 1u);
    EXPECT_EQ(items->m_ItemCount, 1);
    KS_UIModelDraw* s = N("s");
    s->Remove_Parent();
    EXPECT_EQ(board->Get_Draw(1), s);  // it left q, not p
    Get_UIModelDrawManager()->Del(s);  // back to the pool
    EXPECT_EQ(board->Get_Draw(1), nullptr);
    EXPECT_TRUE(items->m_Items.empty());
    EXPECT_EQ(items->m_ItemCount, 0);
}

// Releasing a tree asks only the units that hold its nodes to forget them, not every live unit of
// the kinds that record nodes: a release costs about the nodes released, however many units live.
TEST(RecordingUnits, ReleaseAsksOnlyTheHolders)
{
    constexpr int kNodes = 300;
    KS_UIModelDraw* top = Get_UIModelDrawManager()->New();
    ASSERT_TRUE(top->Create(Get_UIModelManager()->New("top")));
    std::vector<KS_UIModelDraw*> nodes;
    for (int i = 0; i < kNodes; ++i) {
        KS_UIModelDraw* node = Get_UIModelDrawManager()->New();
        ASSERT_TRUE(node->Create(Get_UIModelManager()->New(("n" + std::to_string(i)).c_str())));
        top->Add_Child(node);
        nodes.push_back(node);
    }
    // Every node has a unit of each recording kind. From the second on they hold the node before,
    // which goes back to the pool first: each such node has one live holder of each kind. The
    // List Boards also hold the node after, which goes when they have gone already.
    for (int i = 0; i < kNodes; ++i) {
        KS_UIModel* model = nodes[i]->m_Model;
        auto* kss = static_cast<KS_UI_Unit_KSS*>(model->Add_Unit(UNIT_KSS));
        auto* board = static_cast<KS_UI_Unit_ListBoard*>(model->Add_Unit(UNIT_LISTBOARD));
        auto* items = static_cast<KS_UI_Unit_Node*>(model->Add_Unit(UNIT_NODE));
        if (i + 1 < kNodes)
            board->Set_Draw(3, nodes[i + 1]);
        if (i == 0)
            continue;
        kss->Insert("before.kss");
        kss->Set_Draw(0, nodes[i - 1]);
        board->Set_Draw(1, nodes[i - 1]);
        board->Set_Draw(2, nodes[i - 1]);
        items->Add_Item(nodes[i - 1]);
    }
    const uint64_t kssBefore = UnitRegistry<KS_UI_Unit_KSS>::Get().Asked();
    const uint64_t boardBefore = UnitRegistry<KS_UI_Unit_ListBoard>::Get().Asked();
    const uint64_t itemsBefore = UnitRegistry<KS_UI_Unit_Node>::Get().Asked();
    Get_UIModelDrawManager()->Del(top);
    EXPECT_EQ(UnitRegistry<KS_UI_Unit_KSS>::Get().Asked() - kssBefore, kNodes - 1u);
    EXPECT_EQ(UnitRegistry<KS_UI_Unit_ListBoard>::Get().Asked() - boardBefore, kNodes - 1u);
    EXPECT_EQ(UnitRegistry<KS_UI_Unit_Node>::Get().Asked() - itemsBefore, kNodes - 1u);
}

// Update_String resolves every String unit of the subtree again; Update_UIString drives it.
TEST_F(SceneTree, UpdateStringReachesTheSubtree)
{
    for (const char* name : {"a", "c1", "s"}) {
        auto* text = static_cast<KS_UI_Unit_String*>(N(name)->m_Model->Add_Unit(UNIT_STRING));
        text->Set_strText(name);
    }
    N("p")->Update_String();
    EXPECT_EQ(N("a")->m_Model->Get<KS_UI_Unit_String>()->Get_renderText(), "a");
    EXPECT_EQ(N("c1")->m_Model->Get<KS_UI_Unit_String>()->Get_renderText(), "c1");
    EXPECT_EQ(N("s")->m_Model->Get<KS_UI_Unit_String>()->Get_renderText(), "");
}
