// The UI context on a real script context: the project's "Lua File" through the installed
// loader, shared by file, Call_Script into main_install, and a gesture hook's call with its
// zeroed block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TouchFixture.h"
#include "script/KS_ScriptManager.h"
#include "support/TempFolder.h"
#include "ui/KS_UIEventManager.h"
#include "ui/KS_UIMainManager.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UI_Units.h"
#include "ui/UICurrent.h"

using namespace ks::ui;

namespace {

const char kScript[] = R"(
main_install = {}
function main_install.OnFocus(self, a, b)
    Record(string.format('OnFocus %s %d %d', tostring(self == main_install), a, b))
end
Hook = {}
function Hook.gesture(self, first, node, block)
    Record(string.format('gesture %s %s %s %d', tostring(self == Hook), Node_Name(first), Node_Name(node),
                         Block_Get_Int(block, 1)))
end
)";

}  // namespace

TEST(UIScript, ProjectScriptSharedCalledAndGivenBack)
{
    evtest::ScriptRecords().clear();
    ks::script::Install_UIScriptLoader();
    ks::test::TempFolder folder;
    const std::string lua = folder.Write("ui.lua", kScript);
    const std::string project = folder.Write("ui.kpj", "{\"Lua File\":\"" + lua + "\"}");

    KS_UIMain* ui = Get_UIMainManager()->New();
    ui->Load_Script(reinterpret_cast<void*>(&evtest::RegisterScriptNatives));
    EXPECT_EQ(ui->Get_Script(), nullptr);  // no project yet
    ASSERT_TRUE(ui->LoadProject(project.c_str()));
    ui->Load_Script(reinterpret_cast<void*>(&evtest::RegisterScriptNatives));
    ASSERT_NE(ui->Get_Script(), nullptr);
    KS_UIMain* other = Get_UIMainManager()->New();
    ASSERT_TRUE(other->LoadProject(project.c_str()));
    other->Load_Script(nullptr);
    EXPECT_EQ(other->Get_Script(), ui->Get_Script());

    EXPECT_TRUE(ui->Call_Script("OnFocus", 3, 4));
    EXPECT_TRUE(ui->Call_Script("Missing", 0, 0));  // true whether or not the script has it
    EXPECT_EQ(evtest::Joined(evtest::ScriptRecords()), "OnFocus true 3 4");
    EXPECT_EQ(Get_Current_Script(), nullptr);

    // A gesture hook through the script: after the triggers, with the block zeroed.
    evtest::ScriptRecords().clear();
    ui->Set_RootUI(touchtest::BuildNodes(
        R"({"Name":"root","At":[50,50],"Size":[100,100],"Show":1,"Children":[{"Name":"n","At":[50,50],"Size":[40,40],"Show":1,
            "Units":{"UI Event":{"Call Type":6,"Call ID":5},"Lua":{"Lua Type":2,"Class Name":"Hook","Function1 Name":"gesture"}}}]})"));
    ui->Get_RootUI()->m_Children[0]->m_Model->Get<KS_UI_Unit_Lua>()->m_Param.Set_Int(1, 9);
    ui->m_Event = Get_UIEventManager()->Load(nullptr);
    ui->Touch_Down(50, 50);
    EXPECT_EQ(evtest::QueueText(*ui->m_Event), "5:root/n");
    EXPECT_EQ(evtest::Joined(evtest::ScriptRecords()), "gesture true root n 0");

    // The last reference given back while the script is current: it is current no more.
    Get_UIMainManager()->Release(other);
    Set_Current_Script(ui->Get_Script());
    Get_UIMainManager()->Release(ui);
    EXPECT_EQ(Get_Current_Script(), nullptr);
}
