// Script API: KS_UIMeshDraw. Registered by KS_Script::Init.
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "ui/KS_UIMeshDraw.h"

namespace ks::script {

using ks::ui::KS_UIMeshDraw;

// All four members are bound directly, without wrappers.
void RegisterScript_KS_UIMeshDraw(lua_State* L)
{
    using namespace lua_tinker;
    register_class<KS_UIMeshDraw>(L, "KS_UIMeshDraw");

    bind_method(L, "Init", &KS_UIMeshDraw::Init);
    bind_method(L, "Release", &KS_UIMeshDraw::Release);
    bind_method(L, "Create", &KS_UIMeshDraw::Create);
    // GetMesh hands the script a mesh; freeing it goes through KS_UIMeshManager's Del, which runs
    // IsMeshInUse first.
    bind_method(L, "GetMesh", &KS_UIMeshDraw::GetMesh);
}

}  // namespace ks::script
