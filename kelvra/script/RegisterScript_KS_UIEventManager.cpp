// Script API: KS_UIEventManager and its global Get_UIEventManager. Registered by KS_Script::Init.
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "ui/KS_UIEventManager.h"

namespace ks::script {

using ks::ui::KS_UIEventManager;

void RegisterScript_KS_UIEventManager(lua_State* L)
{
    using namespace lua_tinker;
    register_class<KS_UIEventManager>(L, "KS_UIEventManager");
    // Scripts get the manager from this global.
    bind_global(L, "Get_UIEventManager", &ks::ui::Get_UIEventManager);

    bind_method(L, "Load", &KS_UIEventManager::Load);
    bind_method(L, "LoadRef", &KS_UIEventManager::LoadRef);
    // Del hands the table straight to the manager's Del, without the DelUnlessInUse test that the
    // mesh and mesh-draw managers apply, so any in-use check is up to the manager.
    bind_function<KS_UIEventManager>(L, "Del", +[](KS_UIEventManager* manager, ks::ui::KS_UIEvent* table) {
        manager->Del(table);
    });
}

}  // namespace ks::script
