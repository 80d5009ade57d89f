// The generated scene, read as a JSON tree: the nodes, ids, Show values, units and sizes that the
// installer relies on, the button table written beside it, and what the scene names in the other files.
#include "ResourceTestUtil.h"

#include "ResourcePaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using ks::file::KS_Json;
using ks::file::KSS_Branch;

namespace {

// One scene block with its window rectangle; Add computes left and top as the running sum of Pos
// offsets from the root down.
struct SceneNode {
    std::string path;  // names below the root joined by '/'; "" for the root
    KSS_Branch* block = nullptr;
    float left = 0, top = 0, width = 0, height = 0;  // window rectangle
    // These point into Scene::s_Nodes, which owns every node.
    std::vector<SceneNode*> children;
};

// Builds the scene tree once per suite and shares it, read-only, with every test; s_Nodes holds
// the nodes in depth-first pre-order, each parent before its children.
class Scene : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_Json = std::make_unique<KS_Json>();
        // Every test reads the shared tree built here, and a fatal failure ends this setup before
        // Add runs.
        ASSERT_TRUE(LoadEmbeddedJson(*s_Json, "main_install.kss"));
        KSS_Branch* root = s_Json->GetRoot();
        // The root branch must hold exactly one member, main_bg, which becomes the node with the
        // empty path.
        ASSERT_EQ(s_Json->Get_ListCount(root), 1) << "one top node";
        KSS_Branch* top = s_Json->FindBranch("main_bg", root);
        ASSERT_NE(top, nullptr);
        Add(top, nullptr, "");
    }
    static void TearDownTestSuite()
    {
        // The nodes go first because their block pointers point into the tree that s_Json owns.
        s_Nodes.clear();
        s_Json.reset();
    }

    // Records block as a node, then recurses into the members of its Child List in file order, so
    // s_Nodes ends in pre-order and each child's path is its parent's path plus '/' and its key.
    static SceneNode* Add(KSS_Branch* block, SceneNode* parent, const std::string& path)
    {
        auto node = std::make_unique<SceneNode>();
        node->path = path;
        node->block = block;
        // Width and height come from the Mesh unit's Size fields, not from the block itself.
        KSS_Branch* mesh = s_Json->FindBranch("Mesh", block);
        node->width = FloatValue(*s_Json, "Size x", mesh);
        node->height = FloatValue(*s_Json, "Size y", mesh);
        // The root has no parent and keeps left and top at 0; a child with Pos x 40 under a parent
        // at left 0 gets left 40, and its own children add to that.
        if (parent) {
            // Every node below the root hangs at its parent's top-left corner.
            node->left = parent->left + FloatValue(*s_Json, "Pos x", block);
            node->top = parent->top + FloatValue(*s_Json, "Pos y", block);
        }
        SceneNode* added = node.get();
        s_Nodes.push_back(std::move(node));
        if (KSS_Branch* list = s_Json->FindBranch("Child List", block)) {
            for (const auto& member : list->m_list) {
                const std::string name(member.m_Key);
                added->children.push_back(Add(member.Child(), added, path.empty() ? name : path + "/" + name));
            }
        }
        return added;
    }

    // Linear search that returns the first node in pre-order with that path, or null.
    static SceneNode* Find(const std::string& path)
    {
        for (const auto& node : s_Nodes)
            if (node->path == path)
                return node.get();
        return nullptr;
    }
    // EventId is 0 for a node without a UI Event unit, so only a nonzero id picks out one node.
    static SceneNode* ById(int id)
    {
        for (const auto& node : s_Nodes)
            if (EventId(node.get()) == id)
                return node.get();
        return nullptr;
    }
    static KSS_Branch* Unit(const SceneNode* node, const char* name) { return s_Json->FindBranch(name, node->block); }
    // With unit null, the key is read from the node's own block rather than from one of its units.
    static int Int(const SceneNode* node, const char* unit, const char* key)
    {
        return IntValue(*s_Json, key, unit ? Unit(node, unit) : node->block);
    }
    static std::string Text(const SceneNode* node, const char* unit, const char* key)
    {
        return Value(*s_Json, key, unit ? Unit(node, unit) : node->block);
    }
    // The unit is checked first, so a node without a UI Event unit reports 0 rather than whatever
    // IntValue makes of "<missing>".
    static int EventId(const SceneNode* node) { return Unit(node, "UI Event") ? Int(node, "UI Event", "Event ID") : 0; }

    static std::unique_ptr<KS_Json> s_Json;
    static std::vector<std::unique_ptr<SceneNode>> s_Nodes;
};

std::unique_ptr<KS_Json> Scene::s_Json;
std::vector<std::unique_ptr<SceneNode>> Scene::s_Nodes;

TEST_F(Scene, RootSpansTheViewWithItsMeshColourAndFrameHooks)
{
    SceneNode* root = Find("");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Text(root, nullptr, "Model Name"), "main_bg");
    EXPECT_EQ(Int(root, nullptr, "FullScreen"), 1);
    EXPECT_EQ(root->width, 512.0f);
    EXPECT_EQ(root->height, 512.0f);
    EXPECT_EQ(Text(root, "Color", "R"), "0.114000");
    EXPECT_EQ(Text(root, "Color", "G"), "0.114000");
    EXPECT_EQ(Text(root, "Color", "B"), "0.157000");
    EXPECT_EQ(Text(root, "Color", "A"), "1.000000");
    EXPECT_EQ(Int(root, "Lua", "Lua Type"), 3);
    EXPECT_EQ(Text(root, "Lua", "Class Name"), "main_install");
    EXPECT_EQ(Text(root, "Lua", "Function1 Name"), "main_bg_Update");
    EXPECT_EQ(Text(root, "Lua", "Function2 Name"), "main_bg_Update_End");

    std::vector<std::string> children;
    for (const SceneNode* child : root->children)
        children.push_back(child->path);
    // The root's children are compared in file order, so a reordering in the scene fails here.
    EXPECT_EQ(children, (std::vector<std::string>{"move", "select", "logo", "warning", "line_2"}));
    // The title icons hang under the drag strip: a press that an icon takes stops there.
    children.clear();
    for (const SceneNode* child : Find("move")->children)
        children.push_back(child->path);
    EXPECT_EQ(children, (std::vector<std::string>{"move/exit", "move/min"}));
    // Add places nodes by their Pos offsets alone, so these four keys must stay 0 below the root
    // for the computed rectangles to hold.
    for (const auto& node : s_Nodes) {
        if (node.get() == root)
            continue;
        for (const char* key : {"Horizontal", "Vertical", "Horizontal Parent", "Vertical Parent"})
            EXPECT_EQ(Int(node.get(), nullptr, key), 0) << node->path << " " << key;
    }
}

// Checks the id, Show value and rectangle of fixed nodes. An id of 0 means either no UI Event unit
// or one whose Event ID is 0, as on move, which still carries a Call Type and a Call ID.
TEST_F(Scene, FixedNodesIdsShowValuesAndSizes)
{
    const struct {
        const char* path;
        int id, show;
        float left, top, width, height;  // a negative value is not fixed
    } cases[] = {
        {"move", 0, 1, 0, 0, 660, 150},
        {"select", 2000, 0, 0, 0, 660, 620},
        {"select/Scene_1", 2001, 1, -1, -1, -1, -1},
        {"select/Scene_2", 2002, 1, -1, -1, -1, -1},
        {"select/Scene_3", 2003, 1, -1, -1, -1, -1},
        {"select/Scene_4", 2004, 1, -1, -1, -1, -1},
        {"select/Scene_5", 2005, 1, -1, -1, -1, -1},
        {"select/Scene_6", 2006, 1, -1, -1, -1, -1},
        {"select/Scene_7", 2007, 1, -1, -1, -1, -1},
        {"select/Scene_1/box_text", 2015, 1, 40, 200, 580, 260},
        {"select/Scene_3/bar_box/bar", 2013, 1, 40, -1, -1, -1},
        {"select/Scene_2/install_off", 2017, 2, -1, -1, -1, -1},
        {"logo/beta", 2100, 2, -1, -1, -1, -1},
        {"warning", 2040, 2, -1, -1, -1, -1},
        {"line_2", 0, 1, -1, 552, -1, -1},
    };
    for (const auto& c : cases) {
        SceneNode* node = Find(c.path);
        ASSERT_NE(node, nullptr) << c.path;
        EXPECT_EQ(EventId(node), c.id) << c.path;
        EXPECT_EQ(Int(node, nullptr, "Show"), c.show) << c.path;
        for (const auto& [want, got] : {std::pair{c.left, node->left}, {c.top, node->top}, {c.width, node->width},
                                        {c.height, node->height}})
            if (want >= 0) {
                EXPECT_EQ(got, want) << c.path;
            }
    }
    EXPECT_EQ(Int(Find("move"), "UI Event", "Call Type"), 6);
    EXPECT_EQ(Int(Find("move"), "UI Event", "Call ID"), 100);
    EXPECT_EQ(Int(Find("select"), "Choice", "Child Choice"), 1);
    EXPECT_EQ(Text(Find("logo"), "Texture", "0 Name"), "Resources/Ver.2/DORVA_logo.png");
    EXPECT_EQ(Text(Find("logo/beta"), "String", "strText"), "Beta");
    EXPECT_EQ(Text(Find("warning"), "Color", "R"), "0.957000");
    EXPECT_EQ(Text(Find("warning"), "Color", "A"), "0.941000");
    EXPECT_EQ(Text(Find("warning"), "Texture", "0 Name"), "Resources/Ver.2/simpleColor_4x4.png");
}

// seen[id] creates a 0 entry for an absent id, so a missing id fails with 0 and a duplicate fails
// with 2; nodes with id 0 are not counted.
TEST_F(Scene, EveryIdTheScriptsNameIsOnOneNode)
{
    std::map<int, int> seen;
    for (const auto& node : s_Nodes)
        if (int id = EventId(node.get()))
            ++seen[id];
    for (int id : {2000, 2001, 2002, 2003, 2004, 2005, 2006, 2007, 2010, 2011, 2012, 2013, 2014, 2015, 2016, 2017,
                   2018, 2030, 2031, 2032, 2040, 2100})
        EXPECT_EQ(seen[id], 1) << id;
}

TEST_F(Scene, PagesAndTheirControls)
{
    SceneNode* progress = ById(2030);
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(Int(progress, "Choice", "Child Choice"), 1);
    // The progress switcher must hold exactly its two child pages, install first and then restore.
    ASSERT_EQ(progress->children.size(), 2u);
    EXPECT_EQ(progress->children[0]->path, "select/Scene_3/progress/install");
    EXPECT_EQ(progress->children[1]->path, "select/Scene_3/progress/restore");
    EXPECT_EQ(Text(ById(2031), "String", "strText"), "Launcher_Install_23");
    EXPECT_EQ(Text(ById(2032), "String", "strText"), "Launcher_Install_38");

    SceneNode* bar = ById(2013);
    EXPECT_EQ(Int(bar, "Lua", "Lua Type"), 3);
    EXPECT_EQ(Text(bar, "Lua", "Function1 Name"), "bar_Update");
    // An empty name is present but blank, which is distinct from the "<missing>" that Value gives
    // for an absent member.
    EXPECT_EQ(Text(bar, "Lua", "Function2 Name"), "");
    EXPECT_EQ(Find("select/Scene_3/bar_box")->width, 580.0f) << "the bar's full width";

    SceneNode* check = ById(2014);
    EXPECT_EQ(Text(check, "Button", "Check Box"), "true");
    EXPECT_EQ(Text(check, "Button", "Multi Check"), "false");
    EXPECT_EQ(Int(check, "Button", "Event"), 1004);
    EXPECT_EQ(Int(check, "Button", "Event Off"), 1005);
    EXPECT_EQ(Unit(ById(2017), "Button"), nullptr) << "the disabled Install button takes no press";
    EXPECT_EQ(Int(ById(2016), "Button", "Event Off"), 1007);

    // The events each page raises, by its buttons' releases.
    const std::map<std::string, std::multiset<int>> pages = {
        {"select/Scene_1", {1001, 101}},
        {"select/Scene_2", {1006, 1005, 102, 1007, 101}},
        {"select/Scene_3", {101}},
        {"select/Scene_4", {1011, 1010, 101}},
        {"select/Scene_5", {101}},
        {"select/Scene_6", {101}},
        {"select/Scene_7", {101}},
    };
    // A multiset counts repeats, so a second button raising 101 on a page would fail the
    // comparison. Matching on the page path plus '/' takes buttons at any depth below the page,
    // but not the page itself and not a sibling whose name merely starts the same way.
    for (const auto& [page, events] : pages) {
        std::multiset<int> raised;
        for (const auto& node : s_Nodes)
            if (node->path.rfind(page + "/", 0) == 0 && Unit(node.get(), "Button"))
                raised.insert(Int(node.get(), "Button", "Event Off"));
        EXPECT_EQ(raised, events) << page;
    }
    EXPECT_EQ(Int(Find("move/exit"), "Button", "Event Off"), 101);
    EXPECT_EQ(Text(Find("move/exit"), "Texture", "0 Name"), "Resources/Ver.2/Icon_System_Close.png");
    EXPECT_EQ(Int(Find("move/min"), "Button", "Event Off"), 103);
    EXPECT_EQ(Text(Find("move/min"), "Texture", "0 Name"), "Resources/Ver.2/Icon_System_Min.png");
}

// Every Button unit must use colour 14 and have a hit width equal to the node's width. The buttons
// are then written in s_Nodes pre-order as tab-separated rows and compared with the button table
// file.
TEST_F(Scene, ButtonsDrawInColour14AndMatchTheButtonTable)
{
    std::ostringstream scene;
    for (const auto& node : s_Nodes) {
        if (!Unit(node.get(), "Button"))
            continue;
        EXPECT_EQ(Text(node.get(), "Button", "Use Color"), "true") << node->path;
        EXPECT_EQ(Int(node.get(), "Button", "Base Color"), 14) << node->path;
        // The hit rectangle is the whole node.
        EXPECT_EQ(FloatValue(*s_Json, "Right", Unit(node.get(), "Button")) -
                      FloatValue(*s_Json, "Left", Unit(node.get(), "Button")),
                  node->width)
            << node->path;
        // Each row holds the path, Event and Event Off, then left, top, right and bottom. Floats
        // use the stream's default format, so a node at left 40 with width 580 writes 40 and 620.
        scene << node->path << '\t' << Int(node.get(), "Button", "Event") << '\t'
              << Int(node.get(), "Button", "Event Off") << '\t' << node->left << '\t' << node->top << '\t'
              << node->left + node->width << '\t' << node->top + node->height << '\n';
    }
    std::ifstream in(kButtonTablePath);
    ASSERT_TRUE(in) << kButtonTablePath;
    std::ostringstream table;
    // Blank lines and lines starting with '#' are dropped, and the rest must equal the rows
    // exactly, order included.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            table << line << '\n';
    EXPECT_EQ(scene.str(), table.str());
}

// Cross-checks the scene against the event, colour, font, string and atlas files by first
// collecting each file's ids or names into sets.
TEST_F(Scene, EverythingTheSceneNamesExistsInTheOtherFiles)
{
    KS_Json events, colors, strings, atlas, fonts;
    ASSERT_TRUE(LoadEmbeddedJson(events, "main_install.kse"));
    ASSERT_TRUE(LoadEmbeddedJson(fonts, "font.json"));
    ASSERT_TRUE(LoadEmbeddedJson(colors, "color.json"));
    ASSERT_TRUE(LoadEmbeddedJson(strings, "string.json"));
    ASSERT_TRUE(LoadEmbeddedJson(atlas, "main_ui.mad"));
    std::set<int> eventIds, colorIds, fontIds;
    KSS_Branch* fontList = fonts.FindBranch("fonts", fonts.GetRoot());
    ASSERT_NE(fontList, nullptr);
    for (const auto& member : fontList->m_list)
        fontIds.insert(IntValue(fonts, "fontID", member.Child()));
    for (const auto& member : events.FindBranch("UI Event", events.GetRoot())->m_list)
        eventIds.insert(IntValue(events, "ID", member.Child()));
    for (const auto& member : colors.FindBranch("UI Color", colors.GetRoot())->m_list)
        colorIds.insert(IntValue(colors, "ID", member.Child()));
    std::set<std::string> sprites;
    // Sprite names come only from page "0" under ATLASES.
    KSS_Branch* page = atlas.FindBranch("0", atlas.FindBranch("ATLASES", atlas.GetRoot()));
    for (const auto& member : page->m_list)
        sprites.insert(Value(atlas, "NAME", member.Child()));
    KSS_Branch* languages = strings.FindBranch("string", strings.GetRoot());

    for (const auto& node : s_Nodes) {
        const SceneNode* n = node.get();
        if (Unit(n, "Button")) {
            for (const char* key : {"Event", "Event Off"}) {
                const int id = Int(n, "Button", key);
                // An event id of 0 means the button raises nothing, so only nonzero ids must
                // exist.
                EXPECT_TRUE(id == 0 || eventIds.count(id)) << n->path << " raises " << id;
            }
        }
        // A Call ID of 0 is skipped, and any other value must name exactly one event.
        if (Unit(n, "UI Event") && Int(n, "UI Event", "Call ID")) {
            EXPECT_EQ(eventIds.count(Int(n, "UI Event", "Call ID")), 1u) << n->path;
        }
        if (Unit(n, "Color") && Int(n, "Color", "ID")) {
            EXPECT_EQ(colorIds.count(Int(n, "Color", "ID")), 1u) << n->path;
        }
        for (const char* unit : {"Button"})
            for (const char* key : {"Base Color", "Pressed Color", "Over Color"})
                if (Unit(n, unit)) {
                    // There is no zero exemption here: each of the three colours must be a listed
                    // colour id.
                    EXPECT_EQ(colorIds.count(Int(n, unit, key)), 1u) << n->path << " " << key;
                }
        if (Unit(n, "Texture")) {
            EXPECT_EQ(Text(n, "Texture", "MAD File"), "img/main_ui.mad") << n->path;
            // Frames are keyed "0 Name", "1 Name" and so on, so a Count of 2 checks the first two.
            for (int i = 0; i < Int(n, "Texture", "Count"); ++i)
                EXPECT_EQ(sprites.count(Text(n, "Texture", (std::to_string(i) + " Name").c_str())), 1u)
                    << n->path << " frame " << i;
        }
        if (Unit(n, "String")) {
            EXPECT_EQ(fontIds.count(Int(n, "String", "FontID")), 1u) << n->path;
            const std::string key = Text(n, "String", "strText");
            // The String check is the last one in the loop, so continue skips nothing else.
            if (key.empty() || key == "Beta")
                continue;  // set by the scripts, or a literal
            // The key must exist in every language branch, not just in one.
            for (const auto& language : languages->m_list)
                EXPECT_TRUE(strings.IsExist(key.c_str(), language.Child())) << n->path << " " << key;
        }
    }
}

}  // namespace
