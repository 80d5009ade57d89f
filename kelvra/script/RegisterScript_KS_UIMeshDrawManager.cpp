// Script API: KS_UIMeshDrawManager and its global Get_UIMeshDrawManager. Registered by
// KS_Script::Init.
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "script/UIScriptGuards.h"
#include "ui/KS_UIMeshDrawManager.h"

namespace ks::script {

using ks::ui::KS_UIMeshDraw;
using ks::ui::KS_UIMeshDrawManager;

void RegisterScript_KS_UIMeshDrawManager(lua_State* L)
{
    using namespace lua_tinker;
    register_class<KS_UIMeshDrawManager>(L, "KS_UIMeshDrawManager");
    // Scripts get the manager from this global.
    bind_global(L, "Get_UIMeshDrawManager", &ks::ui::Get_UIMeshDrawManager);

    bind_method(L, "New", &KS_UIMeshDrawManager::New);
    // Del does not call the manager directly: it passes the draw, the IsMeshDrawInUse test, the
    // caller's name and the kind of object to DelUnlessInUse, the same helper the mesh and context
    // managers use.
    bind_function<KS_UIMeshDrawManager>(L, "Del", +[](KS_UIMeshDrawManager* manager, KS_UIMeshDraw* draw) {
        DelUnlessInUse(manager, draw, &IsMeshDrawInUse, "KS_UIMeshDrawManager::Del", "mesh draw");
    });
}

}  // namespace ks::script
