// A scene tree's budget: what its nodes hold is weighed (frames, mesh vertices and indices,
// texts as well as nodes), List Board copies spend it like the item they copy, loads, fills and
// frames that events add to a live tree spend what that tree has left, one line for each load it
// refuses, and released nodes give their weight back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "EventFixture.h"
#include "SceneText.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/SceneBudget.h"
#include "KSSpine/SpineFixture.h"
#include "effect/KS_Emitter.h"

using namespace evtest;
using ks::effect::KS_Emitter;
using ks::ui::KS_UI_Unit_ListBoard;
using ks::ui::KS_UI_Unit_2DSpine;
using ks::ui::KS_UI_Unit_UIEffect;
using ks::ui::KSS_UI_Event_Stack;
using ks::ui::SceneBudget;
using scenetest::NodeShape;
using scenetest::Scene;

namespace {

const int64_t kNone = KSS_UI_Event_Stack::kNoValue;

// Every node of the subtree, weighed afresh from its model.
int64_t Weigh(const KS_UIModelDraw* top)
{
    int64_t weight = 0;
    std::vector<const KS_UIModelDraw*> pending{top};
    while (!pending.empty()) {
        const KS_UIModelDraw* node = pending.back();
        pending.pop_back();
        weight += SceneBudget::Model(node->m_Model);
        for (const KS_UIModelDraw* child : node->m_Children)
            pending.push_back(child);
    }
    return weight;
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::string Board(int count, const std::string& item)
{
    return "\"List Board\": {\"Type\": 13, \"Count\": " + std::to_string(count) + ", \"Item Name\": \"" + item +
           "\", \"Line Count\": 16}, ";
}

const char kSpent[] = "# Tree at its budget of 128 MB : nothing more in this load";

class TreeBudget : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (KS_UIModelDraw* node : nodes)
            ks::ui::Get_UIModelDrawManager()->Del(node);
    }
    KS_UIModelDraw* Keep(KS_UIModelDraw* node)
    {
        nodes.push_back(node);
        return node;
    }

    ks::test::TempFolder folder;
    std::vector<KS_UIModelDraw*> nodes;
};

}  // namespace

// A List Board's items carry the item's frames, mesh and text: copies spend the tree's budget by
// what they hold, whole items while one fits, with one line; the weights the nodes keep add up
// to the tree's. Unweighed, these boards hold 1.28 million frames, 170 MB of mesh and 58 MB of
// text (230 MB of it as held).
TEST_F(TreeBudget, ListBoardItemsWeighWhatTheyHold)
{
    const std::string text(90000, 'x');
    struct Row {
        const char* what;
        std::string item;  // the item's fields
        int count;
    };
    const Row rows[] = {
        {"10,000 frames an item",
         R"("Texture": {"Type": 1, "Count": 10000, "Option": 1, "Select": 0, "0 Name": "", "9999 Name": ""}, )", 128},
        {"21,846 vertices and 65,532 indices an item", "", 160},
        {"90 KB of text an item", R"("String": {"Type": 6, "Count": 0, "strText": ")" + text + "\"}, ", 640},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        NodeShape item{"item", 10, 10, 1, row.item};
        std::string itemScene = Scene(item);
        if (row.item.empty()) {
            // The mesh at the index limit, its vertices left out of the file.
            itemScene = "{\"item\": {\"Model Name\": \"item\", \"Show\": 1, \"Mesh\": {\"Size x\": 10, \"Size y\": 10, "
                        "\"Size z\": 1, \"Grid x\": 1, \"Grid y\": 10922}}}";
        }
        const std::string itemPath = folder.Write("item.kss", itemScene);
        kstest::LogCapture log;
        KS_UIModelDraw* top = Keep(ks::ui::Get_UIModelDrawManager()->New());
        const std::string board =
            folder.Write("board.kss", Scene(NodeShape{"top", 10, 10, 1, Board(row.count, itemPath)}));
        ASSERT_TRUE(top->Load_File(board.c_str()));
        const std::string lines = log.Take();
        ASSERT_FALSE(top->m_Children.empty());
        const int64_t one = Weigh(top->m_Children.front());
        const int64_t weight = Weigh(top);
        EXPECT_LE(weight, SceneBudget::kLimit);
        // No room was left for one more item, and every item holds what the first does.
        EXPECT_GT(weight + one, SceneBudget::kLimit);
        EXPECT_LT(top->m_Children.size(), static_cast<size_t>(row.count));
        EXPECT_EQ(weight, SceneBudget::Model(top->m_Model) + one * static_cast<int64_t>(top->m_Children.size()));
        EXPECT_EQ(top->m_TreeWeight, weight);
        EXPECT_EQ(Occurrences(lines, kSpent), 1u) << lines.substr(0, 2000);
        ks::ui::Get_UIModelDrawManager()->Del(top);
        nodes.pop_back();
    }
}

// An effect is weighed at its most particles, its emitter's merger with them: a List Board of
// effects whose file asks for a billion particles at once stays within the tree's budget, and
// its first frame spawns no more than the emitter's cap each. An idle emitter (its file
// unreadable) weighs its merger. Unweighed, each board builds all 4,096 items: 225 MB of
// mergers, and a first frame of 41 million particles (23 GB).
TEST_F(TreeBudget, EffectsWeighTheirMostParticles)
{
    struct Row {
        const char* what;
        const char* limit;  // as the particle file writes it
        int32_t most;       // live particles an emitter holds after a frame
    };
    const Row rows[] = {
        {"a billion at once", "1000000000", KS_Emitter::kMaxParticles},
        {"past 32 bits", "3e9", KS_Emitter::kMaxParticles},
        {"infinite", "1e39", KS_Emitter::kMaxParticles},
        {"twenty", "20", 20},
        {"none: an idle emitter", nullptr, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string particles =
            row.limit ? folder.Write(std::string("fx_") + row.what + ".json",
                                     std::string("{\"EmittingRate\": 1e9, \"ParticleLimit\": ") + row.limit +
                                         ", \"ParticleLife\": 1000, \"Loop\": \"true\"}")
                      : folder.File("none.json");
        const std::string item = folder.Write(
            "item.kss",
            Scene(NodeShape{"item", 10, 10, 1, "\"UIEffect\": {\"Type\": 0, \"File\": \"" + particles + "\"}, "}));
        kstest::LogCapture log;
        KS_UIModelDraw* top = Keep(ks::ui::Get_UIModelDrawManager()->New());
        ASSERT_TRUE(top->Load_File(folder.Write("board.kss", Scene(NodeShape{"top", 10, 10, 1, Board(4096, item)})).c_str()));
        const std::string lines = log.Take();
        ASSERT_FALSE(top->m_Children.empty());
        ASSERT_LT(top->m_Children.size(), 4096u);
        const int64_t one = Weigh(top->m_Children.front());
        const int64_t weight = Weigh(top);
        EXPECT_EQ(one, SceneBudget::kNode + SceneBudget::kEmitter + int64_t{row.most} * SceneBudget::kParticle);
        EXPECT_LE(weight, SceneBudget::kLimit);
        EXPECT_GT(weight + one, SceneBudget::kLimit);
        EXPECT_EQ(top->m_TreeWeight, weight);
        EXPECT_EQ(Occurrences(lines, kSpent), 1u) << lines.substr(0, 2000);

        // The first frame: every item's emitter spawns at once, up to its cap.
        top->Update(1000, 0);
        for (const KS_UIModelDraw* copy : top->m_Children) {
            const KS_UI_Unit_UIEffect* effect = copy->m_Model->Get<KS_UI_Unit_UIEffect>();
            ASSERT_NE(effect->m_Emitter, nullptr);
            ASSERT_EQ(effect->m_Emitter->m_ParticleCount, row.most);
        }
        ks::ui::Get_UIModelDrawManager()->Del(top);
        nodes.pop_back();
    }
}

// An effect whose emitter the tree has no room for is left without one (its file kept), with one
// line; a copy of it has none either, as it was weighed.
TEST_F(TreeBudget, AnEffectWithoutRoomIsNotBuilt)
{
    const std::string particles =
        folder.Write("fx.json", "{\"EmittingRate\": 10, \"ParticleLimit\": 100, \"ParticleLife\": 9}");
    const std::string item =
        folder.Write("item.kss", Scene(NodeShape{"item", 10, 10, 1, "\"UIEffect\": {\"Type\": 0, \"File\": \"" +
                                                                         particles + "\"}, "}));
    kstest::LogCapture log;
    KS_UIModelDraw* node = Keep(ks::ui::Get_UIModelDrawManager()->New());
    {
        // A load into a tree that has less left than the emitter weighs.
        const SceneBudget budget;
        ASSERT_TRUE(SceneBudget::Take(SceneBudget::kLimit - SceneBudget::kNode - SceneBudget::kEmitter, "test"));
        ASSERT_TRUE(node->Load_File(item.c_str()));
    }
    const std::string lines = log.Take();
    const KS_UI_Unit_UIEffect* effect = node->m_Model->Get<KS_UI_Unit_UIEffect>();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->m_Emitter, nullptr);
    EXPECT_EQ(effect->m_File, particles);
    EXPECT_EQ(node->m_Weight, SceneBudget::kNode);
    EXPECT_EQ(Occurrences(lines, kSpent), 1u) << lines;
    EXPECT_NE(lines.find("[ks::ui::KS_UI_Unit_UIEffect::Load]"), std::string::npos) << lines;

    KS_UIModelDraw* copy = Keep(node->Copy(true));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_Model->Get<KS_UI_Unit_UIEffect>()->m_Emitter, nullptr);
    EXPECT_EQ(copy->m_Weight, SceneBudget::kNode);

    // With room, the same file builds it, and its copy has its own.
    KS_UIModelDraw* built = Keep(ks::ui::Get_UIModelDrawManager()->New());
    ASSERT_TRUE(built->Load_File(item.c_str()));
    KS_UIModelDraw* again = Keep(built->Copy(true));
    const KS_UI_Unit_UIEffect* copied = again->m_Model->Get<KS_UI_Unit_UIEffect>();
    ASSERT_NE(copied->m_Emitter, nullptr);
    EXPECT_NE(copied->m_Emitter, built->m_Model->Get<KS_UI_Unit_UIEffect>()->m_Emitter);
    EXPECT_EQ(again->m_Weight, SceneBudget::kNode + SceneBudget::kEmitter + 100 * SceneBudget::kParticle);
    EXPECT_EQ(built->m_Weight, again->m_Weight);
}

// A skeleton item's instance is weighed from its shared data: the bones and slots it holds, the
// timelines its longest animation applies each frame and the vertices and indices the draw of
// its attachments makes. A board of such items stays within the tree's budget; unweighed, each
// board builds all 4,096 items (20,000 bones an item: 13 GB).
TEST_F(TreeBudget, SkeletonItemsWeighTheirInstance)
{
    const std::string atlas = folder.Write("a.atlas", spinetest::AtlasText());
    auto repeat = [](const std::string& part, int n, const char* between = ",") {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += (i ? between : "") + part;
        return text;
    };
    struct Row {
        const char* what;
        int bones, slots, timelines, vertices;
    };
    const Row rows[] = {
        {"20,000 bones", 20000, 1, 0, 0},
        {"20,000 slots", 1, 20000, 0, 0},
        {"an animation of 5,000 timelines", 1, 1, 5000, 0},
        {"a mesh of 20,000 vertices", 1, 1, 0, 20000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string skin;
        if (row.vertices) {
            const std::string values = repeat("0", row.vertices * 2);
            skin = R"(, "skins": [{"name": "default", "attachments": {"s": {"m": {"type": "mesh", "path": "body",
                "uvs": [)" + values + R"(], "triangles": [0, 1, 2], "vertices": [)" + values + "]}}}}]";
        }
        const std::string skeleton = folder.Write(
            std::string("s_") + std::to_string(row.bones) + "_" + std::to_string(row.slots) + "_" +
                std::to_string(row.timelines) + "_" + std::to_string(row.vertices) + ".json",
            R"({"bones": [{"name": "root"})" + repeat(R"({})", row.bones - 1, ",").insert(0, row.bones > 1 ? "," : "") +
                R"(], "slots": [)" + repeat(R"({"name": "s", "bone": "root"})", row.slots) + "]" + skin +
                R"(, "animations": {"short": {}, "long": {"bones": {"root": {)" +
                repeat(R"("rotate": [{}])", row.timelines) + "}}}}}");
        const std::string item = folder.Write(
            "item.kss", Scene(NodeShape{"item", 10, 10, 1,
                                       "\"2D Spine\": {\"Type\": 16, \"Spine File\": \"" + skeleton +
                                           "\", \"Atlas File\": \"" + atlas + "\", \"Animation ID\": 1}, "}));
        kstest::LogCapture log;
        KS_UIModelDraw* top = Keep(ks::ui::Get_UIModelDrawManager()->New());
        ASSERT_TRUE(top->Load_File(folder.Write("board.kss", Scene(NodeShape{"top", 10, 10, 1, Board(4096, item)})).c_str()));
        const std::string lines = log.Take();
        ASSERT_FALSE(top->m_Children.empty());
        ASSERT_NE(top->m_Children.front()->m_Model->Get<KS_UI_Unit_2DSpine>()->m_Instance, nullptr);
        EXPECT_LT(top->m_Children.size(), 4096u);
        const int64_t one = Weigh(top->m_Children.front());
        const int64_t weight = Weigh(top);
        EXPECT_EQ(one, SceneBudget::kNode + SceneBudget::kSkeleton + row.bones * SceneBudget::kBone +
                           row.slots * SceneBudget::kSlot + row.timelines * SceneBudget::kTimeline +
                           row.vertices * SceneBudget::kVertex + (row.vertices ? 3 : 0) * SceneBudget::kIndex);
        EXPECT_LE(weight, SceneBudget::kLimit);
        EXPECT_GT(weight + one, SceneBudget::kLimit);
        EXPECT_EQ(top->m_TreeWeight, weight);
        EXPECT_EQ(Occurrences(lines, kSpent), 1u) << lines.substr(0, 2000);
        ks::ui::Get_UIModelDrawManager()->Del(top);
        nodes.pop_back();
    }
}

// Loads into a live tree by events spend what the tree has left, whatever loads came before:
// a scene loaded into the tree every drain, a scene loading itself a level deeper every drain,
// and list fills of heavy items or of more items than a board takes. Each load the tree has no
// room (or depth) for builds nothing and writes one line.
TEST_F(TreeBudget, EventLoadsSpendWhatTheTreeHasLeft)
{
    const std::string leaf = folder.Write("leaf.kss", Scene(NodeShape{"leaf"}));
    // 4,097 nodes: a sheet and its 4,096 leaves.
    const std::string sheet = folder.Write("sheet.kss", Scene(NodeShape{"sheet", 10, 10, 1, Board(4096, leaf)}));
    const std::string self = folder.Write(
        "self.kss", Scene(NodeShape{"self", 10, 10, 1, R"("UI Event": {"Type": 11, "Count": 1, "Event ID": 7}, )"}));
    for (int i = 0; i < 16; ++i)
        folder.Write("heavy_" + std::to_string(i) + ".json", "{}");
    // Data files without end: every numbered name resolves to this one (".." after a name that
    // is no folder is taken off before the file system is asked).
    folder.Write("one.json", "{}");
    const std::string endless = folder.File("many") + ",json/../one.json," + leaf;
    const int64_t perNode = SceneBudget::kNode;
    const int32_t deepest = KS_UIModelDraw::kMaxDepth;
    struct Row {
        const char* what;
        ks::ui::KSS_UI_Event event;
        int drains;
        bool deeper;                                   // each drain's trigger names the newest scene
        std::function<int64_t(KS_UIModelDraw*)> held;  // what the row counts
        int64_t most;                                  // at most that many
        int64_t least;                                 // and at least that many
        const char* line;
        size_t lines;
    };
    auto sheetsIn = [](KS_UIModelDraw* root) { return static_cast<int64_t>(root->m_Children.size()) - 1; };
    auto depth = [](KS_UIModelDraw* root) {
        int64_t levels = 0;
        for (KS_UIModelDraw* node = root; !node->m_Children.empty(); node = node->m_Children.back())
            ++levels;
        return levels;
    };
    auto items = [](KS_UIModelDraw* root) { return static_cast<int64_t>(Named(root, "list")->m_Children.size()); };
    const int64_t sheets = (SceneBudget::kLimit / perNode - 2) / 4097;
    const Row rows[] = {
        // Unbounded: 16 sheets, 65,553 nodes.
        {"a sheet loaded into the tree every drain", Event(500, 11, 1, 0, 0, 0, sheet.c_str()), 16, false, sheetsIn,
         sheets + 1, sheets + 1, kSpent, 16 - static_cast<size_t>(sheets)},
        // Unbounded: a level a drain without end.
        {"a scene loading itself a level deeper every drain", Event(500, 11, 7, 0, 0, 0, self.c_str()),
         deepest + 5, true, depth, deepest, deepest, "# Deeper than 1024 levels : nothing more in this load", 5},
        // Unbounded: 16 items of 4,097 nodes.
        {"a fill of 16 sheets", Event(500, 30, 2, 0, 0, 0, (folder.File("heavy") + ",json," + sheet).c_str()), 1,
         false, items, sheets, sheets, kSpent, 1},
        // Unbounded: an item for every data file.
        {"a fill of endless leaves", Event(500, 30, 2, 0, 0, 0, endless.c_str()), 1,
         false, items, KS_UI_Unit_ListBoard::kItemLimit, KS_UI_Unit_ListBoard::kItemLimit,
         "# Fill : no item from 4096 on", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        KS_UIModelDraw* root = Keep(BuildTree(R"({"Name": "root", "ID": 1, "Scene Root": true, "Child List": [
            {"Name": "list", "ID": 2, "List Board": {"Line Count": 16}}]})"));
        if (row.deeper) {
            // The scene itself first, as the tree's only branch.
            root = Keep(ks::ui::Get_UIModelDrawManager()->New());
            ASSERT_TRUE(root->Load_File(self.c_str()));
        }
        KS_UIEvent table;
        table.m_EventMap[500] = row.event;
        kstest::LogCapture log;
        KS_UIModelDraw* newest = root;
        for (int drain = 0; drain < row.drains; ++drain) {
            table.Process(KSS_UI_Event_Stack(500, newest, nullptr, kNone));
            if (row.deeper && !newest->m_Children.empty())
                newest = newest->m_Children.back();
        }
        const std::string lines = log.Take();
        EXPECT_LE(row.held(root), row.most);
        EXPECT_GE(row.held(root), row.least);
        EXPECT_LE(root->m_TreeWeight, SceneBudget::kLimit);
        EXPECT_EQ(root->m_TreeWeight, Weigh(root));
        EXPECT_EQ(Occurrences(lines, row.line), row.lines) << lines.substr(0, 2000);
        ks::ui::Get_UIModelDrawManager()->Del(root);
        nodes.pop_back();
        if (row.deeper) {
            ks::ui::Get_UIModelDrawManager()->Del(nodes.back());
            nodes.pop_back();
        }
    }
}

// A child scene opened and closed again and again (type 8, then type 9): each close gives the
// child's weight back, so every opening loads the whole child, though three of them at once would
// not fit the tree's budget. Type 24's frames are weighed the same, and given back when removed.
// Texture sizes come from files: any size weighs without an overflow or an undefined cast,
// and one past the budget weighs more than it.
TEST(SceneBudgetPixels, AnySizeWeighs)
{
    const double inf = INFINITY;
    const struct {
        double width, height;
        int64_t weight;  // -1: more than the budget
    } rows[] = {
        {640, 480, 640 * 480 * SceneBudget::kPixel},
        {2.9, 3.5, 2 * 3 * SceneBudget::kPixel},
        {0.5, 100, 0},
        {-4, 4, 0},
        {std::nan(""), 4, 0},
        {4, std::nan(""), 0},
        {2147483647.0, 2147483647.0, -1},
        {1e30, 1e30, -1},
        {inf, 1, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
        const int64_t weight = SceneBudget::Pixels(row.width, row.height);
        if (row.weight < 0)
            EXPECT_GT(weight, SceneBudget::kLimit);
        else
            EXPECT_EQ(weight, row.weight);
    }
}

TEST_F(TreeBudget, ReleasedNodesGiveTheirWeightBack)
{
    const std::string item = folder.Write(
        "item.kss", Scene(NodeShape{"item", 10, 10, 1,
                                   R"("String": {"Type": 6, "Count": 0, "strText": ")" + std::string(20000, 'x') +
                                       "\"}, "}));
    const std::string child = folder.Write("child.kss", Scene(NodeShape{"child", 10, 10, 1, Board(1000, item)}));
    KS_UIModelDraw* root = Keep(BuildTree(R"({"Name": "root", "ID": 1, "Scene Root": true,
                                               "Texture": {"Frames": 0, "Option": 1}})"));
    const int64_t bare = root->m_TreeWeight;
    ASSERT_EQ(bare, Weigh(root));
    KS_UIEvent table;
    table.m_EventMap[8] = Event(8, 8, 1, 0, 0, 0, child.c_str());
    table.m_EventMap[9] = Event(9, 9, 1, 0, 0, 0);
    table.m_EventMap[24] = Event(24, 24, 1, 0, 0, 0, "frame");
    table.m_EventMap[25] = Event(25, 24, 1, 0, -1, -1);
    int64_t open = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        table.Process(KSS_UI_Event_Stack(8, root, nullptr, kNone));
        ASSERT_EQ(root->m_Children.size(), 1u);
        EXPECT_EQ(root->m_Children[0]->m_Children.size(), 1000u);
        open = open ? open : root->m_TreeWeight;
        EXPECT_EQ(root->m_TreeWeight, open);
        table.Process(KSS_UI_Event_Stack(9, root, nullptr, kNone));
        EXPECT_TRUE(root->m_Children.empty());
        EXPECT_EQ(root->m_TreeWeight, bare);
    }
    EXPECT_GT(3 * (open - bare), SceneBudget::kLimit);

    // A frame weighs its record and name, and gives them back when removed.
    auto* tex = root->m_Model->Get<ks::ui::KS_UI_Unit_Tex>();
    table.Process(KSS_UI_Event_Stack(24, root, nullptr, kNone));
    ASSERT_EQ(tex->FrameCount(), 1);
    EXPECT_EQ(root->m_TreeWeight, bare + SceneBudget::Frame(tex->m_Frames[0]->m_Name.size()));
    table.Process(KSS_UI_Event_Stack(25, root, nullptr, kNone));
    EXPECT_EQ(tex->FrameCount(), 0);
    EXPECT_EQ(root->m_TreeWeight, bare);
}

// A writable texture or render target the tree has no room for (or with a side below 1) is not
// made and weighs nothing: its sizes stay for the file, the tree of two nodes takes later loads,
// and a copy of the node makes no texture either. One that is made weighs its pixels, and its
// copy has a texture of its own.
TEST_F(TreeBudget, ATextureNotMadeWeighsNothing)
{
    using ks::ui::KS_UI_Unit_RenderTarget;
    using ks::ui::KS_UI_Unit_WT;
    const std::string leaf = folder.Write("leaf.kss", Scene(NodeShape{"leaf"}));
    const auto wt = [](int side) {
        return "\"WT\": {\"Type\": 8, \"Count\": 0, \"WT x\": " + std::to_string(side) + ", \"WT y\": " +
               std::to_string(side) + "}, ";
    };
    const auto target = [](const char* w, const char* h) {
        return std::string("\"RenderTarget\": {\"Type\": 3, \"Count\": 0, \"Size W\": ") + w + ", \"Size H\": " + h +
               ", \"Interval\": 0}, ";
    };
    const struct {
        const char* what;
        std::string fields;
        float w, h;     // the sizes the unit keeps
        int64_t pixels; // what its texture weighs
    } rows[] = {
        {"a writable texture past the budget", wt(100000), 100000, 100000, 0},
        {"a writable texture of 16 x 16", wt(16), 16, 16, 16 * 16 * SceneBudget::kPixel},
        {"a render target past the budget", target("1000000", "1000000"), 1e6f, 1e6f, 0},
        {"a render target of 1e12 x 0.5", target("1e12", "0.5"), 1e12f, 0.5f, 0},
        {"a render target of 0.5 x 1e12", target("0.5", "1e12"), 0.5f, 1e12f, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string scene = folder.Write(
            "scene.kss", Scene(NodeShape{"top", 10, 10, 1, "", {NodeShape{"big", 10, 10, 1, row.fields}}}));
        KS_UIModelDraw* top = Keep(ks::ui::Get_UIModelDrawManager()->New());
        ASSERT_TRUE(top->Load_File(scene.c_str()));
        ASSERT_EQ(top->m_Children.size(), 1u);
        KS_UIModelDraw* big = top->m_Children[0];
        const auto sizes = [&row](const KS_UIModelDraw* node) {
            if (const auto* unit = node->m_Model->Get<KS_UI_Unit_WT>()) {
                EXPECT_EQ(unit->m_WTx, row.w);
                EXPECT_EQ(unit->m_WTy, row.h);
                return unit->m_Texture != nullptr;
            }
            const auto* unit = node->m_Model->Get<KS_UI_Unit_RenderTarget>();
            EXPECT_EQ(unit->m_SizeW, row.w);
            EXPECT_EQ(unit->m_SizeH, row.h);
            return unit->m_Target != nullptr;
        };
        EXPECT_EQ(sizes(big), row.pixels > 0);
        EXPECT_EQ(big->m_Weight, SceneBudget::kNode + row.pixels);
        EXPECT_EQ(top->m_TreeWeight, Weigh(top));
        EXPECT_LT(top->m_TreeWeight, SceneBudget::kLimit);
        EXPECT_NE(top->Add_Scene(leaf.c_str()), nullptr);

        KS_UIModelDraw* copy = big->Copy(true);
        EXPECT_NE(copy, nullptr);
        if (copy) {
            EXPECT_EQ(sizes(copy), row.pixels > 0);
            EXPECT_EQ(copy->m_TreeWeight, big->m_Weight);
            ks::ui::Get_UIModelDrawManager()->Del(copy);
        }
        ks::ui::Get_UIModelDrawManager()->Del(top);
        nodes.pop_back();
    }
}

namespace {

// A scene of one node holding a text of `bytes` (3 bytes of weight a byte).
std::string TextScene(const ks::test::TempFolder& folder, const std::string& name, size_t bytes)
{
    return folder.Write(name + ".kss", Scene(NodeShape{name, 10, 10, 1,
                                                      R"("String": {"Type": 6, "Count": 0, "strText": ")" +
                                                          std::string(bytes, 'x') + "\"}, "}));
}

}  // namespace

// Joining a subtree to a tree is where the tree's room is checked: copies of a node made in a
// small tree and added to another, nodes moved over from another tree, stop at the destination's
// budget (one line each); a copy is weighed as a tree of its own, so a full tree can still be
// copied from; moves within a tree weigh nothing.
TEST_F(TreeBudget, AJoinedSubtreeSpendsTheDestinationsRoom)
{
    const std::string line = "# Add_Child : tree at its budget of 128 MB : not added";
    KS_UIModelDraw* source = Keep(ks::ui::Get_UIModelDrawManager()->New());
    ASSERT_TRUE(source->Load_File(TextScene(folder, "piece", 4000000).c_str()));
    const int64_t piece = source->m_TreeWeight;
    ASSERT_GT(piece, 12000000);
    KS_UIModelDraw* tree = Keep(BuildTree(R"({"Name": "dest", "ID": 1})"));
    const int64_t room = SceneBudget::kLimit - tree->m_TreeWeight;
    const int fit = static_cast<int>(room / piece);
    kstest::LogCapture log;
    int added = 0;
    for (int i = 0; i < fit + 4; ++i) {
        KS_UIModelDraw* copy = source->Copy(true);
        ASSERT_NE(copy, nullptr);
        if (tree->Add_Child(copy))
            ++added;
        else
            ks::ui::Get_UIModelDrawManager()->Del(copy);
    }
    EXPECT_EQ(added, fit);
    EXPECT_EQ(Occurrences(log.Take(), line), 4u);
    EXPECT_LE(tree->m_TreeWeight, SceneBudget::kLimit);
    EXPECT_EQ(tree->m_TreeWeight, Weigh(tree));

    // The full tree is copied from, and its copy goes nowhere it has no room.
    kstest::LogCapture moves;
    KS_UIModelDraw* first = tree->m_Children.front();
    KS_UIModelDraw* copy = Keep(first->Copy(true));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(tree->Add_Child(copy));
    EXPECT_EQ(copy->m_Parent, nullptr);
    // Moved from another tree: refused, left where it was; moved within the tree: taken.
    KS_UIModelDraw* holder = Keep(BuildTree(R"({"Name": "holder", "ID": 2})"));
    ASSERT_TRUE(holder->Add_Child(copy));
    nodes.erase(std::find(nodes.begin(), nodes.end(), copy));
    EXPECT_FALSE(tree->Last_Child(copy));
    EXPECT_EQ(copy->m_Parent, holder);
    EXPECT_TRUE(tree->Last_Child(first));
    EXPECT_EQ(tree->m_Children.back(), first);
    EXPECT_TRUE(tree->m_Children.back()->Add_Child(tree->m_Children.front()));
    EXPECT_EQ(tree->m_TreeWeight, Weigh(tree));
    EXPECT_EQ(holder->m_TreeWeight, Weigh(holder));
    EXPECT_EQ(Occurrences(moves.Take(), line), 2u);
}

// Init on a node that is still a child (as a script may call it) takes it out of its parent's
// list first, and leaves its own children as trees of their own: no weight stays behind in an
// ancestor, whatever is removed afterwards.
TEST_F(TreeBudget, InitOnALiveChildLeavesTheTreeFirst)
{
    KS_UIModelDraw* top = Keep(BuildTree(R"({"Name": "top", "ID": 1, "Child List": [
        {"Name": "mid", "ID": 2, "Child List": [{"Name": "low", "ID": 3}]}]})"));
    KS_UIModelDraw* mid = Named(top, "mid");
    KS_UIModelDraw* low = Named(top, "low");
    const int64_t bare = top->m_Weight;
    const int64_t lowWeight = low->m_TreeWeight;
    mid->Init();
    EXPECT_EQ(mid->m_Parent, nullptr);
    EXPECT_TRUE(top->m_Children.empty());
    EXPECT_EQ(top->m_TreeWeight, bare);
    EXPECT_EQ(low->m_Parent, nullptr);
    EXPECT_EQ(low->m_TreeWeight, lowWeight);
    EXPECT_EQ(mid->m_TreeWeight, 0);
    top->Remove_Child(mid);
    top->Remove_Child(mid);
    ks::ui::Get_UIModelDrawManager()->Del(low);
    EXPECT_EQ(top->m_TreeWeight, bare);
    EXPECT_EQ(mid->m_TreeWeight, 0);
    EXPECT_EQ(top->m_TreeWeight, Weigh(top));
    ks::ui::Get_UIModelDrawManager()->Del(mid);
}
