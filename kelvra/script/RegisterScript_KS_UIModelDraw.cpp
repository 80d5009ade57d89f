// Script API: KS_UIModelDraw, a node of the scene tree. Registered by KS_Script::Init. Points
// travel as KSS_Vector4 handles, elapsed times as 64-bit values.
#include "math/KSS_Matrix4.h"
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "ui/KS_UIModelDraw.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ks::script {

using ks::math::KSS_Vector4;
using ks::ui::KS_UIModelDraw;

namespace {

// A parent pointer only ever names a node that lists this one as its child: any other would
// dangle once that node goes back to the pool.
void SetParentForScript(KS_UIModelDraw* node, KS_UIModelDraw* parent)
{
    // Checks the proposed parent's own child list for node. When node is not found, the call does
    // nothing: m_Parent keeps its old value and no error reaches the script.
    const auto& children = parent->m_Children;
    if (std::find(children.begin(), children.end(), node) != children.end())
        node->m_Parent = parent;
}

// Searches only the direct children, in list order, comparing with strcmp. When names repeat, the
// first child with that exact name wins. Grandchildren are never reached, and no match returns
// nullptr.
KS_UIModelDraw* FindChildName(KS_UIModelDraw* node, const char* name)
{
    for (KS_UIModelDraw* child : node->m_Children) {
        if (std::strcmp(child->Get_Name(), name) == 0)
            return child;
    }
    return nullptr;
}

// Passes the address of each vector's x component, so Is_Inside_Model gets pointers to the
// components starting at x rather than the handles the script holds.
bool IsInsideForScript(KS_UIModelDraw* node, const KSS_Vector4* point, const KSS_Vector4* origin)
{
    return node->Is_Inside_Model(&point->x, &origin->x);
}

// Splits the 64-bit value into its low and high 32-bit halves, low half first. For example,
// 0x0000000500000010 arrives as 0x10 and 5, so a script passes one number instead of two.
void UpdateForScript(KS_UIModelDraw* node, unsigned long long elapsed)
{
    node->Update(static_cast<uint32_t>(elapsed), static_cast<uint32_t>(elapsed >> 32));
}

}  // namespace

void RegisterScript_KS_UIModelDraw(lua_State* L)
{
    using namespace lua_tinker;
    using D = KS_UIModelDraw;
    register_class<D>(L, "KS_UIModelDraw");

    bind_method(L, "Init", &D::Init);
    bind_method(L, "Create", &D::Create);
    bind_method(L, "Release", &D::Release);
    bind_method(L, "Get_UIModel", &D::Get_UIModel);
    bind_method(L, "Get_UIMeshDraw", &D::Get_UIMeshDraw);
    bind_method(L, "Get_Name", &D::Get_Name);
    // Writes m_Name directly instead of calling a method of the node.
    bind_function<D>(L, "Set_Name", +[](D* node, const char* name) { node->m_Name = name; });
    // Wrapped so that whatever Save_File returns is dropped and the script gets no result. Render
    // and Save_Png below are wrapped the same way.
    bind_function<D>(L, "Save_File", +[](D* node, const char* path) { node->Save_File(path); });
    bind_method(L, "Load_File", &D::Load_File);
    bind_method(L, "Get_Parent", &D::Get_Parent);
    // Goes through SetParentForScript, so a parent that does not already list this node is refused
    // without any error.
    bind_function<D>(L, "Set_Parent", &SetParentForScript);
    // No result: a refused child (one that would sit too deep) is logged and left where it was.
    bind_function<D>(L, "Add_Child", +[](D* node, D* child) { node->Add_Child(child); });
    bind_method(L, "Remove_Child", &D::Remove_Child);
    bind_method(L, "Remove_Parent", &D::Remove_Parent);
    bind_method(L, "Get_StartChild", &D::Get_StartChild);
    bind_method(L, "Get_EndChild", &D::Get_EndChild);
    bind_method(L, "Delete_AllChild", &D::Delete_AllChild);
    bind_method(L, "Get_Child_Count", &D::Get_Child_Count);
    bind_method(L, "Up_Child", &D::Up_Child);
    bind_method(L, "Down_Child", &D::Down_Child);
    bind_method(L, "First_Child", &D::First_Child);
    bind_method(L, "Last_Child", &D::Last_Child);
    bind_method(L, "Update_Node_Child", &D::Update_Node_Child);
    bind_method(L, "FindByDraw", &D::FindByDraw);
    bind_method(L, "FindByName", &D::FindByName);
    bind_method(L, "FindByEvent", &D::FindByEvent);
    // The index is checked against the child count. With three children, 2 gives the last child
    // and 3 or more gives nullptr.
    bind_function<D>(L, "Find_Child_Pos", +[](D* node, uint32_t i) {
        return i < node->m_Children.size() ? node->m_Children[i] : nullptr;
    });
    bind_function<D>(L, "Find_Child_Name", &FindChildName);
    bind_method(L, "Find_Parent_RT", &D::Find_Parent_RT);
    // Any nonzero number turns the flag on, so 2 counts as true. Only 0 turns it off.
    bind_function<D>(L, "Child_Move_Use", +[](D* node, uint32_t used) { node->Child_Move_Use(used != 0); });
    bind_method(L, "Get_EventID", &D::Get_EventID);
    bind_method(L, "Set_Show", &D::Set_Show);
    bind_method(L, "Is_RT", &D::Is_RT);
    bind_function<D>(L, "Is_Inside_Model", &IsInsideForScript);
    bind_method(L, "Is_Rect9", &D::Is_Rect9);
    bind_method(L, "Play_Sound", &D::Play_Sound);
    bind_function<D>(L, "Update", &UpdateForScript);
    bind_function<D>(L, "Render", +[](D* node) { node->Render(); });
    bind_method(L, "Set_CheckBox", &D::Set_CheckBox);
    bind_method(L, "Child_AllCheck", &D::Child_AllCheck);
    bind_method(L, "Child_CheckBox", &D::Child_CheckBox);
    bind_function<D>(L, "Save_Png", +[](D* node, const char* path) { node->Save_Png(path); });
    bind_method(L, "Copy", &D::Copy);
    bind_method(L, "Update_Atlas", &D::Update_Atlas);
    bind_method(L, "Set_Mesh_Size_X", &D::Set_Mesh_Size_X);
    bind_method(L, "Set_Mesh_Size_Y", &D::Set_Mesh_Size_Y);
    bind_method(L, "Get_Draw_Rect_Left", &D::Get_Draw_Rect_Left);
    bind_method(L, "Get_Draw_Rect_Right", &D::Get_Draw_Rect_Right);
    bind_method(L, "Get_Draw_Rect_Top", &D::Get_Draw_Rect_Top);
    bind_method(L, "Get_Draw_Rect_Bottom", &D::Get_Draw_Rect_Bottom);
}

}  // namespace ks::script
