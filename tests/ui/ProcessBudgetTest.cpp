// The process budget from the scene side: every node is weighed in it, a load past it stops
// with one line, Model Node templates are one per file and leave with the last tree using them,
// and texts queued with triggers are weighed while they wait and refused past it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventFixture.h"
#include "SceneText.h"
#include "base/ProcessBudget.h"
#include "support/BudgetFill.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/SceneBudget.h"

using ks::base::ProcessBudget;
using ks::ui::Get_UIModelDrawManager;
using ks::ui::KS_UIEvent;
using ks::ui::KS_UIModelDraw;
using ks::ui::KSS_UI_Event_Stack;
using ks::ui::SceneBudget;
using scenetest::NodeShape;
using scenetest::Scene;

namespace {

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

const char kProcessSpent[] = "# Process at its budget of 1024 MB : nothing more in this load";

class ProcessBudgetScenes : public ::testing::Test {
protected:
    KS_UIModelDraw* Load(const std::string& path)
    {
        KS_UIModelDraw* node = Get_UIModelDrawManager()->New();
        node->Load_File(path.c_str());
        return node;
    }
    NodeShape Leaves(const char* name, int count, const std::string& fields = "")
    {
        NodeShape top{name, 10, 10, 1, fields};
        for (int i = 0; i < count; ++i)
            top.children.push_back(NodeShape{"n" + std::to_string(i), 10, 10, 1, fields});
        return top;
    }

    ks::test::TempFolder folder;
};

}  // namespace

TEST_F(ProcessBudgetScenes, EveryNodeWeighsInTheProcessUntilReleased)
{
    const int64_t before = ProcessBudget::Held();
    KS_UIModelDraw* root = Load(folder.Write("tree.kss", Scene(Leaves("root", 50))));
    ASSERT_EQ(root->m_Children.size(), 50u);
    EXPECT_EQ(ProcessBudget::Held() - before, root->m_TreeWeight);
    Get_UIModelDrawManager()->Del(root);
    EXPECT_EQ(ProcessBudget::Held(), before);
}

// A tree well inside its own budget stops where the process's ends: one line, the process's.
TEST_F(ProcessBudgetScenes, ALoadPastTheProcessBudgetStopsWithOneLine)
{
    const std::string path = folder.Write("tree.kss", Scene(Leaves("root", 50)));
    KS_UIModelDraw* root = nullptr;
    std::string lines;
    {
        const kstest::BudgetFill fill(10 * SceneBudget::kNode);
        kstest::LogCapture log;
        root = Load(path);
        lines = log.Take();
        EXPECT_LE(ProcessBudget::Held(), ProcessBudget::kLimit);
    }
    EXPECT_LT(root->m_Children.size(), 50u);
    EXPECT_GT(root->m_Children.size(), 0u);
    EXPECT_EQ(Occurrences(lines, kProcessSpent), 1u) << lines;
    EXPECT_EQ(Occurrences(lines, "Tree at its budget"), 0u) << lines;
    Get_UIModelDrawManager()->Del(root);

    KS_UIModelDraw* whole = Load(path);
    EXPECT_EQ(whole->m_Children.size(), 50u) << "room again once the weight is given back";
    Get_UIModelDrawManager()->Del(whole);
}

// Every spelling of a template's file finds one template, which a copied unit keeps too and
// which leaves with the last of them, its weight with it.
TEST_F(ProcessBudgetScenes, TemplatesAreOnePerFileAndLeaveWithTheirLastUser)
{
    std::filesystem::create_directory(folder.File("sub"));
    const ks::test::WorkingFolder here(folder.Path());
    folder.Write("tmpl.kss", Scene(NodeShape{"t", 10, 10, 1, "", {NodeShape{"t1"}, NodeShape{"t2"}}}));
    const std::vector<std::string> spellings = {"tmpl", "tmpl.kss", "./tmpl.kss", "sub/../tmpl.kss", "TMPL.kss",
                                                folder.File("tmpl")};
    NodeShape top{"root"};
    for (size_t i = 0; i < spellings.size(); ++i)
        top.children.push_back(NodeShape{"c" + std::to_string(i), 10, 10, 1,
                                        "\"Model Node\": {\"Type\": 15, \"Item Name\": \"" + spellings[i] + "\"}, "});
    const int64_t before = ProcessBudget::Held();
    ks::ui::KS_UIModelDrawManager* pool = Get_UIModelDrawManager();
    KS_UIModelDraw* root = Load(folder.Write("users.kss", Scene(top)));
    ASSERT_EQ(root->m_Children.size(), spellings.size());
    KS_UIModelDraw* templ = pool->Register_Find("tmpl");
    ASSERT_NE(templ, nullptr);
    EXPECT_EQ(templ->m_Children.size(), 2u);
    for (const std::string& spelling : spellings)
        EXPECT_EQ(pool->Register_Find(spelling.c_str()), templ) << spelling;
    EXPECT_EQ(ProcessBudget::Held() - before, root->m_TreeWeight + templ->m_TreeWeight);

    KS_UIModelDraw* copy = root->m_Children[3]->Copy(true);
    ASSERT_NE(copy, nullptr);
    pool->Del(root);
    EXPECT_EQ(pool->Register_Find("tmpl"), templ) << "the copy still names it";
    pool->Del(copy);
    for (const std::string& spelling : spellings)
        EXPECT_EQ(pool->Register_Find(spelling.c_str()), nullptr) << spelling;
    EXPECT_EQ(ProcessBudget::Held(), before);

    // Loaded again by a new user, and gone again with it, whatever the rounds.
    for (int round = 0; round < 3; ++round) {
        KS_UIModelDraw* again = Load("users.kss");
        EXPECT_NE(pool->Register_Find("./tmpl.kss"), nullptr) << round;
        pool->Del(again);
        EXPECT_EQ(pool->Register_Find("tmpl"), nullptr) << round;
        EXPECT_EQ(ProcessBudget::Held(), before) << round;
    }
}

// Two templates that name each other hold nothing past their users.
TEST_F(ProcessBudgetScenes, TemplatesNamingEachOtherLeaveWithTheirUser)
{
    const ks::test::WorkingFolder here(folder.Path());
    auto naming = [](const char* name, const char* other) {
        return Scene(NodeShape{name, 10, 10, 1, std::string("\"Model Node\": {\"Type\": 15, \"Item Name\": \"") + other +
                                                   "\"}, "});
    };
    folder.Write("a.kss", naming("a", "b.kss"));
    folder.Write("b.kss", naming("b", "a.kss"));
    const int64_t before = ProcessBudget::Held();
    KS_UIModelDraw* root = Load(folder.Write("user.kss", naming("user", "a.kss")));
    ks::ui::KS_UIModelDrawManager* pool = Get_UIModelDrawManager();
    ASSERT_NE(pool->Register_Find("a.kss"), nullptr);
    ASSERT_NE(pool->Register_Find("b.kss"), nullptr);
    pool->Del(root);
    EXPECT_EQ(pool->Register_Find("a.kss"), nullptr);
    EXPECT_EQ(pool->Register_Find("b.kss"), nullptr);
    EXPECT_EQ(ProcessBudget::Held(), before);
}

// A trigger's text weighs while it waits; past the budget the push is refused, one line for a
// run of refusals, and a trigger without text still gets in.
TEST(ProcessBudgetQueue, QueuedTextsAreWeighedAndRefusedPastTheBudget)
{
    const int64_t before = ProcessBudget::Held();
    KS_UIEvent table;
    KSS_UI_Event_Stack texted(5, nullptr, nullptr, KSS_UI_Event_Stack::kNoValue);
    texted.m_Text = std::string(1000, 'x');
    table.Push_Event(texted);
    EXPECT_EQ(ProcessBudget::Held() - before, 1000);
    std::string lines;
    {
        const kstest::BudgetFill fill(500);
        kstest::LogCapture log;
        table.Push_Event(texted);
        table.Push_Event(texted);
        table.Push_Event(KSS_UI_Event_Stack(6, nullptr, nullptr, KSS_UI_Event_Stack::kNoValue));
        lines = log.Take();
    }
    EXPECT_EQ(evtest::QueueText(table), "5:-/- '" + texted.m_Text + "', 6:-/-");
    EXPECT_EQ(lines, "[ks::ui::KS_UIEvent::Push_Event] # Process at its budget of 1024 MB : event text refused\n");
    table.Push_Event(texted);
    EXPECT_EQ(ProcessBudget::Held() - before, 2000);

    // Given back as they leave: drained, forgotten with their node, or released with the table.
    table.Process_Queue(true);
    EXPECT_EQ(ProcessBudget::Held(), before);
    KS_UIModelDraw* node = Get_UIModelDrawManager()->New();
    KSS_UI_Event_Stack named(7, node, nullptr, KSS_UI_Event_Stack::kNoValue);
    named.m_Text = "abc";
    table.Push_Event(named);
    table.Push_Event(texted);
    EXPECT_EQ(ProcessBudget::Held() - before, 1003);
    Get_UIModelDrawManager()->Del(node);
    EXPECT_EQ(ProcessBudget::Held() - before, 1000);
    table.Release();
    EXPECT_EQ(ProcessBudget::Held(), before);
}
