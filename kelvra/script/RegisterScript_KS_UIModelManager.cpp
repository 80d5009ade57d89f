// Script API: KS_UIModelManager and its global Get_UIModelManager. Registered by KS_Script::Init.
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "script/UIScriptGuards.h"
#include "ui/KS_UIModelManager.h"

namespace ks::script {

using ks::ui::KS_UIModel;
using ks::ui::KS_UIModelManager;

void RegisterScript_KS_UIModelManager(lua_State* L)
{
    using namespace lua_tinker;
    register_class<KS_UIModelManager>(L, "KS_UIModelManager");
    // Bound as a global, so a script can reach the manager before it holds any manager handle.
    bind_global(L, "Get_UIModelManager", &ks::ui::Get_UIModelManager);

    bind_method(L, "New", &KS_UIModelManager::New);
    // Del is routed through DelUnlessInUse, with IsModelInUse as the test plus the label and noun
    // it reports under, rather than binding the manager's Del directly.
    bind_function<KS_UIModelManager>(L, "Del", +[](KS_UIModelManager* manager, KS_UIModel* model) {
        DelUnlessInUse(manager, model, &IsModelInUse, "KS_UIModelManager::Del", "model");
    });
    bind_method(L, "Load", &KS_UIModelManager::Load);
}

}  // namespace ks::script
