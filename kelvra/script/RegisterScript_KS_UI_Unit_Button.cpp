// Script API: KS_UI_Unit_Button. Registered by KS_Script::Init.
#include "script/FieldAccess.h"
#include "script/ScriptRegistrations.h"
#include "script/UnitKindRegistration.h"
#include "script/UnitScriptBlocks.h"
#include "ui/KS_UI_Unit_Button.h"

#include <cstdint>

namespace ks::script {

using ks::ui::KS_UI_Unit_Button;

void RegisterScript_KS_UI_Unit_Button(lua_State* L)
{
    using namespace lua_tinker;
    using B = KS_UI_Unit_Button;
    register_unit_kind<B>(L, "KS_UI_Unit_Button");

    // Base, Pressed and Over are bound through field pointers, not methods. Each Set_ writes the
    // 32-bit unsigned field as given, and each Get_ reads it back as stored.
    bind_set<uint32_t, &B::m_Base>(L, "Set_Base");
    bind_set<uint32_t, &B::m_Pressed>(L, "Set_Pressed");
    bind_set<uint32_t, &B::m_Over>(L, "Set_Over");
    bind_get<uint32_t, &B::m_Base>(L, "Get_Base");
    bind_get<uint32_t, &B::m_Pressed>(L, "Get_Pressed");
    bind_get<uint32_t, &B::m_Over>(L, "Get_Over");
    // Get_Select reads the m_Selected field as stored. Is_Select below instead asks the unit's
    // Is_Select method, so the two are separate script entries.
    bind_set<bool, &B::m_Selected>(L, "Set_Select");
    bind_get<bool, &B::m_Selected>(L, "Get_Select");
    // The method's result is cast to uint32_t, so the script always receives a plain number.
    bind_function<B>(L, "Is_Select", +[](B* unit) { return static_cast<uint32_t>(unit->Is_Select()); });
    // The script names IsOver map to the m_Hover field.
    bind_set<bool, &B::m_Hover>(L, "Set_IsOver");
    bind_get<bool, &B::m_Hover>(L, "Get_IsOver");
    bind_set<bool, &B::m_UseColor>(L, "Set_UseColor");
    bind_get<bool, &B::m_UseColor>(L, "Get_UseColor");
    // Get_Color calls the unit's method and has no matching setter. The three per-state colours
    // are set only through the field setters below.
    bind_function<B>(L, "Get_Color", +[](B* unit) { return static_cast<uint32_t>(unit->Get_Color()); });
    bind_set<uint32_t, &B::m_BaseColor>(L, "Set_BaseColor");
    bind_set<uint32_t, &B::m_PressedColor>(L, "Set_PressedColor");
    bind_set<uint32_t, &B::m_OverColor>(L, "Set_OverColor");
    bind_get<uint32_t, &B::m_BaseColor>(L, "Get_BaseColor");
    bind_get<uint32_t, &B::m_PressedColor>(L, "Get_PressedColor");
    bind_get<uint32_t, &B::m_OverColor>(L, "Get_OverColor");
    // Event and Event_Off are two independent fields, each with its own getter and setter.
    bind_set<uint32_t, &B::m_Event>(L, "Set_Event");
    bind_set<uint32_t, &B::m_EventOff>(L, "Set_Event_Off");
    bind_get<uint32_t, &B::m_Event>(L, "Get_Event");
    bind_get<uint32_t, &B::m_EventOff>(L, "Get_Event_Off");
    bind_set<bool, &B::m_CheckBox>(L, "Set_CheckBox");
    // Set_DoubleClick and Get_DoubleClick map to the m_DoubleCheck field.
    bind_set<bool, &B::m_DoubleCheck>(L, "Set_DoubleClick");
    bind_set<bool, &B::m_MultiCheck>(L, "Set_MultiCheck");
    bind_get<bool, &B::m_CheckBox>(L, "Get_CheckBox");
    bind_get<bool, &B::m_DoubleCheck>(L, "Get_DoubleClick");
    bind_get<bool, &B::m_MultiCheck>(L, "Get_MultiCheck");
    BindUnitBlocks<B>(L);
}

}  // namespace ks::script
