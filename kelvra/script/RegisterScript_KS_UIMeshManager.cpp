// Script API: KS_UIMeshManager and its global Get_UIMeshManager. Registered by KS_Script::Init.
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "script/UIScriptGuards.h"
#include "ui/KS_UIMeshManager.h"

namespace ks::script {

using ks::ui::KS_UIMesh;
using ks::ui::KS_UIMeshManager;

// Registers the mesh manager's class, its global getter and its two script calls.
void RegisterScript_KS_UIMeshManager(lua_State* L)
{
    using namespace lua_tinker;
    register_class<KS_UIMeshManager>(L, "KS_UIMeshManager");
    bind_global(L, "Get_UIMeshManager", &ks::ui::Get_UIMeshManager);

    bind_method(L, "New", &KS_UIMeshManager::New);
    // Del passes the mesh to DelUnlessInUse with IsMeshInUse as its test, unlike the project and
    // event managers, whose Del forwards at once; the two strings are the caller's name and the
    // kind.
    bind_function<KS_UIMeshManager>(L, "Del", +[](KS_UIMeshManager* manager, KS_UIMesh* mesh) {
        DelUnlessInUse(manager, mesh, &IsMeshInUse, "KS_UIMeshManager::Del", "mesh");
    });
}

}  // namespace ks::script
