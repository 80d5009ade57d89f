// Script API: KS_UIModel, a node's data. Registered by KS_Script::Init. Units come out typed as
// the base class.
#include "script/FieldAccess.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "ui/KS_UIModel.h"

namespace ks::script {

using lua_tinker::enum_value;
using lua_tinker::to_int;
using ks::ui::KS_UIModel;

// Binds KS_UIModel under the alias M; members that take a plain value are bound directly, and a
// few go through lambdas.
void RegisterScript_KS_UIModel(lua_State* L)
{
    using namespace lua_tinker;
    using M = KS_UIModel;
    register_class<M>(L, "KS_UIModel");

    bind_method(L, "Init", &M::Init);
    bind_method(L, "InitMesh", &M::InitMesh);
    bind_method(L, "Copy", &M::Copy);
    // SetShow takes the script value as an enum_value and turns it into an int with to_int before
    // the call; GetShow is bound directly, so what a script reads back is the member's own return.
    bind_function<M>(L, "SetShow", +[](M* model, enum_value show) { model->SetShow(to_int(show)); });
    bind_method(L, "GetShow", &M::GetShow);
    bind_method(L, "NoDraw", &M::NoDraw);
    bind_method(L, "IsShow", &M::IsShow);
    bind_method(L, "IsHide", &M::IsHide);
    bind_method(L, "Reserve", &M::Reserve);
    bind_method(L, "NoUsed", &M::NoUsed);
    bind_method(L, "SetFullScreen", &M::SetFullScreen);
    bind_method(L, "IsFullScreen", &M::IsFullScreen);
    bind_method(L, "Get_Align_H", &M::Get_Align_H);
    bind_method(L, "Get_Align_V", &M::Get_Align_V);
    bind_method(L, "Get_Align_Parent_H", &M::Get_Align_Parent_H);
    bind_method(L, "Get_Align_Parent_V", &M::Get_Align_Parent_V);
    // The four alignment setters convert the same way as SetShow; their getters above return the
    // member's value unchanged.
    bind_function<M>(L, "Set_Align_H", +[](M* model, enum_value align) { model->Set_Align_H(to_int(align)); });
    bind_function<M>(L, "Set_Align_V", +[](M* model, enum_value align) { model->Set_Align_V(to_int(align)); });
    bind_function<M>(L, "Set_Align_Parent_H",
                     +[](M* model, enum_value align) { model->Set_Align_Parent_H(to_int(align)); });
    bind_function<M>(L, "Set_Align_Parent_V",
                     +[](M* model, enum_value align) { model->Set_Align_Parent_V(to_int(align)); });
    // Set_Align_Gap is bound beside per-component X, Y, Z and W setters and getters and a separate
    // gap type pair.
    bind_method(L, "Set_Align_Gap", &M::Set_Align_Gap);
    bind_method(L, "Get_Align_Gap_Type", &M::Get_Align_Gap_Type);
    bind_method(L, "Set_Align_Gap_Type", &M::Set_Align_Gap_Type);
    bind_method(L, "Set_Align_Gap_X", &M::Set_Align_Gap_X);
    bind_method(L, "Set_Align_Gap_Y", &M::Set_Align_Gap_Y);
    bind_method(L, "Set_Align_Gap_Z", &M::Set_Align_Gap_Z);
    bind_method(L, "Set_Align_Gap_W", &M::Set_Align_Gap_W);
    bind_method(L, "Get_Align_Gap_X", &M::Get_Align_Gap_X);
    bind_method(L, "Get_Align_Gap_Y", &M::Get_Align_Gap_Y);
    bind_method(L, "Get_Align_Gap_Z", &M::Get_Align_Gap_Z);
    bind_method(L, "Get_Align_Gap_W", &M::Get_Align_Gap_W);
    // ReleaseData and Release are separate script calls, bound as the members stand.
    bind_method(L, "ReleaseData", &M::ReleaseData);
    bind_method(L, "Release", &M::Release);
    // Position, scale and rotation each have one setter and three per-axis getters, X, Y and Z.
    bind_method(L, "Set_Position", &M::Set_Position);
    bind_method(L, "GetPosition_X", &M::GetPosition_X);
    bind_method(L, "GetPosition_Y", &M::GetPosition_Y);
    bind_method(L, "GetPosition_Z", &M::GetPosition_Z);
    bind_method(L, "Set_Scale", &M::Set_Scale);
    bind_method(L, "GetScale_X", &M::GetScale_X);
    bind_method(L, "GetScale_Y", &M::GetScale_Y);
    bind_method(L, "GetScale_Z", &M::GetScale_Z);
    bind_method(L, "Set_Rotate", &M::Set_Rotate);
    bind_method(L, "GetRotate_X", &M::GetRotate_X);
    bind_method(L, "GetRotate_Y", &M::GetRotate_Y);
    bind_method(L, "GetRotate_Z", &M::GetRotate_Z);
    bind_method(L, "GetMesh", &M::GetMesh);
    bind_method(L, "SetMesh", &M::SetMesh);
    // Units are reached by kind: Add_Unit, Get_Unit and Del_Unit each take a KS_UnitKind, and
    // Del_Unit's lambda returns nothing to the script.
    bind_function<M>(L, "Add_Unit", +[](M* model, ks::ui::KS_UnitKind kind) { return model->Add_Unit(kind); });
    bind_function<M>(L, "Get_Unit", +[](M* model, ks::ui::KS_UnitKind kind) { return model->Get_Unit(kind); });
    bind_function<M>(L, "Del_Unit", +[](M* model, ks::ui::KS_UnitKind kind) { model->Del_Unit(kind); });
    // The count is cast to uint32_t so the binding always pushes a 32-bit unsigned value; for
    // example, three units give 3 in Lua.
    bind_function<M>(L, "Get_Unit_Count",
                     +[](M* model) { return static_cast<uint32_t>(model->Get_Unit_Count()); });
    // Text and vertex merging each have a getter and a setter, bound directly.
    bind_method(L, "Get_Text_Merged", &M::Get_Text_Merged);
    bind_method(L, "Get_Vertex_Merged", &M::Get_Vertex_Merged);
    bind_method(L, "Set_Text_Merged", &M::Set_Text_Merged);
    bind_method(L, "Set_Vertex_Merged", &M::Set_Vertex_Merged);
    // Use_Draw_Rect and Is_Draw_Rect come with width and height getters, all bound as the members
    // stand.
    bind_method(L, "Use_Draw_Rect", &M::Use_Draw_Rect);
    bind_method(L, "Is_Draw_Rect", &M::Is_Draw_Rect);
    bind_method(L, "Get_Draw_Rect_W", &M::Get_Draw_Rect_W);
    bind_method(L, "Get_Draw_Rect_H", &M::Get_Draw_Rect_H);
    // Save_F2D and Load_F2D are bound directly, so their arguments and results pass through as the
    // members declare them.
    bind_method(L, "Save_F2D", &M::Save_F2D);
    bind_method(L, "Load_F2D", &M::Load_F2D);
}

}  // namespace ks::script
