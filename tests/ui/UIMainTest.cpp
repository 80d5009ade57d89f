// The UI context's own part: the current-UI globals, the drain, the event, scene and project
// loads, the root and node operations, the select node's life and the release.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "TouchFixture.h"
#include "ui/KS_UIEventManager.h"
#include "ui/KS_UIMainManager.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UIModelManager.h"
#include "ui/LoadDir.h"
#include "ui/UICurrent.h"

#include "support/TempFolder.h"

using namespace ks::ui;

namespace {

// Each test gets a fresh context whose own event table holds only the events set up here, with the
// GUI callback recording every call that reaches the window.
class UIMainTest : public testing::Test {
protected:
    void SetUp() override
    {
        evtest::GuiCalls().clear();
        evtest::OnGuiCall() = nullptr;
        m_UI = Get_UIMainManager()->New();
        // The table's map is emptied right after loading so that only ids 1 to 5 and 9 exist.
        m_UI->m_Event = Get_UIEventManager()->Load(nullptr);
        m_UI->m_Event->m_EventMap.clear();
        m_UI->m_GUICallback = &evtest::RecordGui;
        // The window name shows up in each recorded call, as in "window(win,...", which Reached()
        // parses.
        m_UI->m_GUIName = "win";
        // Type 32 reaches the window; type 22 stops the drain.
        for (int32_t id : {1, 2, 3, 4, 5})
            m_UI->m_Event->m_EventMap[id] = evtest::Event(id, 32, id, 0);
        m_UI->m_Event->m_EventMap[9] = evtest::Event(9, 22);
    }
    void TearDown() override
    {
        evtest::OnGuiCall() = nullptr;
        // Tests point m_Script at a script on their own stack, so it is cleared before the context
        // goes back.
        m_UI->m_Script = nullptr;
        Get_UIMainManager()->Release(m_UI);
    }
    void Push(int32_t id) { m_UI->m_Event->Push_Event(id, nullptr, nullptr, -1); }
    // The event ids that reached the window, in order.
    std::string Reached() const
    {
        std::string ids;
        // Takes the one character after the first comma, so "window(win,3,..." gives "3"; this
        // reads only single-digit ids, which 1 to 5 are.
        for (const std::string& call : evtest::GuiCalls())
            ids += call.substr(call.find(',') + 1, 1);  // "window(win,<Start>,..."
        return ids;
    }

    KS_UIMain* m_UI;
};

}  // namespace

TEST_F(UIMainTest, DrainRunsInOrderStopsAndDrops)
{
    for (int32_t id : {1, 2, 9, 3})
        Push(id);
    m_UI->Process_Event();
    EXPECT_EQ(Reached(), "12");  // the stop event leaves 3 for the next drain
    // The stop event itself is taken off the queue; only 3 remains.
    EXPECT_EQ(m_UI->m_Event->Get_QueueCount(), 1);
    m_UI->Process_Event();
    EXPECT_EQ(Reached(), "123");

    // Disabled: taken off the queue unprocessed.
    Push(4);
    m_UI->Disable_Event(true);
    // Disabled, the drain still empties the queue but nothing reaches the window, and event 4 is
    // lost rather than kept for later.
    m_UI->Process_Event();
    EXPECT_EQ(m_UI->m_Event->Get_QueueCount(), 0);
    EXPECT_EQ(Reached(), "123");
    m_UI->Disable_Event(false);

    // A trigger pushed while one is processed runs in the same drain.
    evtest::OnGuiCall() = [this] {
        // The fourth recorded call is event 4, so event 5 is pushed from inside its processing and
        // must reach the window in the same drain.
        if (evtest::GuiCalls().size() == 4)
            Push(5);
    };
    Push(4);
    m_UI->Process_Event();
    EXPECT_EQ(Reached(), "12345");
}

TEST_F(UIMainTest, PushesFromAnotherThreadAreAllDrained)
{
    std::atomic<bool> done{false};
    // 500 pushes from another thread race the drains on this one.
    std::thread pusher([&] {
        for (int i = 0; i < 500; ++i)
            Push(1);
        done = true;
    });
    size_t reached = 0;
    // done is set only after the last push, so an empty queue seen after done means every push was
    // taken.
    while (!done || m_UI->m_Event->Get_QueueCount() != 0) {
        m_UI->Process_Event();
        reached = evtest::GuiCalls().size();
    }
    pusher.join();
    // One more drain after join; the count must then be exactly 500, each push reaching the window
    // once.
    m_UI->Process_Event();
    EXPECT_EQ(evtest::GuiCalls().size(), 500u);
    EXPECT_LE(reached, 500u);
}

TEST_F(UIMainTest, GlobalsBracketTheWork)
{
    evtest::RecordingScript script;
    m_UI->m_Script = &script;
    KS_UIEvent* seenTable = nullptr;
    KI_UIScript* seenScript = nullptr;
    KS_UIRTList* seenList = nullptr;
    // Read inside the callback, while the drain is running.
    evtest::OnGuiCall() = [&] {
        seenTable = Get_UIEvent();
        seenScript = Get_Current_Script();
        seenList = Get_Current_RTList();
    };
    Push(1);
    m_UI->Process_Event();
    EXPECT_EQ(seenTable, m_UI->m_Event);
    EXPECT_EQ(seenScript, &script);
    EXPECT_EQ(seenList, &m_UI->m_RTList);
    // After the drain each global is back: the default RT list, no sub event table, no current
    // script and no callback on the main table.
    EXPECT_EQ(Get_Current_RTList(), Get_Default_RTList());
    EXPECT_EQ(Get_Sub_UIEvent(), nullptr);
    EXPECT_EQ(Get_Current_Script(), nullptr);
    EXPECT_EQ(Get_Main_UIEvent()->m_GUICallback, nullptr);

    // Call_Script: true with a name and a script, the script current only meanwhile.
    EXPECT_FALSE(m_UI->Call_Script(nullptr, 0, 0));
    EXPECT_TRUE(m_UI->Call_Script("OnFocus", 0, 0));
    EXPECT_EQ(Get_Current_Script(), nullptr);
    m_UI->m_Script = nullptr;
    EXPECT_FALSE(m_UI->Call_Script("OnFocus", 0, 0));
}

TEST_F(UIMainTest, EventTablesSharedByNameOrPrivateUnderTheLoadDirectory)
{
    ks::test::TempFolder folder;
    const std::string file = folder.File("ui.kse");
    {
        // A table with one event, ID 77 of type 32, written as JSON for both contexts to load.
        FILE* out = std::fopen(file.c_str(), "wb");
        std::fputs(R"({"UI Event":{"1":{"ID":77,"Type":32}}})", out);
        std::fclose(out);
    }
    EXPECT_FALSE(m_UI->Load_Event(nullptr));  // no project
    KS_UIMain* other = Get_UIMainManager()->New();
    // The same path is loaded by both contexts, and both end up with one and the same table
    // object.
    EXPECT_TRUE(m_UI->Load_Event(file.c_str()));
    EXPECT_TRUE(other->Load_Event(file.c_str()));
    EXPECT_EQ(m_UI->Get_Event(), other->Get_Event());
    ASSERT_NE(m_UI->Get_Event()->Find_Event(77), nullptr);

    // Under a load directory the relative name "ui.kse" gives other a table of its own holding the
    // same events, no longer the one m_UI has.
    Set_Load_Dir(folder.Path().c_str());
    EXPECT_TRUE(other->Load_Event("ui.kse"));
    EXPECT_NE(other->Get_Event(), m_UI->Get_Event());
    EXPECT_NE(other->Get_Event()->Find_Event(77), nullptr);
    // Reset so that later tests do not resolve names under this folder.
    Set_Load_Dir(nullptr);
    Get_UIMainManager()->Release(other);

    EXPECT_FALSE(m_UI->LoadProject(nullptr));
    // A missing project file fails too, leaving no project, no scene to set and a current scene of
    // -1.
    EXPECT_FALSE(m_UI->LoadProject(folder.File("none.kpj").c_str()));
    EXPECT_EQ(m_UI->Project(), nullptr);
    EXPECT_FALSE(m_UI->Set_Current_Scene(0).has_value());
    EXPECT_EQ(m_UI->Get_Current_Scene(), -1);
}

TEST_F(UIMainTest, RootsAndNodes)
{
    // A failed scene leaves no root and no select node.
    m_UI->Set_RootUI(touchtest::BuildNodes(R"({"Name":"old","Size":[10,10]})"));
    m_UI->Set_SelectUI(m_UI->Get_RootUI());
    EXPECT_EQ(m_UI->Load_RootUI("missing.kss"), nullptr);
    EXPECT_EQ(m_UI->Get_RootUI(), nullptr);
    EXPECT_EQ(m_UI->Get_SelectUI(), nullptr);
    EXPECT_EQ(m_UI->Load_RootUI(nullptr), nullptr);

    // Add_UIModel: the first becomes the root (parent unused), then children; a model that
    // cannot make a node adds nothing.
    KS_UIModelDraw* stray = Get_UIModelDrawManager()->New();
    KS_UIModelDraw* root = m_UI->Add_UIModel(stray, Get_UIModelManager()->New("top"));
    EXPECT_EQ(stray->m_ChildCount, 0u);
    // The stray node served only as an unused parent and goes back to the pool.
    Get_UIModelDrawManager()->Release(stray);
    ASSERT_EQ(m_UI->Get_RootUI(), root);
    EXPECT_TRUE(root->m_IsSceneRoot);
    KS_UIModel* orphan = Get_UIModelManager()->New("orphan");
    // With a root in place a null parent gives nothing back, so the model is still the caller's
    // and is released by hand.
    EXPECT_EQ(m_UI->Add_UIModel(nullptr, orphan), nullptr);
    Get_UIModelManager()->Release(orphan);
    // A null model adds nothing either; the root keeps zero children.
    EXPECT_EQ(m_UI->Add_UIModel(root, nullptr), nullptr);
    EXPECT_EQ(root->m_ChildCount, 0u);
    KS_UIModelDraw* child = m_UI->Add_UIModel(root, Get_UIModelManager()->New("child"));
    KS_UIModelDraw* grandchild = m_UI->Add_UIModel(child, Get_UIModelManager()->New("grandchild"));
    ASSERT_NE(grandchild, nullptr);
    EXPECT_EQ(child->m_Parent, root);
    // Children are appended: the new child is the last in m_Children.
    EXPECT_EQ(root->m_Children.back(), child);

    // Set_RootUI: the current root does nothing; a node of the tree is detached and survives
    // its old root.
    m_UI->Set_RootUI(root);
    EXPECT_EQ(m_UI->Get_RootUI(), root);
    // Detaching keeps the node's name and its subtree; only its parent link is cut.
    m_UI->Set_RootUI(child);
    EXPECT_EQ(m_UI->Get_RootUI(), child);
    EXPECT_EQ(child->m_Parent, nullptr);
    EXPECT_EQ(child->m_Name, "child");
    EXPECT_EQ(child->m_Children.front(), grandchild);

    // Del_UIModel of a node, of the select node, and of the root.
    m_UI->Set_SelectUI(grandchild);
    // Deleting the select node clears the selection as well as removing the node from its parent.
    m_UI->Del_UIModel(grandchild);
    EXPECT_EQ(m_UI->Get_SelectUI(), nullptr);
    EXPECT_EQ(child->m_ChildCount, 0u);
    // Deleting the root node itself leaves the context without a root.
    m_UI->Del_UIModel(child);
    EXPECT_EQ(m_UI->Get_RootUI(), nullptr);
}

TEST_F(UIMainTest, NodesGoingBackToThePoolAreForgotten)
{
    touchtest::TouchScene scene(R"({"Name":"root","At":[50,50],"Size":[100,100],"Show":1,"Children":[
        {"Name":"a","At":[50,50],"Size":[20,20],"Show":1,"Units":{"Button":{"Left":-10,"Top":-10,"Right":10,"Bottom":10}}}]})");
    KS_UIMain* ui = scene.UI();
    KS_UIModelDraw* a = scene.Node("a");
    ui->Set_SelectUI(a);
    // (50, 50) is the centre of a, inside its button rectangle of -10 to 10 around it, so a
    // becomes the hovered node.
    ui->Touch_Over(50, 50);
    ASSERT_EQ(ui->Get_HoveredNode(), a);
    // Detached and given straight to the pool, past the context; the context must still forget it
    // as select and hovered node.
    a->Remove_Parent();
    Get_UIModelDrawManager()->Release(a);
    EXPECT_EQ(ui->Get_SelectUI(), nullptr);
    EXPECT_EQ(ui->Get_HoveredNode(), nullptr);

    // A root given back behind the context's back is no longer its root.
    KS_UIModelDraw* root = ui->Get_RootUI();
    Get_UIModelDrawManager()->Release(root);
    EXPECT_EQ(ui->Get_RootUI(), nullptr);
}

TEST_F(UIMainTest, ReleaseReturnsEverything)
{
    // Each line below moves the context off one default so that Release has something to undo:
    // root, select node, pause, disabled events, edit camera and touch state.
    m_UI->Set_RootUI(touchtest::BuildNodes(R"({"Name":"r","Size":[10,10]})"));
    m_UI->Set_SelectUI(m_UI->Get_RootUI());
    m_UI->Pause();
    m_UI->Disable_Event(true);
    m_UI->Init_Edit_Camera(true);
    m_UI->Touch_Down(1, 1);
    KS_UIEvent* table = m_UI->Get_Event();
    // Counted before Release; the one root node built above is the only node returned to the pool.
    const size_t liveNodes = Get_UIModelDrawManager()->m_Live.size();
    m_UI->Release();
    EXPECT_EQ(Get_UIModelDrawManager()->m_Live.size(), liveNodes - 1);
    // The context's event table leaves the manager too.
    EXPECT_EQ(Get_UIEventManager()->Find(table->m_ID), nullptr);
    EXPECT_EQ(m_UI->Get_RootUI(), nullptr);
    EXPECT_EQ(m_UI->Get_SelectUI(), nullptr);
    EXPECT_EQ(m_UI->Get_Event(), nullptr);
    EXPECT_FALSE(m_UI->IsPause());
    EXPECT_FALSE(m_UI->m_EventsDisabled);
    EXPECT_FALSE(m_UI->m_EditCamera);
    EXPECT_EQ(m_UI->m_TouchState, -1);
    EXPECT_EQ(m_UI->Get_Current_Scene(), -1);
}
