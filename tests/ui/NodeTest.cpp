// Scene nodes, the node pool with its registry, and the Model_* node functions on a small tree
// with a scene-root child and a sub-scene held by a KSS unit.
#include "ui/KS_UIModelDraw.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/KS_UIMesh.h"
#include "ui/KS_UIMeshDraw.h"
#include "ui/KS_UIMeshDrawManager.h"
#include "ui/KS_UIMeshManager.h"
#include "ui/KS_UIMainManager.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UIModelManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/ModelFunctions.h"

using namespace ks::ui;

namespace {

// A node on a fresh model named `name`, with a UI Event unit of `id` unless it is 0.
KS_UIModelDraw* MakeNode(const char* name, int32_t id)
{
    // Takes a node from the pool and then a model by name. Create binds that model to the node,
    // and the EXPECT reports a failed bind without stopping the fixture.
    KS_UIModelDraw* node = Get_UIModelDrawManager()->New();
    KS_UIModel* model = Get_UIModelManager()->New(name);
    EXPECT_TRUE(node->Create(model));
    // A zero id skips the Event unit, so nodes such as "loose" and "stray" below carry no id and
    // no search by id can reach them.
    if (id != 0)
        static_cast<KS_UI_Unit_Event*>(model->Add_Unit(UNIT_EVENT))->m_EventID = id;
    return node;
}

// Adds a unit of kind T::kKind to the node's model and casts the returned pointer back to T. The
// node must already hold a model.
template <class T>
T* AddUnit(KS_UIModelDraw* node)
{
    return static_cast<T*>(node->m_Model->Add_Unit(T::kKind));
}

// Looks the unit up by type through the model's Get<T>. Tests compare the result with nullptr
// where the node lacks that unit, as with b's Color unit.
template <class T>
T* UnitOf(KS_UIModelDraw* node)
{
    return node->m_Model->Get<T>();
}

// root (1, Choice)
//   a (10: check box, String, Color, Texture of three frames, Node)
//   b (11: check box)
//   scene (20, roots a scene file)
//     inner (21: String, Choice, Color)
//   host (30, KSS unit)
//     sub (31, the KSS unit's loaded sub-scene)
//   track (40, 400 wide)
//     bar (41)
class NodeTree : public ::testing::Test {
protected:
    // Builds the tree drawn above for every test: nodes first, then links, then units. host's KSS
    // unit gets sub as its loaded scene after sub is already host's child. The tests expect
    // searches from root never to reach sub.
    void SetUp() override
    {
        root = MakeNode("root", 1);
        // root's Choice unit is the one the Choices test drives through id 1.
        AddUnit<KS_UI_Unit_Choice>(root);
        a = MakeNode("a", 10);
        b = MakeNode("b", 11);
        scene = MakeNode("scene", 20);
        // Bounded searches stop at a scene root. Model_Set_Text, Model_Set_Color and
        // Model_Get_Unit_Node use the bounded search, so they cannot reach inner; the plain search
        // can.
        scene->m_IsSceneRoot = true;
        inner = MakeNode("inner", 21);
        host = MakeNode("host", 30);
        sub = MakeNode("sub", 31);
        track = MakeNode("track", 40);
        bar = MakeNode("bar", 41);
        for (KS_UIModelDraw* child : {a, b, scene, host, track})
            root->Add_Child(child);
        scene->Add_Child(inner);
        host->Add_Child(sub);
        AddUnit<KS_UI_Unit_KSS>(host)->Set_Loaded("sub.kss", sub);
        track->Add_Child(bar);
        // The track's 400-unit width is the parent width that Model_ProgressBar scales bar
        // against. ProgressBarWithAMinimumWidth sets it to 0 and back to cover a parent of no
        // width.
        track->m_Model->GetMesh()->SetSize(400.0f, 20.0f, 1.0f);

        // a and b are both check boxes under one parent, so Model_Set_CheckBox treats them as one
        // group. A Button added later on track without the flag stays out of that group.
        AddUnit<KS_UI_Unit_Button>(a)->m_CheckBox = true;
        AddUnit<KS_UI_Unit_Button>(b)->m_CheckBox = true;
        AddUnit<KS_UI_Unit_String>(a)->Set_strText("hello");
        AddUnit<KS_UI_Unit_Color>(a);
        KS_UI_Unit_Tex* tex = AddUnit<KS_UI_Unit_Tex>(a);
        // Three frames make m_Count and the frame list agree at 3, so index 2 is the last valid
        // frame. Tests later widen m_Count past the list or empty a slot.
        for (const char* frame : {"f0.png", "f1.png", "f2.png"})
            tex->m_Frames.push_back(KSS_TexFrame::New(frame));
        tex->m_Count = 3;
        AddUnit<KS_UI_Unit_String>(inner)->Set_strText("inside");
        AddUnit<KS_UI_Unit_Choice>(inner);
        AddUnit<KS_UI_Unit_Color>(inner);
    }
    // Releasing root is enough for teardown, because a node given back to the pool takes its
    // attached subtree along. Any node a test detaches, that test releases itself.
    void TearDown() override { Get_UIModelDrawManager()->Del(root); }

    // Raw pointers into the pool. After TearDown they point at released slots that a later New may
    // hand out again.
    KS_UIModelDraw* root = nullptr;
    KS_UIModelDraw* a = nullptr;
    KS_UIModelDraw* b = nullptr;
    KS_UIModelDraw* scene = nullptr;
    KS_UIModelDraw* inner = nullptr;
    KS_UIModelDraw* host = nullptr;
    KS_UIModelDraw* sub = nullptr;
    KS_UIModelDraw* track = nullptr;
    KS_UIModelDraw* bar = nullptr;
};

}  // namespace

TEST(Node, CreateAttachesTheModelWithAMeshDraw)
{
    KS_UIModelDraw* node = Get_UIModelDrawManager()->New();
    // A null model is expected to be refused outright.
    EXPECT_FALSE(node->Create(nullptr));
    KS_UIModel* bare = Get_UIModelManager()->New("bare");
    KS_UIMesh* mesh = bare->GetMesh();
    // Deleting the mesh and clearing m_Mesh leaves a model with no mesh. Create must refuse it and
    // leave m_Model unset, since the mesh draw is built from that mesh.
    Get_UIMeshManager()->Del(mesh);
    bare->m_Mesh = nullptr;
    EXPECT_FALSE(node->Create(bare));
    EXPECT_EQ(node->m_Model, nullptr);
    // The refused model was never attached to the node, so the test returns it to its pool itself.
    Get_UIModelManager()->Del(bare);

    KS_UIModel* model = Get_UIModelManager()->New("panel");
    // A set texture-rectangle value shows that the mesh draw copies the mesh's rectangle when
    // Create builds it.
    model->GetMesh()->m_TexRect[2] = 0.5f;
    ASSERT_TRUE(node->Create(model));
    EXPECT_EQ(node->m_Model, model);
    EXPECT_STREQ(node->Get_Name(), "panel");
    ASSERT_NE(node->m_MeshDraw, nullptr);
    EXPECT_EQ(node->m_MeshDraw->GetMesh(), model->GetMesh());
    EXPECT_EQ(node->m_MeshDraw->m_TexRect[2], 0.5f);
    // The mesh draw is kept here so it can still be checked after the node is gone.
    KS_UIMeshDraw* draw = node->m_MeshDraw;

    // Back to the pool: model and mesh draw go back to theirs.
    Get_UIModelDrawManager()->Del(node);
    // A reference count of 0 means the model and the mesh draw are free in their pools. The mesh
    // draw has also let go of its mesh.
    EXPECT_EQ(model->m_RefCount, 0);
    EXPECT_EQ(draw->m_RefCount, 0);
    EXPECT_EQ(draw->GetMesh(), nullptr);
}

TEST(Node, AReusedNodeStartsAfresh)
{
    KS_UIModelDrawManager* pool = Get_UIModelDrawManager();
    // The node is dirtied in every field the reset must cover: model, child, scene-root flag,
    // values, gesture flags, draw kind and matrix.
    KS_UIModelDraw* node = MakeNode("old", 5);
    node->m_IsSceneRoot = true;
    node->m_Value1 = 3;
    node->m_GestureFlags = KS_UIModelDraw::kPressed;
    node->m_DrawKind = 2;
    node->m_MoveMatrix.m[12] = 8.0f;
    node->Add_Child(MakeNode("child", 6));
    pool->Del(node);
    // The pool hands the just-freed slot straight back, which is what lets the test inspect its
    // reset state.
    KS_UIModelDraw* again = pool->New();
    ASSERT_EQ(again, node);
    EXPECT_EQ(again->m_Model, nullptr);
    EXPECT_EQ(again->m_MeshDraw, nullptr);
    EXPECT_EQ(again->m_Parent, nullptr);
    EXPECT_TRUE(again->m_Children.empty());
    EXPECT_EQ(again->Get_Child_Count(), 0u);
    EXPECT_FALSE(again->m_IsSceneRoot);
    // -1 is the reset value for both m_Value1 and m_Value2. The matrix's translation entry goes
    // back to 0 and its last diagonal entry to 1.
    EXPECT_EQ(again->m_Value1, -1);
    EXPECT_EQ(again->m_Value2, -1);
    EXPECT_EQ(again->m_GestureFlags, 0);
    EXPECT_EQ(again->m_DrawKind, 0);
    EXPECT_EQ(again->m_MoveMatrix.m[12], 0.0f);
    EXPECT_EQ(again->m_MoveMatrix.m[15], 1.0f);
    EXPECT_EQ(again->m_Name, "");
    // A freshly handed-out node holds one reference; the Del above had brought it to 0.
    EXPECT_EQ(again->m_RefCount, 1);
    EXPECT_EQ(again->Get_EventID(), 0u);
    pool->Del(again);
}

TEST(Node, UIContextPoolHandsOutRegisteredContexts)
{
    KS_UIMainManager* pool = Get_UIMainManager();
    KS_UIMain* first = pool->New();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_RefCount, 1);
    EXPECT_EQ(first->m_Name, "");
    pool->Del(first);
    // Contexts follow the same pool pattern as nodes: a freed context is handed out again.
    EXPECT_EQ(pool->New(), first);
    pool->Del(first);
    // Passing null to Del is expected to do nothing.
    pool->Del(nullptr);
}

TEST_F(NodeTree, FindByEventWithBothSearches)
{
    // Each row gives the expected hit for the unbounded search, which is also what
    // Model_Find_Child returns, and for the bounded one. In the bounded search a scene root below
    // the start cuts off its subtree.
    struct Case {
        uint32_t id;
        KS_UIModelDraw* plain;
        KS_UIModelDraw* bounded;
    } cases[] = {
        {1, root, root}, {10, a, a}, {20, scene, nullptr},  // a scene root below is not entered when bounded
        {21, inner, nullptr}, {31, nullptr, nullptr},        // a KSS unit's sub-scene is never entered
        {41, bar, bar}, {0, nullptr, nullptr}, {99, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(root->FindByEvent(c.id, false), c.plain);
        EXPECT_EQ(root->FindByEvent(c.id, true), c.bounded);
        EXPECT_EQ(Model_Find_Child(root, c.id), c.plain);
    }
    // The node itself is tested first, whatever it is.
    EXPECT_EQ(scene->FindByEvent(20, true), scene);
    // sub is also host's ordinary child, yet a search starting at host still misses it. Only a
    // search starting at sub itself finds it.
    EXPECT_EQ(host->FindByEvent(31, false), nullptr);
    EXPECT_EQ(sub->FindByEvent(31, false), sub);
    // Ids need not be unique: the first in depth-first order wins.
    static_cast<KS_UI_Unit_Event*>(bar->m_Model->Get_Unit(UNIT_EVENT))->m_EventID = 11;
    EXPECT_EQ(root->FindByEvent(11, false), b);
    // A node without model ends the search below it.
    KS_UIModelDraw* empty = Get_UIModelDrawManager()->New();
    root->Add_Child(empty);
    empty->Add_Child(MakeNode("lost", 77));
    EXPECT_EQ(root->FindByEvent(77, false), nullptr);
    EXPECT_EQ(empty->FindByEvent(77, false), nullptr);
}

TEST_F(NodeTree, EventIdAndSceneRoot)
{
    EXPECT_EQ(a->Get_EventID(), 10u);
    // Removing the Event unit makes the id read 0, the same as for a node made without one.
    a->m_Model->Del_Unit(UNIT_EVENT);
    EXPECT_EQ(a->Get_EventID(), 0u);
    EXPECT_EQ(inner->Get_SceneRoot(), scene);
    EXPECT_EQ(scene->Get_SceneRoot(), scene);
    EXPECT_EQ(bar->Get_SceneRoot(), root);  // none marked: the top
    // Marking the top changes nothing here, because the walk up from bar reaches root either way.
    root->m_IsSceneRoot = true;
    EXPECT_EQ(bar->Get_SceneRoot(), root);
}

TEST_F(NodeTree, AddChildMovesANodeAndRefusesCycles)
{
    EXPECT_EQ(root->Get_Child_Count(), 5u);
    track->Add_Child(a);  // from root to track
    EXPECT_EQ(a->m_Parent, track);
    EXPECT_EQ(root->Get_Child_Count(), 4u);
    EXPECT_EQ(track->Get_Child_Count(), 2u);
    EXPECT_EQ(track->m_Children.back(), a);

    track->Add_Child(bar);  // already a child: moved to the end, listed once
    ASSERT_EQ(track->m_Children.size(), 2u);
    EXPECT_EQ(track->m_Children[0], a);
    EXPECT_EQ(track->m_Children[1], bar);

    // The node itself, its parent (an ancestor) and null are each refused, and the child count
    // does not change.
    for (KS_UIModelDraw* refused : {track, root, static_cast<KS_UIModelDraw*>(nullptr)}) {
        track->Add_Child(refused);
        EXPECT_EQ(track->Get_Child_Count(), 2u);
    }
    // The refusals left track and root where they were.
    EXPECT_EQ(track->m_Parent, root);
    EXPECT_EQ(root->m_Parent, nullptr);
    // Putting root under its own descendant bar would form a cycle, so it is refused.
    bar->Add_Child(root);
    EXPECT_EQ(bar->Get_Child_Count(), 0u);
}

// A child moved within its parent stays in the records of the parent's KSS, List Board and
// Model Node units; one that leaves for another parent drops out of them.
TEST_F(NodeTree, MovesWithinTheParentKeepTheUnitsRecords)
{
    // root gets all three record-keeping units, each pointing at b under a different key: KSS slot
    // 0, List Board slot 7, and an item in the Node unit.
    auto* kss = AddUnit<KS_UI_Unit_KSS>(root);
    auto* board = AddUnit<KS_UI_Unit_ListBoard>(root);
    auto* items = AddUnit<KS_UI_Unit_Node>(root);
    kss->Insert("b.kss");
    kss->Set_Draw(0, b);
    board->Set_Draw(7, b);
    items->Add_Item(b);
    // Lists root's children by name, comma-separated, to compare with each move's expected order.
    auto order = [this]() {
        std::string text;
        for (const KS_UIModelDraw* child : root->m_Children)
            text += (text.empty() ? "" : ",") + child->m_Name;
        return text;
    };
    struct Move {
        const char* name;
        bool (*run)(KS_UIModelDraw* parent, KS_UIModelDraw* child);
        const char* order;
    };
    // The moves run in sequence on one tree, so each order follows from the one before. Starting
    // from a,b,scene,host,track: Last_Child puts b last and First_Child puts it first. Down_Child
    // moves it one place later and Up_Child one place earlier. Add_Child on its own parent puts it
    // last, and Last_Child on the last child keeps the order.
    const Move moves[] = {
        {"Last_Child", [](KS_UIModelDraw* p, KS_UIModelDraw* c) { return p->Last_Child(c); }, "a,scene,host,track,b"},
        {"First_Child", [](KS_UIModelDraw* p, KS_UIModelDraw* c) { return p->First_Child(c); }, "b,a,scene,host,track"},
        {"Down_Child", [](KS_UIModelDraw* p, KS_UIModelDraw* c) { return p->Down_Child(c); }, "a,b,scene,host,track"},
        {"Up_Child", [](KS_UIModelDraw* p, KS_UIModelDraw* c) { return p->Up_Child(c); }, "b,a,scene,host,track"},
        {"Add_Child", [](KS_UIModelDraw* p, KS_UIModelDraw* c) { p->Add_Child(c); return true; }, "a,scene,host,track,b"},
        {"Last_Child of the last", [](KS_UIModelDraw* p, KS_UIModelDraw* c) { return p->Last_Child(c); },
         "a,scene,host,track,b"},
    };
    for (const Move& move : moves) {
        // Every move reports success, including one that leaves the order unchanged.
        EXPECT_TRUE(move.run(root, b)) << move.name;
        EXPECT_EQ(order(), move.order) << move.name;
        EXPECT_EQ(b->m_Parent, root) << move.name;
        EXPECT_EQ(kss->Get_Draw(0), b) << move.name;
        EXPECT_TRUE(root->Is_SubScene(b)) << move.name;
        EXPECT_EQ(board->Get_Draw(7), b) << move.name;
        EXPECT_TRUE(items->HasItem(b)) << move.name;
        EXPECT_EQ(items->m_ItemCount, 1) << move.name;
    }
    // Leaving for another parent clears all three records, and the Node unit's count drops with
    // it.
    track->Add_Child(b);
    EXPECT_EQ(kss->Get_Draw(0), nullptr);
    EXPECT_EQ(board->Get_Draw(7), nullptr);
    EXPECT_FALSE(items->HasItem(b));
    EXPECT_EQ(items->m_ItemCount, 0);
}

TEST_F(NodeTree, RemoveParentAndDeleteAllChild)
{
    // Detaching leaves b alive but outside the tree, so root's teardown would not release it; the
    // test gives it back itself.
    b->Remove_Parent();
    EXPECT_EQ(b->m_Parent, nullptr);
    EXPECT_EQ(root->Get_Child_Count(), 4u);
    b->Remove_Parent();  // no parent: nothing
    Get_UIModelDrawManager()->Del(b);

    KS_UIModel* innerModel = inner->m_Model;
    // Delete_AllChild does more than unlink: each child goes back to the pool together with its
    // model.
    scene->Delete_AllChild();
    EXPECT_EQ(scene->Get_Child_Count(), 0u);
    EXPECT_TRUE(scene->m_Children.empty());
    EXPECT_EQ(inner->m_RefCount, 0);  // back in the pool
    EXPECT_EQ(innerModel->m_RefCount, 0);
}

TEST_F(NodeTree, AChildGoingBackToThePoolLeavesItsList)
{
    // Releasing a still-attached child also takes it out of its parent's list, so root keeps no
    // pointer to a freed slot.
    Get_UIModelDrawManager()->Del(b);
    EXPECT_EQ(root->Get_Child_Count(), 4u);
    for (KS_UIModelDraw* child : root->m_Children)
        EXPECT_NE(child, b);
    // A released subtree takes its children along.
    Get_UIModelDrawManager()->Del(track);
    EXPECT_EQ(bar->m_RefCount, 0);
    EXPECT_EQ(root->Get_Child_Count(), 3u);
}

TEST_F(NodeTree, SetShowAndModelSetShow)
{
    // before is the Show set first and after is the expected value. Hiding turns 0 and 1 into 2
    // but leaves 3 and 5 as they are; showing gives 1 from 2 or 3. Id 0 targets root itself.
    struct Case {
        uint32_t id;
        KS_UIModelDraw* target;
        int32_t before;
        bool show;
        int32_t after;
    } cases[] = {
        {0, root, 1, false, 2}, {0, root, 2, true, 1},  {10, a, 0, false, 2},
        {10, a, 3, false, 3},   {10, a, 3, true, 1},    {21, inner, 1, false, 2},  // plain search
        {41, bar, 5, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Each case runs twice from the same start: once through Model_Set_Show, and once through
        // the node's Set_Show, which also reports whether the id was found.
        c.target->m_Model->SetShow(c.before);
        Model_Set_Show(root, c.id, c.show);
        EXPECT_EQ(c.target->m_Model->GetShow(), c.after);
        c.target->m_Model->SetShow(c.before);
        EXPECT_TRUE(root->Set_Show(c.id, c.show));
        EXPECT_EQ(c.target->m_Model->GetShow(), c.after);
    }
    // 31 lies in host's KSS sub-scene, which the search does not enter, and 99 is not used, so
    // both calls report false.
    EXPECT_FALSE(root->Set_Show(31, false));
    EXPECT_FALSE(root->Set_Show(99, false));
    // A null root and an unreachable id must both leave every Show as it was.
    Model_Set_Show(nullptr, 0, false);
    Model_Set_Show(root, 31, false);
    EXPECT_EQ(sub->m_Model->GetShow(), 1);
}

TEST_F(NodeTree, CheckBoxes)
{
    KS_UI_Unit_Button* buttonA = UnitOf<KS_UI_Unit_Button>(a);
    KS_UI_Unit_Button* buttonB = UnitOf<KS_UI_Unit_Button>(b);
    // track gets a Button without the check-box flag, a control that group changes must skip.
    KS_UI_Unit_Button* plain = AddUnit<KS_UI_Unit_Button>(track);

    // Selecting b deselects its sibling check box a.
    EXPECT_TRUE(Model_Set_CheckBox(root, 11, true));
    EXPECT_FALSE(buttonA->m_Selected);
    EXPECT_TRUE(buttonB->m_Selected);
    EXPECT_FALSE(plain->m_Selected);  // not a check box: untouched
    EXPECT_TRUE(Model_Set_CheckBox(root, 11, false));  // the first child, not the given one
    EXPECT_TRUE(buttonA->m_Selected);
    EXPECT_FALSE(buttonB->m_Selected);
    EXPECT_FALSE(Model_Set_CheckBox(root, 1, true));  // no parent
    EXPECT_FALSE(Model_Set_CheckBox(root, 99, true));
    EXPECT_FALSE(Model_Set_CheckBox(nullptr, 11, true));
    // With a null child the call changes nothing, so a stays selected.
    root->Child_CheckBox(nullptr, true);
    EXPECT_TRUE(buttonA->m_Selected);

    // Model_Set_Check sets the found button's flag, and Model_Get_Check reads it back.
    EXPECT_TRUE(Model_Set_Check(root, 11, true));
    EXPECT_TRUE(buttonB->m_Selected);
    EXPECT_TRUE(Model_Get_Check(root, 11));
    EXPECT_TRUE(Model_Set_Check(root, 11, false));
    EXPECT_FALSE(Model_Get_Check(root, 11));
    plain->m_Selected = true;  // pressed, not a check box
    // For a found node whose Button is not a check box, Model_Set_Check reports true but leaves
    // the flag. Model_Get_Check reads false even though m_Selected is true.
    EXPECT_TRUE(Model_Set_Check(root, 40, false));
    EXPECT_TRUE(plain->m_Selected);
    EXPECT_FALSE(Model_Get_Check(root, 40));
    EXPECT_TRUE(Model_Set_Check(root, 41, true));  // found, without Button
    EXPECT_FALSE(Model_Get_Check(root, 41));
    EXPECT_FALSE(Model_Set_Check(root, 99, true));
    EXPECT_FALSE(Model_Get_Check(nullptr, 10));
}

TEST_F(NodeTree, Choices)
{
    // Choosing on root sets its Choice unit's value; the range form sets both the start and the
    // end choice.
    EXPECT_TRUE(Model_Choice(root, 1, 3));
    EXPECT_EQ(UnitOf<KS_UI_Unit_Choice>(root)->Get_Choice(), 3);
    EXPECT_TRUE(Model_Choice_Range(root, 1, 2, 4));
    EXPECT_EQ(UnitOf<KS_UI_Unit_Choice>(root)->Get_Choice(), 2);
    EXPECT_EQ(UnitOf<KS_UI_Unit_Choice>(root)->Get_EndChoice(), 4);
    EXPECT_TRUE(Model_Choice(root, 21, 1));  // plain search: below a scene root
    EXPECT_EQ(UnitOf<KS_UI_Unit_Choice>(inner)->Get_Choice(), 1);
    EXPECT_FALSE(Model_Choice(root, 10, 1));  // no Choice unit
    EXPECT_FALSE(Model_Choice_Range(root, 10, 1, 2));
    // Id 0 here does not mean the root itself, unlike Model_Set_Show and Model_Change_Texture.
    EXPECT_FALSE(Model_Choice(root, 0, 1));
    EXPECT_FALSE(Model_Choice(nullptr, 1, 1));
}

TEST_F(NodeTree, FindChildModel)
{
    // The plain search reaches inner below the scene root and returns its model. sub, inside
    // host's KSS sub-scene, stays out of reach.
    EXPECT_EQ(Model_Find_Child_Model(root, 21), inner->m_Model);
    EXPECT_EQ(Model_Find_Child_Model(root, 31), nullptr);
    EXPECT_EQ(Model_Find_Child_Model(nullptr, 21), nullptr);
}

TEST_F(NodeTree, Texts)
{
    Model_Set_Text(root, 10, "bye");
    EXPECT_STREQ(Model_Get_Text(root, 10), "bye");
    // A null text is stored as an empty string rather than refused.
    Model_Set_Text(root, 10, nullptr);
    EXPECT_STREQ(Model_Get_Text(root, 10), "");
    Model_Set_Text(root, 21, "changed");  // bounded: below a scene root
    EXPECT_EQ(UnitOf<KS_UI_Unit_String>(inner)->Get_strText(), "inside");
    // Reading by id with the bounded search misses inner too. A search starting at scene, which is
    // itself the scene root, finds inner.
    EXPECT_EQ(Model_Get_Text(root, 21), nullptr);
    EXPECT_STREQ(Model_Get_Text(scene, 21), "inside");
    // a has id 10, but id 0 names no node here, so a keeps the empty text set above.
    Model_Set_Text(a, 0, "self");  // id 0 finds nothing
    EXPECT_STREQ(Model_Get_Text(root, 10), "");
    EXPECT_EQ(Model_Get_Text(root, 11), nullptr);  // no String unit
    // Setting text on a node without a String unit is expected to change nothing.
    Model_Set_Text(root, 11, "none");
    EXPECT_EQ(Model_Get_Text(nullptr, 10), nullptr);
}

TEST_F(NodeTree, Colors)
{
    Model_Set_Color(root, 10, 0.1f, 0.2f, 0.3f, 0.4f);
    KS_UI_Unit_Color* color = UnitOf<KS_UI_Unit_Color>(a);
    EXPECT_EQ(color->m_R, 0.1f);
    EXPECT_EQ(color->m_G, 0.2f);
    EXPECT_EQ(color->m_B, 0.3f);
    EXPECT_EQ(color->m_A, 0.4f);
    Model_Set_Color(root, 21, 0.0f, 0.0f, 0.0f, 0.0f);  // bounded
    // inner's Color unit still has alpha 1, because the bounded search never reached it.
    EXPECT_EQ(UnitOf<KS_UI_Unit_Color>(inner)->m_A, 1.0f);
    Model_Set_Color(root, 11, 0.0f, 0.0f, 0.0f, 0.0f);  // no Color unit
    EXPECT_EQ(UnitOf<KS_UI_Unit_Color>(b), nullptr);
    // A null root leaves a's colour as it was first set.
    Model_Set_Color(nullptr, 10, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(color->m_A, 0.4f);
}

TEST_F(NodeTree, TextureFramesWithoutLoading)
{
    KS_UI_Unit_Tex* tex = UnitOf<KS_UI_Unit_Tex>(a);
    // Selecting a frame sets m_Select, and Model_Get_Texture_ID reports that index for the node.
    EXPECT_TRUE(Model_Change_Texture(root, 10, 2));
    EXPECT_EQ(tex->m_Select, 2);
    EXPECT_EQ(Model_Get_Texture_ID(a), 2u);
    EXPECT_TRUE(Model_Change_Texture(a, 0, 1));  // id 0: the node itself
    EXPECT_EQ(tex->m_Select, 1);
    EXPECT_FALSE(Model_Change_Texture(root, 10, 3));  // past the count: nothing shown
    EXPECT_EQ(tex->m_Select, 1);
    tex->m_Count = 10;  // a count beyond the list does not reach past it
    EXPECT_FALSE(Model_Change_Texture(root, 10, 5));
    tex->m_Count = 3;
    EXPECT_FALSE(Model_Change_Texture(root, 11, 0));  // no Texture unit
    EXPECT_FALSE(Model_Change_Texture(root, 99, 0));
    EXPECT_FALSE(Model_Change_Texture(nullptr, 0, 0));
    EXPECT_EQ(Model_Get_Texture_ID(b), 0u);
    EXPECT_EQ(Model_Get_Texture_ID(nullptr), 0u);

    // Index 1 already holds f1.png, so renaming it to f1.png succeeds. Index 3 is past the three
    // frames and fails.
    EXPECT_TRUE(Model_Change_TextureFile(root, 10, 1, "f1.png"));  // the same name
    EXPECT_FALSE(Model_Change_TextureFile(root, 10, 3, "x.png"));
    EXPECT_FALSE(Model_Change_TextureFile(root, 11, 0, "x.png"));
    // Releasing frame 2 and nulling its pointer leaves an empty slot inside the count. Renaming
    // that slot and selecting it then both fail.
    KS_UI_Unit_Tex::Release_Frame(tex->m_Frames[2]);
    tex->m_Frames[2] = nullptr;  // an empty slot
    EXPECT_FALSE(Model_Change_TextureFile(root, 10, 2, "x.png"));
    EXPECT_FALSE(Model_Change_Texture(root, 10, 2));
}

TEST_F(NodeTree, NodeItems)
{
    KS_UI_Unit_Node* items = AddUnit<KS_UI_Unit_Node>(a);
    EXPECT_EQ(Model_Get_Unit_Node(a, 99), items);  // its own unit first
    EXPECT_EQ(Model_Get_Unit_Node(root, 10), items);
    EXPECT_EQ(Model_Get_Unit_Node(root, 11), nullptr);
    AddUnit<KS_UI_Unit_Node>(inner);
    EXPECT_EQ(Model_Get_Unit_Node(root, 21), nullptr);  // bounded
    EXPECT_EQ(Model_Get_Unit_Node(nullptr, 10), nullptr);

    // item has no parent yet; adding it makes it a's child and one of the unit's recorded items.
    KS_UIModelDraw* item = MakeNode("item", 50);
    Model_Add_NodeItem(a, item);
    EXPECT_EQ(items->m_ItemCount, 1);
    EXPECT_EQ(item->m_Parent, a);
    EXPECT_EQ(a->Get_Child_Count(), 1u);
    Model_Add_NodeItem(a, item);  // recorded already: not appended again
    EXPECT_EQ(items->m_ItemCount, 1);
    EXPECT_EQ(a->Get_Child_Count(), 1u);
    Model_Add_NodeItem(a, bar);  // from another parent
    EXPECT_EQ(items->m_ItemCount, 2);
    EXPECT_EQ(bar->m_Parent, a);
    EXPECT_EQ(track->Get_Child_Count(), 0u);
    for (KS_UIModelDraw* refused : {a, root}) {  // the node itself, an ancestor
        Model_Add_NodeItem(a, refused);
        EXPECT_EQ(items->m_ItemCount, 2);
        EXPECT_EQ(a->Get_Child_Count(), 2u);
    }
    Model_Add_NodeItem(a, nullptr);
    EXPECT_EQ(items->m_ItemCount, 2);
    // A child of the node that the unit does not record yet: recorded, and a child once.
    KS_UIModelDraw* loose = MakeNode("loose", 0);
    a->Add_Child(loose);
    Model_Add_NodeItem(a, loose);
    EXPECT_EQ(items->m_ItemCount, 3);
    EXPECT_TRUE(items->HasItem(loose));
    EXPECT_EQ(a->Get_Child_Count(), 3u);
    EXPECT_EQ(a->m_Children.back(), loose);
    KS_UIModelDraw* stray = MakeNode("stray", 0);
    Model_Add_NodeItem(b, stray);  // no Node unit
    EXPECT_EQ(b->Get_Child_Count(), 0u);
    EXPECT_EQ(stray->m_Parent, nullptr);
    Get_UIModelDrawManager()->Del(stray);

    // A parameter set before clearing shows that Model_Del_Child empties the items but keeps the
    // unit's parameters.
    items->m_Param.m_Int[0] = 4;
    EXPECT_TRUE(Model_Del_Child(a));
    EXPECT_EQ(items->m_ItemCount, 0);
    EXPECT_TRUE(items->m_Items.empty());
    EXPECT_EQ(items->m_Param.m_Int[0], 4);
    EXPECT_EQ(a->Get_Child_Count(), 0u);
    // The cleared children go back to the pool, not just out of the list.
    EXPECT_EQ(item->m_RefCount, 0);
    EXPECT_TRUE(Model_Del_Child(b));  // no Node unit: the children go all the same
    EXPECT_FALSE(Model_Del_Child(nullptr));
}

TEST_F(NodeTree, TouchPad)
{
    Model_Init_TouchPad(host);  // no unit: nothing
    Model_Move_TouchPad(host, 1.0f, 1.0f);
    KS_UI_Unit_TouchPad* pad = AddUnit<KS_UI_Unit_TouchPad>(host);
    // Non-zero starting values show that Init resets both axes to 0.
    pad->m_PosX = 7.0f;
    pad->m_PosY = -3.0f;
    Model_Init_TouchPad(host);
    EXPECT_EQ(pad->m_PosX, 0.0f);
    EXPECT_EQ(pad->m_PosY, 0.0f);
    // After the reset, the pad stands at the values passed to Model_Move_TouchPad.
    Model_Move_TouchPad(host, 5.0f, -2.5f);
    EXPECT_EQ(pad->m_PosX, 5.0f);
    EXPECT_EQ(pad->m_PosY, -2.5f);
    Model_Init_TouchPad(nullptr);
    Model_Move_TouchPad(nullptr, 1.0f, 1.0f);
}

TEST_F(NodeTree, ProgressBar)
{
    KS_UIMesh* mesh = bar->m_Model->GetMesh();
    struct Case {
        int32_t current, maximum;
        float width;
    } cases[] = {{3, 12, 100.0f}, {5, 0, 400.0f}, {1, 3, 400.0f / 3.0f}, {0, 10, 0.0001f}, {12, 12, 400.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + "/" + std::to_string(c.maximum));
        Model_ProgressBar(root, 41, c.current, c.maximum);
        EXPECT_FLOAT_EQ(mesh->m_Size[0], c.width);
        EXPECT_FLOAT_EQ(mesh->m_Size[1], 100.0f);
        EXPECT_FLOAT_EQ(mesh->m_Pos[0], -c.width / 2.0f);
    }
    Model_ProgressBar(root, 40, 1, 2);  // the track's parent has a mesh too: its width is used
    // root's width of 100, halved, gives 50.
    EXPECT_FLOAT_EQ(track->m_Model->GetMesh()->m_Size[0], 50.0f);
    Model_ProgressBar(root, 1, 1, 2);   // no parent
    // root keeps its width of 100.
    EXPECT_FLOAT_EQ(root->m_Model->GetMesh()->m_Size[0], 100.0f);
    Model_ProgressBar(root, 99, 1, 2);
    Model_ProgressBar(nullptr, 41, 1, 2);
}

TEST_F(NodeTree, ProgressBarWithAMinimumWidth)
{
    KS_UIMesh* mesh = bar->m_Model->GetMesh();
    // The bar's mesh is switched to nine-slice form for the fade checks. The last part switches it
    // back to a plain mesh to show that a plain bar keeps its colours.
    mesh->SetRect9(true);
    Model_ProgressBar2(root, 41, 1, 100, 20);  // 1 % of 400 is below 20: held at 20 and faded
    EXPECT_FLOAT_EQ(mesh->m_Size[0], 20.0f);
    // Every vertex is checked, with four colour values each: red at offset 0 and alpha at offset
    // 3.
    for (uint32_t v = 0; v < mesh->GetVCount(); ++v) {
        EXPECT_EQ(mesh->m_Color[v * 4], 1.0f);
        EXPECT_NEAR(mesh->m_Color[v * 4 + 3], 0.2f, 1e-6f) << v;
    }
    Model_ProgressBar2(root, 41, 50, 100, 20);
    EXPECT_FLOAT_EQ(mesh->m_Size[0], 200.0f);
    EXPECT_EQ(mesh->m_Color[3], 1.0f);

    // Fading first shows that a maximum of 0 leaves the earlier alpha in place.
    Model_ProgressBar2(root, 41, 1, 100, 20);
    Model_ProgressBar2(root, 41, 5, 0, 20);  // no maximum: width 0, no fade
    EXPECT_FLOAT_EQ(mesh->m_Size[0], 0.0001f);
    EXPECT_NEAR(mesh->m_Color[3], 0.2f, 1e-6f);

    track->m_Model->GetMesh()->m_Size[0] = 0.0f;  // a parent of no width
    Model_ProgressBar2(root, 41, 50, 100, 20);
    EXPECT_FLOAT_EQ(mesh->m_Size[0], 0.0001f);
    EXPECT_NEAR(mesh->m_Color[3], 0.2f, 1e-6f);

    // A plain bar keeps its colours.
    track->m_Model->GetMesh()->m_Size[0] = 400.0f;
    // InitMesh(1, 1) gives the bar a plain mesh, which is read again through GetMesh rather than
    // through the earlier pointer.
    bar->m_Model->InitMesh(1, 1);
    Model_ProgressBar2(root, 41, 1, 100, 20);
    EXPECT_FLOAT_EQ(bar->m_Model->GetMesh()->m_Size[0], 20.0f);
    EXPECT_EQ(bar->m_Model->GetMesh()->m_Color[3], 1.0f);
}

TEST(NodeRegistry, NamesLeadToOneNodeEach)
{
    KS_UIModelDrawManager* pool = Get_UIModelDrawManager();
    // Register creates a node under a name and refuses a second node under the same name.
    KS_UIModelDraw* first = pool->Register("template");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pool->Register("template"), nullptr);
    EXPECT_EQ(pool->Register_Find("template"), first);
    EXPECT_EQ(pool->Register_Find("Template"), nullptr);  // exact bytes
    EXPECT_EQ(pool->Register(nullptr), nullptr);
    EXPECT_EQ(pool->Register_Find(nullptr), nullptr);
    // Unregistering releases the node to the pool. A second unregister of the same name, like a
    // null name, is expected to do nothing.
    pool->Unregister("template");
    EXPECT_EQ(first->m_RefCount, 0);
    EXPECT_EQ(pool->Register_Find("template"), nullptr);
    pool->Unregister("template");
    pool->Unregister(nullptr);

    // A registered node given back to the pool leaves the registry.
    KS_UIModelDraw* second = pool->Register("other");
    pool->Del(second);
    EXPECT_EQ(pool->Register_Find("other"), nullptr);
    // The name is free again once its node has been released through Del.
    KS_UIModelDraw* third = pool->Register("other");
    EXPECT_NE(third, nullptr);
    pool->Unregister("other");
}
