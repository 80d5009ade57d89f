// Script API: KS_UIMesh. Registered by KS_Script::Init.
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "ui/KS_UIMesh.h"

namespace ks::script {

using ks::ui::KS_UIMesh;

// Every KS_UIMesh member below is bound directly, with no wrapper, so each keeps its own argument
// order and return type in Lua.
void RegisterScript_KS_UIMesh(lua_State* L)
{
    using namespace lua_tinker;
    register_class<KS_UIMesh>(L, "KS_UIMesh");

    bind_method(L, "Init", &KS_UIMesh::Init);
    bind_method(L, "Create", &KS_UIMesh::Create);
    bind_method(L, "Release", &KS_UIMesh::Release);
    bind_method(L, "Init_Mesh", &KS_UIMesh::Init_Mesh);
    bind_method(L, "GetVCount", &KS_UIMesh::GetVCount);
    bind_method(L, "GetICount", &KS_UIMesh::GetICount);
    bind_method(L, "GetGridX", &KS_UIMesh::GetGridX);
    bind_method(L, "GetGridY", &KS_UIMesh::GetGridY);
    bind_method(L, "Clone", &KS_UIMesh::Clone);
    bind_method(L, "IsRect9", &KS_UIMesh::IsRect9);
    // SetRect9 and IsRect9 set and test one state; the U and V rect values below are read and
    // written per axis through separate calls.
    bind_method(L, "SetRect9", &KS_UIMesh::SetRect9);
    bind_method(L, "Get_Rect_U", &KS_UIMesh::Get_Rect_U);
    bind_method(L, "Get_Rect_V", &KS_UIMesh::Get_Rect_V);
    bind_method(L, "Set_Rect_U", &KS_UIMesh::Set_Rect_U);
    bind_method(L, "Set_Rect_V", &KS_UIMesh::Set_Rect_V);
}

}  // namespace ks::script
