// Script API: KS_UIModelDrawManager with its global Get_UIModelDrawManager and the 21 Model_*
// functions, by which scripts address nodes below a root by their "Event ID". Registered by
// KS_Script::Init.
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "script/UIScriptGuards.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/ModelFunctions.h"

namespace ks::script {

using ks::ui::KS_UIModelDraw;
using ks::ui::KS_UIModelDrawManager;

namespace {

bool IsNodeInUse(const KS_UIModelDraw* node)
{
    return IsContextRoot(node);
}

// A registered node that roots a context keeps its name.
void UnregisterForScript(KS_UIModelDrawManager* manager, const char* name)
{
    if (IsNodeInUse(manager->Register_Find(name))) {
        ReportRefusedDel("KS_UIModelDrawManager::Unregister", "node");
        return;
    }
    manager->Unregister(name);
}

}  // namespace

void RegisterScript_KS_UIModelDrawManager(lua_State* L)
{
    using namespace lua_tinker;
    using namespace ks::ui;
    register_class<KS_UIModelDrawManager>(L, "KS_UIModelDrawManager");
    bind_global(L, "Get_UIModelDrawManager", &ks::ui::Get_UIModelDrawManager);

    bind_method(L, "New", &KS_UIModelDrawManager::New);
    // A node with a parent leaves its parent's child list as it goes back to the pool.
    bind_function<KS_UIModelDrawManager>(L, "Del", +[](KS_UIModelDrawManager* manager, KS_UIModelDraw* node) {
        DelUnlessInUse(manager, node, &IsNodeInUse, "KS_UIModelDrawManager::Del", "node");
    });
    bind_method(L, "Register", &KS_UIModelDrawManager::Register);
    bind_method(L, "Register_Find", &KS_UIModelDrawManager::Register_Find);
    bind_function<KS_UIModelDrawManager>(L, "Unregister", &UnregisterForScript);

    bind_global(L, "Model_Set_Show", &Model_Set_Show);
    bind_global(L, "Model_Set_CheckBox", &Model_Set_CheckBox);
    bind_global(L, "Model_Set_Check", &Model_Set_Check);
    bind_global(L, "Model_Get_Check", &Model_Get_Check);
    bind_global(L, "Model_Choice", &Model_Choice);
    bind_global(L, "Model_Choice_Range", &Model_Choice_Range);
    bind_global(L, "Model_Find_Child", &Model_Find_Child);
    bind_global(L, "Model_Find_Child_Model", &Model_Find_Child_Model);
    bind_global(L, "Model_Set_Text", &Model_Set_Text);
    bind_global(L, "Model_Get_Text", &Model_Get_Text);
    bind_global(L, "Model_Change_Texture", &Model_Change_Texture);
    bind_global(L, "Model_Change_TextureFile", &Model_Change_TextureFile);
    bind_global(L, "Model_Get_Texture_ID", &Model_Get_Texture_ID);
    bind_global(L, "Model_Del_Child", &Model_Del_Child);
    bind_global(L, "Model_Get_Unit_Node", &Model_Get_Unit_Node);
    bind_global(L, "Model_Add_NodeItem", &Model_Add_NodeItem);
    bind_global(L, "Model_Init_TouchPad", &Model_Init_TouchPad);
    bind_global(L, "Model_Move_TouchPad", &Model_Move_TouchPad);
    bind_global(L, "Model_Set_Color", &Model_Set_Color);
    bind_global(L, "Model_ProgressBar", &Model_ProgressBar);
    bind_global(L, "Model_ProgressBar2", &Model_ProgressBar2);
}

}  // namespace ks::script
