// The update pass on a hidden GL view: which children a Choice, a Node unit or a render-target
// node updates, "Show" 0 and 2, the Lua hooks' order through a real script context, the
// reUpdate repeat and its cap, Move re-anchoring, timelines and hooks that delete nodes.
#include "ui/KS_UIModelDraw.h"

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>

#include <string>
#include <vector>

#include "EventFixture.h"
#include "KSSpine/KS_SpineInstance.h"
#include "SceneGLTest.h"
#include "effect/KS_Emitter.h"
#include "renderer/KSystem.h"
#include "script/KS_ScriptManager.h"
#include "script/LuaUser.h"
#include "support/LogCapture.h"
#include "timeline/KS_Timeline.h"
#include "timeline/KS_TrackVector3.h"
#include "ui/KS_UIMesh.h"
#include "ui/KS_UIMeshDraw.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/UICurrent.h"

using namespace ks::ui;
using evtest::Named;
using evtest::NameOf;
using ks::script::KS_Script;
using ks::script::KS_ScriptManager;
using ks::script::KS_ScriptRun;
using scenetest::NodeShape;
using scenetest::Scene;

namespace {

const char kScript[] = R"(
local function name(v) return v == nil and '-' or Node_Name(v) end
T = {}
function T.before(self, parent, node, block)
    Record(string.format('before %s/%s %d', name(parent), name(node), Block_Get_Int(block, 0)))
end
function T.after(self, parent, node, block)
    Record('after ' .. name(node))
end
function T.replace(self, parent, node, block)
    Record('replace ' .. name(node))
end
function T.again(self, parent, node, block)
    Record('again ' .. name(node))
    Set_ReUpdate(parent)
end
function T.delete(self, parent, node, block)
    Record('delete')
    Delete_Next(node)
end
)";

std::vector<std::string> g_records;

template <class T>
T* Object(lua_State* L, int index)
{
    const lua_tinker::user* record = lua_tinker::to_user(L, index);
    return record ? static_cast<T*>(record->m_p) : nullptr;
}

void RegisterNatives(ks::script::CLuaTinkerWrapper* wrapper)
{
    lua_State* L = wrapper->GetState();
    lua_register(L, "Record", [](lua_State* S) -> int {
        g_records.push_back(luaL_checkstring(S, 1));
        return 0;
    });
    lua_register(L, "Node_Name", [](lua_State* S) -> int {
        lua_pushstring(S, NameOf(Object<KS_UIModelDraw>(S, 1)).c_str());
        return 1;
    });
    lua_register(L, "Block_Get_Int", [](lua_State* S) -> int {
        KS_UI_Lua_Param* block = Object<KS_UI_Lua_Param>(S, 1);
        lua_pushinteger(S, block ? block->Get_Int(static_cast<int32_t>(luaL_checkinteger(S, 2))) : -99);
        return 1;
    });
    lua_register(L, "Set_ReUpdate", [](lua_State* S) -> int {
        if (KS_UIModelDraw* node = Object<KS_UIModelDraw>(S, 1))
            node->m_ReUpdate = true;
        return 0;
    });
    // The sibling after the node leaves and goes back to the pool.
    lua_register(L, "Delete_Next", [](lua_State* S) -> int {
        KS_UIModelDraw* node = Object<KS_UIModelDraw>(S, 1);
        KS_UIModelDraw* parent = node ? node->m_Parent : nullptr;
        if (!parent)
            return 0;
        auto& list = parent->m_Children;
        for (size_t i = 0; i + 1 < list.size(); ++i) {
            if (list[i] == node) {
                KS_UIModelDraw* next = list[i + 1];
                next->Remove_Parent();
                Get_UIModelDrawManager()->Del(next);
                break;
            }
        }
        return 0;
    });
}

const char kCentred[] = "\"Horizontal Parent\": 1, \"Vertical Parent\": 1, \"Horizontal\": 1, \"Vertical\": 1, ";

// The node gets a Lua unit of class "T".
void SetLua(KS_UIModelDraw* node, int type, const char* f1, const char* f2)
{
    auto* lua = static_cast<KS_UI_Unit_Lua*>(node->m_Model->Add_Unit(UNIT_LUA));
    lua->m_LuaType = type;
    lua->m_ClassName = "T";
    lua->m_Function1Name = f1;
    lua->m_Function2Name = f2;
}

class NodeUpdate : public scenetest::SceneGLTest {
protected:
    void SetUp() override
    {
        SceneGLTest::SetUp();
        g_records.clear();
    }
    void TearDown() override
    {
        Set_Current_Script(nullptr);
        SceneGLTest::TearDown();
        if (m_Script)
            m_Manager.Release(m_Script);
    }
    void UseScript()
    {
        m_Script = m_Manager.Load(m_Folder.Write("update.lua", kScript).c_str(), RegisterNatives);
        ASSERT_EQ(m_Script->GetRunResult(), KS_ScriptRun::Completed);
        Set_Current_Script(m_Script);
    }
    // Which nodes of the list an update reached: their world matrix is captured anew.
    std::string Updated(KS_UIModelDraw* root, const std::vector<const char*>& names, uint32_t elapsed = 0)
    {
        for (const char* name : names)
            Named(root, name)->m_MeshDraw->m_WorldMatrix.m[0] = 99.0f;
        root->Update(elapsed, 0);
        std::string text;
        for (const char* name : names)
            if (Named(root, name)->m_MeshDraw->m_WorldMatrix.m[0] != 99.0f)
                text += (text.empty() ? "" : ",") + std::string(name);
        return text;
    }

    KS_ScriptManager m_Manager;
    KS_Script* m_Script = nullptr;
};

}  // namespace

TEST_F(NodeUpdate, ChoiceRows)
{
    struct Row {
        int c, e;
        const char* updated;
    };
    const Row rows[] = {
        {0, 0, "a,b,c"}, {1, 0, "a"}, {2, 3, "b,c"}, {3, 1, "a,c"}, {2, 2, "b"},
        {2, 4, ""},      {4, 0, ""},  {1, 3, "a,b,c"}, {-1, 0, ""},
    };
    for (const Row& row : rows) {
        KS_UIModelDraw* root = Load(NodeShape{"root", 100, 100, 1, "", {NodeShape{"a", 10, 10, 2}, NodeShape{"b", 10, 10, 0},
                                                                      NodeShape{"c"}}});
        auto* choice = static_cast<KS_UI_Unit_Choice*>(root->m_Model->Add_Unit(UNIT_CHOICE));
        choice->Set_Choice(row.c);
        choice->Set_EndChoice(row.e);
        const std::string updated = Updated(root, {"a", "b", "c"});
        if (row.c == 0) {
            EXPECT_EQ(updated, "b,c");  // without a choice "Show" 2 keeps a out
            continue;
        }
        EXPECT_EQ(updated, row.updated) << row.c << "," << row.e;
        // The chosen children are shown; the others keep their "Show".
        for (const char* name : {"a", "b", "c"}) {
            const bool chosen = std::string(row.updated).find(name) != std::string::npos;
            const int32_t before = std::string(name) == "a" ? 2 : std::string(name) == "b" ? 0 : 1;
            EXPECT_EQ(Named(root, name)->m_Model->GetShow(), chosen ? 1 : before) << row.c << "," << row.e << " " << name;
        }
    }
}

// "Show" 2 stops the subtree; "Show" 0 updates the node and its children.
TEST_F(NodeUpdate, ShowZeroAndTwo)
{
    KS_UIModelDraw* root = Load(NodeShape{"root", 100, 100, 1, "", {
        NodeShape{"hidden", 10, 10, 2, "", {NodeShape{"h1"}}}, NodeShape{"selfless", 10, 10, 0, "", {NodeShape{"s1"}}},
        NodeShape{"many", 10, 10, 5, "", {NodeShape{"m1"}}}}});
    EXPECT_EQ(Updated(root, {"hidden", "h1", "selfless", "s1", "many", "m1"}), "selfless,s1");
}

// Type 3 wraps the node's update (Function1 first, with the elapsed word, Function2 last);
// type 1 replaces the node's whole update; without Function2 a type-1 node updates normally.
TEST_F(NodeUpdate, LuaHooksInOrder)
{
    UseScript();
    KS_UIModelDraw* root = Load(NodeShape{"root", 100, 100, 1, "", {
        NodeShape{"wrap", 10, 10, 1, "", {NodeShape{"w1"}}}, NodeShape{"replaced", 10, 10, 1, "", {NodeShape{"r1"}}},
        NodeShape{"plain1", 10, 10, 1, "", {NodeShape{"p1"}}}, NodeShape{"hiddenWrap", 10, 10, 2}}});
    SetLua(root, 3, "before", "after");
    SetLua(Named(root, "wrap"), 3, "before", "after");
    SetLua(Named(root, "w1"), 3, "before", "");
    SetLua(Named(root, "replaced"), 1, "", "replace");
    SetLua(Named(root, "plain1"), 1, "replace", "");
    SetLua(Named(root, "hiddenWrap"), 3, "before", "after");
    const std::string updated = Updated(root, {"wrap", "w1", "replaced", "r1", "plain1", "p1"}, 4321);
    EXPECT_EQ(updated, "wrap,w1,plain1,p1");
    EXPECT_EQ(evtest::Joined(g_records),
              "before root/root 4321, before root/wrap 4321, before wrap/w1 4321, after wrap, replace replaced, "
              "before root/hiddenWrap 4321, after root");
    // Without a current script nothing is called and type 1 updates normally.
    Set_Current_Script(nullptr);
    g_records.clear();
    EXPECT_EQ(Updated(root, {"replaced", "r1"}), "replaced,r1");
    EXPECT_TRUE(g_records.empty());
}

// A pass that leaves the reUpdate flag set runs again, at most 8 more times a frame, each
// repeat logged.
TEST_F(NodeUpdate, ReUpdateRepeatsUpToTheCap)
{
    UseScript();
    KS_UIModelDraw* root = Load(NodeShape{"root", 100, 100, 1, "", {NodeShape{"box", 10, 10, 1, "", {NodeShape{"kid"}}}}});
    SetLua(Named(root, "kid"), 3, "again", "");
    kstest::LogCapture capture;
    root->Update(0, 0);
    const std::string log = capture.Take();
    size_t lines = 0;
    const std::string line = "[ks::ui::KS_UIModelDraw::Update] #### Update Re Update : true\n";
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
        ++lines;
    EXPECT_EQ(lines, 8u) << log;
    EXPECT_EQ(g_records.size(), 9u);
    EXPECT_FALSE(Named(root, "box")->m_ReUpdate);
}

// A hook that deletes the next sibling: the pass over the list re-reads its length.
TEST_F(NodeUpdate, HookDeletingNodes)
{
    UseScript();
    KS_UIModelDraw* root = Load(NodeShape{"root", 100, 100, 1, "", {NodeShape{"a"}, NodeShape{"killer"}, NodeShape{"victim"}}});
    SetLua(Named(root, "killer"), 3, "delete", "");
    root->Update(0, 0);
    EXPECT_EQ(evtest::Joined(g_records), "delete");
    ASSERT_EQ(root->m_Children.size(), 2u);
    EXPECT_EQ(NameOf(root->m_Children[1]), "killer");
    EXPECT_EQ(root->Get_Child_Count(), 2u);
}

// A Node unit stacks its shown, draw-rectangle items one after another in its frame.
TEST_F(NodeUpdate, NodeUnitStacksItems)
{
    const char* rect = "\"Is Draw Rect\": \"true\", ";
    for (int type : {0, 1}) {
        KS_UIModelDraw* root = Load(NodeShape{"root", 100, 100, 1, std::string(kCentred), {
            NodeShape{"i1", 40, 20, 1, rect}, NodeShape{"i2", 50, 30, 1, rect}, NodeShape{"off", 10, 10, 2, rect},
            NodeShape{"norect", 10, 10}, NodeShape{"i3", 10, 10, 1, rect}, NodeShape{"unlisted", 10, 10, 1, rect}}});
        auto* items = static_cast<KS_UI_Unit_Node*>(root->m_Model->Add_Unit(UNIT_NODE));
        items->m_NodeType = type;
        for (const char* name : {"i1", "i2", "off", "norect", "i3"})
            items->Add_Item(Named(root, name));
        KS_UIModelDraw* stranger = Load(NodeShape{"stranger"});
        items->Add_Item(stranger);  // listed, but no child: not laid out here
        stranger->m_MeshDraw->m_WorldMatrix.m[0] = 99.0f;
        EXPECT_EQ(Updated(root, {"i1", "i2", "off", "norect", "i3", "unlisted"}), "i1,i2,i3");
        EXPECT_EQ(stranger->m_MeshDraw->m_WorldMatrix.m[0], 99.0f);
        // Each item's left (or top) edge where the one before it ends.
        auto edge = [&](const char* name) {
            float box[4];
            Named(root, name)->Get_Draw_Rect(box);
            return box[type ? 0 : 1];
        };
        EXPECT_FLOAT_EQ(edge("i2") - edge("i1"), type ? 40.0f : 20.0f);
        EXPECT_FLOAT_EQ(edge("i3") - edge("i1"), type ? 90.0f : 50.0f);
        // Brought to the front, an item is still the unit's and still updated.
        EXPECT_TRUE(root->Last_Child(Named(root, "i1")));
        EXPECT_EQ(Updated(root, {"i1", "i2", "unlisted"}), "i1,i2");
    }
}

// A render-target node updates its children only while its own "Show" is 0.
TEST_F(NodeUpdate, RenderTargetChildren)
{
    const std::string rt = "\"RenderTarget\": {\"Type\": 3}, ";
    KS_UIModelDraw* root = Load(NodeShape{"root", 100, 100, 1, "", {
        NodeShape{"shown", 10, 10, 1, rt, {NodeShape{"s1"}}}, NodeShape{"self", 10, 10, 0, rt, {NodeShape{"z1"}}}}});
    EXPECT_TRUE(Named(root, "shown")->Is_RT());
    EXPECT_EQ(Updated(root, {"shown", "s1", "self", "z1"}), "shown,self,z1");
}

// Move units of Condition 3, 4 and 5 keep their range centred on the parent's mesh: the knob's
// position (the unit's "Pos") is re-expressed in the moved range, the drag position follows it,
// and the node's own position is left as authored. Condition 5 moves both ranges once either is
// off centre.
TEST_F(NodeUpdate, MoveReanchoring)
{
    struct Row {
        int condition;
        float parent[2];
        float box[4];      // Left, Top, Right, Bottom as loaded
        float posX, posY;  // the unit's afterwards, from 30 and 20
        float range[4];
    };
    const Row rows[] = {
        {3, {100, 60}, {-10, -10, 10, 10}, 30 - 40, 20, {-50, -10, 50, 10}},
        {4, {100, 60}, {-10, -10, 10, 10}, 30, 20 - 20, {-10, -30, 10, 30}},
        {5, {100, 60}, {-10, -10, 10, 10}, 30 - 40, 20 - 20, {-50, -30, 50, 30}},
        {5, {100, 60}, {-50, -10, 10, 10}, 30, 20 - 20, {-50, -30, 50, 30}},
        {5, {400, 100}, {-100, -50, 100, 30}, 30 - 100, 20, {-200, -50, 200, 50}},
        {5, {100, 60}, {-50, -30, 10, 10}, 30, 20, {-50, -30, 10, 10}},
        {3, {100, 60}, {-50, -10, 10, 10}, 30, 20, {-50, -10, 10, 10}},
        {1, {100, 60}, {-10, -10, 10, 10}, 30, 20, {-10, -10, 10, 10}},
    };
    for (const Row& row : rows) {
        const std::string move = "\"Move\": {\"Type\": 7, \"Condition\": " + std::to_string(row.condition) +
                                 ", \"Left\": " + std::to_string(row.box[0]) + ", \"Top\": " + std::to_string(row.box[1]) +
                                 ", \"Right\": " + std::to_string(row.box[2]) + ", \"Bottom\": " +
                                 std::to_string(row.box[3]) + ", \"Pos x\": 30, \"Pos y\": 20}, ";
        KS_UIModelDraw* root = Load(NodeShape{"root", row.parent[0], row.parent[1], 1, "", {
            NodeShape{"knob", 10, 10, 1, "\"Pos x\": 7, \"Pos y\": 9, " + move}}});
        KS_UIModelDraw* knob = Named(root, "knob");
        auto* unit = knob->m_Model->Get<KS_UI_Unit_Move>();
        ASSERT_NE(unit, nullptr);
        root->Update(0, 0);
        const std::string what = std::to_string(row.condition) + " " + std::to_string(row.parent[0]) + " " +
                                 std::to_string(row.box[0]) + " " + std::to_string(row.box[1]);
        EXPECT_FLOAT_EQ(knob->m_Model->m_Pos[0], 7) << what;
        EXPECT_FLOAT_EQ(knob->m_Model->m_Pos[1], 9) << what;
        EXPECT_FLOAT_EQ(unit->m_PosX, row.posX) << what;
        EXPECT_FLOAT_EQ(unit->m_PosY, row.posY) << what;
        EXPECT_FLOAT_EQ(unit->m_DragX, row.posX) << what;
        EXPECT_FLOAT_EQ(unit->m_DragY, row.posY) << what;
        EXPECT_FLOAT_EQ(unit->m_Left, row.range[0]) << what;
        EXPECT_FLOAT_EQ(unit->m_Top, row.range[1]) << what;
        EXPECT_FLOAT_EQ(unit->m_Right, row.range[2]) << what;
        EXPECT_FLOAT_EQ(unit->m_Bottom, row.range[3]) << what;
    }
}

// Parent 100 wide, Condition 3, box -10..10, "Pos x" 30: re-anchored, the knob stands at -10,
// and a drag of one pixel moves it one pixel; the node's saved position stays as authored.
TEST_F(NodeUpdate, MoveReanchoringThenDraggingOnePixel)
{
    const std::string move =
        R"("Move": {"Type": 7, "Condition": 3, "Left": -10, "Top": -10, "Right": 10, "Bottom": 10, "Pos x": 30}, )";
    KS_UIModelDraw* root = Load(NodeShape{"root", 100, 60, 1, kCentred, {NodeShape{"knob", 10, 10, 1, kCentred + move}}});
    KS_UIModelDraw* knob = Named(root, "knob");
    auto knobX = [&]() {
        root->Update(0, 0);
        return knob->m_MeshDraw->m_WorldMatrix.m[12] - root->m_MeshDraw->m_WorldMatrix.m[12];
    };
    EXPECT_FLOAT_EQ(knobX(), -10.0f);
    EXPECT_FLOAT_EQ(knobX(), -10.0f) << "re-anchored once";
    const float at[2] = {knob->m_MeshDraw->m_WorldMatrix.m[12], knob->m_MeshDraw->m_WorldMatrix.m[13]};
    const float by[2] = {at[0] + 1.0f, at[1]};
    root->Touch_Down(at, nullptr, false);
    root->Touch_Drag(by, nullptr, false);
    root->Touch_Up(by, nullptr, false);
    EXPECT_FLOAT_EQ(knobX(), -9.0f);
    EXPECT_FLOAT_EQ(knob->m_Model->m_Pos[0], 0.0f);
    ASSERT_EQ(root->Save_File(m_Folder.File("knob.kss").c_str()), 1);
    KS_UIModelDraw* saved = Get_UIModelDrawManager()->New();
    m_Loaded.push_back(saved);
    ASSERT_TRUE(saved->Load_File(m_Folder.File("knob.kss").c_str()));
    EXPECT_FLOAT_EQ(Named(saved, "knob")->m_Model->m_Pos[0], 0.0f);
    EXPECT_FLOAT_EQ(Named(saved, "knob")->m_Model->Get<KS_UI_Unit_Move>()->m_PosX, -9.0f);
}

// A test-made timeline: the node's "Position" follows its track while playing, holds while
// paused and goes back to the first key after a stop and a new play.
TEST_F(NodeUpdate, TimelineApply)
{
    ks::timeline::KS_Timeline timeline;
    auto* position = static_cast<ks::timeline::KS_TrackVector3*>(timeline.AddTrack("Position", 2));
    const float k0[3] = {0, 0, 0}, k1[3] = {10, 20, 30};
    position->SetKey(2.0f, k1);
    position->SetKey(0.0f, k0);
    auto* scale = static_cast<ks::timeline::KS_TrackVector3*>(timeline.AddTrack("Scale", 2));
    (void)scale;  // no keys: the scale is left alone
    KS_UIModelDraw* root = Load(NodeShape{"root", 100, 100, 1, "", {NodeShape{"mover"}}});
    KS_UIModelDraw* mover = Named(root, "mover");
    auto* unit = static_cast<KS_UI_Unit_Timeline*>(mover->m_Model->Add_Unit(UNIT_TIMELINE));
    unit->m_Timeline = &timeline;
    mover->Bind_Timeline();
    ASSERT_EQ(mover->m_TrackBindings.size(), 3u);
    EXPECT_EQ(mover->m_TrackBindings[1].m_Track, nullptr);  // no "Rotation" track

    root->Update(1000, 0);  // not playing
    EXPECT_FLOAT_EQ(mover->m_Model->m_Pos[0], 0.0f);
    mover->Control_Timeline(0);
    root->Update(1000, 0);
    EXPECT_FLOAT_EQ(unit->m_Time, 1.0f);
    EXPECT_FLOAT_EQ(mover->m_Model->m_Pos[0], 5.0f);
    EXPECT_FLOAT_EQ(mover->m_Model->m_Pos[2], 15.0f);
    EXPECT_FLOAT_EQ(mover->m_Model->m_Scale[0], 1.0f);
    mover->Control_Timeline(1);
    root->Update(1000, 0);
    EXPECT_FLOAT_EQ(mover->m_Model->m_Pos[1], 10.0f);
    mover->Control_Timeline(0);
    root->Update(5000, 0);
    EXPECT_FLOAT_EQ(mover->m_Model->m_Pos[1], 20.0f);  // past the last key
    mover->Control_Timeline(2);
    EXPECT_FALSE(unit->m_Playing);
    EXPECT_FLOAT_EQ(unit->m_Time, 0.0f);
    EXPECT_FLOAT_EQ(timeline.m_Time, 0.0f);
    mover->Control_Timeline(7);
    EXPECT_FALSE(unit->m_Playing);
    // A hidden node's timeline does not advance.
    mover->Control_Timeline(0);
    mover->m_Model->SetShow(2);
    root->Update(1000, 0);
    EXPECT_FLOAT_EQ(unit->m_Time, 0.0f);
    unit->m_Timeline = nullptr;
}

// Two nodes of a scene file name one timeline file: each plays at its own time, and a
// four-value track under a node parameter's name is not applied to the node.
TEST_F(NodeUpdate, NodesSharingATimelineFilePlayAtTheirOwnTimes)
{
    const std::string file = m_Folder.Write(
        "moves.json",
        "{\"Timeline\":{\"Count\":2,\"TrackList\":{"
        "\"Track_0\":{\"Name\":\"Position\",\"Type\":2,\"Count\":2,\"Key\":{\"Index_0\":{\"Time\":0,\"X\":0,\"Y\":0,"
        "\"Z\":0},\"Index_1\":{\"Time\":2,\"X\":10,\"Y\":20,\"Z\":30}}},"
        "\"Track_1\":{\"Name\":\"Rotation\",\"Type\":3,\"Count\":1,\"Key\":{\"Index_0\":{\"Time\":0,\"X\":9,\"Y\":9,"
        "\"Z\":9,\"W\":9}}}}}}");
    const std::string block = "\"Timeline\": {\"Timeline File\": \"" + file + "\"}, ";
    KS_UIModelDraw* root = Load(NodeShape{"root", 100, 100, 1, "", {NodeShape{"a", 10, 10, 1, block},
                                                                   NodeShape{"b", 10, 10, 1, block}}});
    KS_UIModelDraw* a = Named(root, "a");
    KS_UIModelDraw* b = Named(root, "b");
    auto* ta = a->m_Model->Get<KS_UI_Unit_Timeline>();
    auto* tb = b->m_Model->Get<KS_UI_Unit_Timeline>();
    ASSERT_NE(ta->m_Timeline, nullptr);
    EXPECT_EQ(ta->m_Timeline, tb->m_Timeline);
    EXPECT_EQ(ta->m_Timeline->m_RefCount, 2);
    a->Control_Timeline(0);
    b->Control_Timeline(0);
    root->Update(500, 0);
    EXPECT_FLOAT_EQ(a->m_Model->m_Pos[0], 2.5f);
    EXPECT_FLOAT_EQ(b->m_Model->m_Pos[0], 2.5f);  // not 5: a's frame did not move b's time
    EXPECT_FLOAT_EQ(a->m_Model->m_Rotate[0], 0.0f);
    b->Control_Timeline(1);
    root->Update(500, 0);
    EXPECT_FLOAT_EQ(a->m_Model->m_Pos[0], 5.0f);
    EXPECT_FLOAT_EQ(b->m_Model->m_Pos[0], 2.5f);
}

// A "Color" track drives the node's Color unit while the timeline plays: only a four-value
// track with keys writes R, G, B and A.
TEST_F(NodeUpdate, ColorTrackTintsTheColorUnit)
{
    const std::string keys = "\"Key\":{\"Index_0\":{\"Time\":0,\"X\":0,\"Y\":0,\"Z\":0,\"W\":0},"
                             "\"Index_1\":{\"Time\":2,\"X\":1,\"Y\":0.5,\"Z\":0.25,\"W\":1}}";
    struct Row {
        const char* what;
        const char* name;
        int type;
        bool withKeys;
        float expected[4];
    };
    const Row rows[] = {
        {"four values", "Color", 3, true, {0.5f, 0.25f, 0.125f, 0.5f}},
        {"three values", "Color", 2, true, {0.2f, 0.3f, 0.4f, 0.9f}},
        {"no keys", "Color", 3, false, {0.2f, 0.3f, 0.4f, 0.9f}},
        {"another name", "Colour", 3, true, {0.2f, 0.3f, 0.4f, 0.9f}},
    };
    int file = 0;
    for (const Row& row : rows) {
        const std::string track = "{\"Timeline\":{\"Count\":1,\"TrackList\":{\"Track_0\":{\"Name\":\"" +
                                  std::string(row.name) + "\",\"Type\":" + std::to_string(row.type) + ",\"Count\":" +
                                  (row.withKeys ? "2," + keys : std::string("0")) + "}}}}";
        const std::string path = m_Folder.Write("tint" + std::to_string(file++) + ".json", track);
        const std::string block = "\"Timeline\": {\"Timeline File\": \"" + path +
                                  "\"}, \"Color\": {\"Type\": 0, \"Count\": 0, \"R\": 0.2, \"G\": 0.3, "
                                  "\"B\": 0.4, \"A\": 0.9, \"ID\": 0}, ";
        KS_UIModelDraw* root = Load(NodeShape{"root", 100, 100, 1, "", {NodeShape{"tinted", 10, 10, 1, block}}});
        KS_UIModelDraw* tinted = Named(root, "tinted");
        auto* color = tinted->m_Model->Get<KS_UI_Unit_Color>();
        ASSERT_NE(color, nullptr) << row.what;
        ASSERT_EQ(color->m_Params.size(), 1u);
        root->Update(1000, 0);  // not playing yet
        EXPECT_FLOAT_EQ(color->m_R, 0.2f) << row.what;
        tinted->Control_Timeline(0);
        root->Update(1000, 0);
        const float got[4] = {color->m_R, color->m_G, color->m_B, color->m_A};
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(got[c], row.expected[c]) << row.what << ", channel " << c;
    }
}

// The update pass advances a node's emitter and its skeleton by the frame's time.
TEST_F(NodeUpdate, EmittersAndSkeletonsAdvanceWithTheFrame)
{
    const std::string particles = m_Folder.Write(
        "fx.json", "{\"EmittingRate\":10,\"ParticleLimit\":20,\"ParticleLife\":9,\"Loop\":\"true\"}");
    const std::string atlas = m_Folder.Write(
        "s.atlas", "page.png\nsize: 16,16\nbody\n  xy: 0, 0\n  size: 8, 8\n");
    const std::string skeleton = m_Folder.Write(
        "s.json", "{\"bones\":[{\"name\":\"root\"}],\"animations\":{\"one\":{\"bones\":{\"root\":{\"rotate\":"
                  "[{\"time\":1,\"angle\":5}]}}}}}");
    const std::string fields = "\"UIEffect\": {\"Type\": 0, \"File\": \"" + particles + "\"}, \"2D Spine\": {\"Type\": 0, "
                               "\"Spine File\": \"" + skeleton + "\", \"Atlas File\": \"" + atlas +
                               "\", \"Animation ID\": 0}, ";
    KS_UIModelDraw* root = Load(NodeShape{"root", 100, 100, 1, "", {NodeShape{"fx", 10, 10, 1, fields}}});
    KS_UIModelDraw* fx = Named(root, "fx");
    auto* effect = fx->m_Model->Get<KS_UI_Unit_UIEffect>();
    auto* spine = fx->m_Model->Get<KS_UI_Unit_2DSpine>();
    ASSERT_NE(effect->m_Emitter, nullptr);
    ASSERT_NE(spine->m_Instance, nullptr);
    root->Update(350, 0);
    EXPECT_EQ(effect->m_Emitter->m_ParticleCount, 3);
    EXPECT_FLOAT_EQ(spine->m_Instance->m_Time, 0.35f);
    root->Update(700, 0);  // 1.05 s: the skeleton's one-second animation starts again
    EXPECT_EQ(effect->m_Emitter->m_ParticleCount, 10);
    EXPECT_FLOAT_EQ(spine->m_Instance->m_Time, 0.0f);
    fx->m_Model->SetShow(2);
    root->Update(350, 0);  // hidden: nothing moves
    EXPECT_EQ(effect->m_Emitter->m_ParticleCount, 10);
    EXPECT_FLOAT_EQ(spine->m_Instance->m_Time, 0.0f);
}
