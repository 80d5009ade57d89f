// Script API: KS_ProjectManager and its global Get_ProjectManager. Registered by KS_Script::Init.
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "ui/KS_ProjectManager.h"

namespace ks::script {

using ks::ui::KS_ProjectManager;

void RegisterScript_KS_ProjectManager(lua_State* L)
{
    using namespace lua_tinker;
    register_class<KS_ProjectManager>(L, "KS_ProjectManager");
    // Scripts get the manager from this global and call Load and Del on it.
    bind_global(L, "Get_ProjectManager", &ks::ui::Get_ProjectManager);

    bind_method(L, "Load", &KS_ProjectManager::Load);
    // Del forwards the project straight to the manager, with no DelUnlessInUse test such as the
    // mesh managers apply.
    bind_function<KS_ProjectManager>(L, "Del", +[](KS_ProjectManager* manager, ks::ui::KS_Project* project) {
        manager->Del(project);
    });
}

}  // namespace ks::script
