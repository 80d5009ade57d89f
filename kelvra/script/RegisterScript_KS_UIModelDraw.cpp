// Script API: KS_UIModelDraw, a node of the scene tree. Registered by KS_Script::Init.
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "ui/KS_UIMesh.h"
#include "ui/KS_UIMeshDraw.h"
#include "ui/KS_UIModelDraw.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ks::script {

using ks::ui::KS_UIModelDraw;

namespace {

// A parent pointer only ever names a node that lists this one as its child: any other would
// dangle once that node goes back to the pool.
void SetParentForScript(KS_UIModelDraw* node, KS_UIModelDraw* parent)
{
    const auto& children = parent->m_Children;
    if (std::find(children.begin(), children.end(), node) != children.end())
        node->m_Parent = parent;
}

KS_UIModelDraw* EndChildForScript(KS_UIModelDraw* node)
{
    node->m_ChildCount = static_cast<uint32_t>(node->m_Children.size());
    return node->m_Children.empty() ? nullptr : node->m_Children.back();
}

KS_UIModelDraw* FindChildName(KS_UIModelDraw* node, const char* name)
{
    for (KS_UIModelDraw* child : node->m_Children) {
        if (std::strcmp(child->Get_Name(), name) == 0)
            return child;
    }
    return nullptr;
}

// One side of the draw rectangle of the last update, truncated toward zero; 0 without model
// or mesh draw. Sides: 0 left, 1 top, 2 right, 3 bottom.
template <int Side>
int DrawRectSide(KS_UIModelDraw* node)
{
    float box[4];
    return node->Get_Draw_Rect(box) ? static_cast<int>(box[Side]) : 0;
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
    bind_function<D>(L, "Set_Name", +[](D* node, const char* name) { node->m_Name = name; });
    bind_method(L, "Save_File", &D::Save_File);
    bind_method(L, "Load_File", &D::Load_File);
    bind_method(L, "Get_Parent", &D::Get_Parent);
    bind_function<D>(L, "Set_Parent", &SetParentForScript);
    bind_method(L, "Add_Child", &D::Add_Child);
    bind_method(L, "Remove_Parent", &D::Remove_Parent);
    bind_function<D>(L, "Get_StartChild",
                     +[](D* node) { return node->m_Children.empty() ? nullptr : node->m_Children.front(); });
    bind_function<D>(L, "Get_EndChild", &EndChildForScript);
    bind_method(L, "Delete_AllChild", &D::Delete_AllChild);
    bind_method(L, "Get_Child_Count", &D::Get_Child_Count);
    bind_method(L, "Up_Child", &D::Up_Child);
    bind_method(L, "Last_Child", &D::Last_Child);
    bind_method(L, "FindByEvent", &D::FindByEvent);
    bind_function<D>(L, "Find_Child_Pos", +[](D* node, uint32_t i) {
        return i < node->m_Children.size() ? node->m_Children[i] : nullptr;
    });
    bind_function<D>(L, "Find_Child_Name", &FindChildName);
    bind_function<D>(L, "Child_Move_Use", +[](D* node, uint32_t used) { node->Child_Move_Use(used != 0); });
    bind_method(L, "Get_EventID", &D::Get_EventID);
    bind_method(L, "Set_Show", &D::Set_Show);
    bind_function<D>(L, "Is_RT", +[](D* node) { return node->m_DrawKind == D::kRenderTargetNode; });
    bind_function<D>(L, "Is_Rect9", +[](D* node) {
        const ks::ui::KS_UIMesh* mesh = node->m_MeshDraw ? node->m_MeshDraw->GetMesh() : nullptr;
        return mesh && mesh->IsRect9();
    });
    bind_method(L, "Child_CheckBox", &D::Child_CheckBox);
    bind_function<D>(L, "Get_Draw_Rect_Left", &DrawRectSide<0>);
    bind_function<D>(L, "Get_Draw_Rect_Right", &DrawRectSide<2>);
    bind_function<D>(L, "Get_Draw_Rect_Top", &DrawRectSide<1>);
    bind_function<D>(L, "Get_Draw_Rect_Bottom", &DrawRectSide<3>);
}

}  // namespace ks::script
