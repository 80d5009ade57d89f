// Script API: KS_UIMainManager and its global Get_UIMainManager. Registered by KS_Script::Init.
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "script/UIScriptGuards.h"
#include "ui/KS_UIMainManager.h"

namespace ks::script {

using ks::ui::KS_UIMain;
using ks::ui::KS_UIMainManager;

void RegisterScript_KS_UIMainManager(lua_State* L)
{
    using namespace lua_tinker;
    register_class<KS_UIMainManager>(L, "KS_UIMainManager");
    bind_global(L, "Get_UIMainManager", &ks::ui::Get_UIMainManager);

    bind_method(L, "New", &KS_UIMainManager::New);
    // A window's context stays with its window.
    bind_function<KS_UIMainManager>(L, "Del", +[](KS_UIMainManager* manager, KS_UIMain* context) {
        DelUnlessInUse(manager, context, &IsContextOfWindow, "KS_UIMainManager::Del", "UI context");
    });
}

}  // namespace ks::script
