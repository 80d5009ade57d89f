// No node sits more than KS_UIModelDraw::kMaxDepth levels below the top of its tree: a child
// whose subtree would reach further is refused with one line (to scripts as the call's failure
// result), heights follow the subtrees that leave, and a load builds nothing past the deepest
// level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventFixture.h"
#include "SceneText.h"
#include "script/KS_ScriptManager.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "ui/KS_UIMain.h"
#include "ui/KS_UIMainManager.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UIModelManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/ModelFunctions.h"

using namespace ks::ui;
using evtest::Joined;
using evtest::ScriptRecords;

namespace {

const char kRefused[] = "[ks::ui::KS_UIModelDraw::Add_Child] # Add_Child : deeper than 1024 levels : not added";

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

KS_UIModelDraw* NewNode(const char* name)
{
    KS_UIModelDraw* node = Get_UIModelDrawManager()->New();
    node->Create(Get_UIModelManager()->New(name));
    return node;
}

// A chain of `levels` nodes below a new top; the nodes from the top down.
std::vector<KS_UIModelDraw*> Chain(int levels)
{
    std::vector<KS_UIModelDraw*> chain{NewNode("top")};
    for (int i = 1; i <= levels; ++i) {
        chain.push_back(NewNode(("n" + std::to_string(i)).c_str()));
        chain[i - 1]->Add_Child(chain[i]);
    }
    return chain;
}

}  // namespace

TEST(TreeDepth, NoNodeBelowTheDeepestLevel)
{
    const int deepest = KS_UIModelDraw::kMaxDepth;
    std::vector<KS_UIModelDraw*> chain = Chain(deepest);
    ASSERT_EQ(chain.back()->m_Parent, chain[deepest - 1]);
    EXPECT_EQ(chain.back()->Depth(), deepest);
    EXPECT_EQ(chain.front()->m_Height, deepest);

    kstest::LogCapture log;
    // One more level below: refused, and a node taken from elsewhere stays where it was.
    KS_UIModelDraw* other = NewNode("other");
    KS_UIModelDraw* leaf = NewNode("leaf");
    other->Add_Child(leaf);
    EXPECT_FALSE(chain.back()->Add_Child(leaf));
    EXPECT_FALSE(chain.back()->Last_Child(leaf));
    EXPECT_EQ(leaf->m_Parent, other);
    EXPECT_TRUE(chain.back()->m_Children.empty());
    // A subtree two levels tall fits where its leaf reaches the deepest level, not a level lower.
    EXPECT_FALSE(chain[deepest - 1]->Add_Child(other));
    EXPECT_TRUE(chain[deepest - 2]->Add_Child(other));
    EXPECT_EQ(leaf->Depth(), deepest);
    // A Model Node item and a context's new node are refused the same way.
    chain.back()->m_Model->Add_Unit(UNIT_NODE);
    KS_UIModelDraw* item = NewNode("item");
    Model_Add_NodeItem(chain.back(), item);
    EXPECT_FALSE(chain.back()->m_Model->Get<KS_UI_Unit_Node>()->HasItem(item));
    EXPECT_EQ(item->m_Parent, nullptr);
    KS_UIMain* ui = Get_UIMainManager()->New();
    ui->Set_RootUI(chain.front());
    KS_UIModel* model = Get_UIModelManager()->New("added");
    EXPECT_EQ(ui->Add_UIModel(chain.back(), model), nullptr);
    EXPECT_EQ(Occurrences(log.Take(), kRefused), 5u);

    // Heights follow what leaves: ten levels taken off make room for ten levels elsewhere.
    KS_UIModelDraw* cut = chain[deepest - 9];
    chain[deepest - 10]->Remove_Child(cut);
    EXPECT_EQ(chain.front()->m_Height, deepest - 10);
    EXPECT_EQ(cut->m_Height, 9);
    EXPECT_TRUE(chain[deepest - 10]->Add_Child(item));
    EXPECT_FALSE(item->Add_Child(cut));
    EXPECT_TRUE(chain[deepest - 10]->Add_Child(cut));
    EXPECT_EQ(chain.front()->m_Height, deepest);

    // A copy of the whole chain is a tree of its own, as deep.
    KS_UIModelDraw* copy = chain.front()->Copy(true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_Height, deepest);
    KS_UIModelDraw* above = NewNode("above");
    EXPECT_FALSE(above->Add_Child(copy));

    Get_UIModelDrawManager()->Del(above);
    Get_UIModelDrawManager()->Del(copy);
    Get_UIMainManager()->Release(ui);  // gives the chain back
}

// A scene loaded deep in a tree builds its nodes down to the deepest level, with one line, and a
// scene loaded below a node at the deepest level builds nothing (its file is not read).
TEST(TreeDepth, LoadsBuildDownToTheDeepestLevel)
{
    ks::test::TempFolder folder;
    scenetest::NodeShape nested{"n0"};
    scenetest::NodeShape* at = &nested;
    for (int i = 1; i < 40; ++i) {
        at->children.push_back(scenetest::NodeShape{"n" + std::to_string(i)});
        at = &at->children.back();
    }
    const std::string file = folder.Write("nested.kss", scenetest::Scene(nested));
    std::vector<KS_UIModelDraw*> chain = Chain(1000);
    struct Row {
        int parent;  // the depth of the node the scene is loaded below
        int levels;  // the levels loaded
        bool loaded;
        size_t lines;
    };
    const Row rows[] = {{900, 40, true, 0}, {1000, 24, true, 1}, {1023, 1, true, 1}, {1024, 0, false, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.parent);
        while (static_cast<int>(chain.size()) <= row.parent) {
            chain.push_back(NewNode("m"));
            chain[chain.size() - 2]->Add_Child(chain.back());
        }
        kstest::LogCapture log;
        KS_UIModelDraw* node = chain[row.parent]->Add_Scene(file.c_str());
        const std::string lines = log.Take();
        EXPECT_EQ(node != nullptr, row.loaded);
        int levels = node ? 1 : 0;
        for (KS_UIModelDraw* down = node; down && !down->m_Children.empty(); down = down->m_Children.front())
            ++levels;
        EXPECT_EQ(levels, row.levels);
        EXPECT_EQ(Occurrences(lines, "# Deeper than 1024 levels : nothing more in this load"), row.lines) << lines;
        EXPECT_EQ(Occurrences(lines, "# Add_Child"), 0u) << lines;
        if (node)
            Get_UIModelDrawManager()->Del(node);
    }
    Get_UIModelDrawManager()->Del(chain.front());
}

// What a script sees: each call that would put a node too deep does nothing and gives its
// failure result (none for Add_Child, false for Last_Child, nil for a copy too deep to place),
// with one line each; no error is raised.
TEST(TreeDepth, ScriptsGetTheRefusal)
{
    ks::test::TempFolder folder;
    const std::string lua = folder.Write("deep.lua", "DEEPEST = " + std::to_string(KS_UIModelDraw::kMaxDepth) + R"(
local nodes, models = Get_UIModelDrawManager(), Get_UIModelManager()
local function node(name)
    local n = nodes:New()
    n:Create(models:New(name))
    return n
end
local deep = {node('top')}
for i = 1, DEEPEST + 3 do
    local n = node('n' .. i)
    deep[#deep]:Add_Child(n)
    if n:Get_Parent() then deep[#deep + 1] = n else nodes:Del(n) end
end
Record('levels below the top ' .. (#deep - 1))
local extra = node('extra')
Record('Add_Child ' .. select('#', deep[#deep]:Add_Child(extra)) .. ' results')
Record('Last_Child ' .. tostring(deep[#deep]:Last_Child(extra)))
Record('parent ' .. tostring(extra:Get_Parent()))
deep[#deep]:Get_UIModel():Add_Unit(15)
Model_Add_NodeItem(deep[#deep], extra)
Record('item parent ' .. tostring(extra:Get_Parent()))
Record('shallow ' .. tostring(deep[3]:Add_Child(extra) == nil and extra:Get_Parent() ~= nil))
nodes:Del(deep[1])
)");
    ScriptRecords().clear();
    ks::script::KS_ScriptManager manager;
    kstest::LogCapture log;
    ks::script::KS_Script* script = manager.Load(lua.c_str(), evtest::RegisterScriptNatives);
    const std::string lines = log.Take();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetRunResult(), ks::script::KS_ScriptRun::Completed);
    EXPECT_EQ(Joined(ScriptRecords()), "levels below the top 1024, Add_Child 0 results, Last_Child false, parent nil, "
                                       "item parent nil, shallow true");
    EXPECT_EQ(Occurrences(lines, kRefused), 6u);
    EXPECT_EQ(Occurrences(lines, "lua_tinker"), 0u) << lines.substr(0, 2000);
    manager.Release(script);
}
