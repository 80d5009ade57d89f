// Script API: KS_UI_Unit_Event. Registered by KS_Script::Init.
#include "script/FieldAccess.h"
#include "script/ScriptRegistrations.h"
#include "script/UnitKindRegistration.h"
#include "script/UnitScriptBlocks.h"
#include "ui/KS_UI_Unit_Event.h"

#include <cstdint>

namespace ks::script {

using ks::ui::KS_UI_Unit_Event;

void RegisterScript_KS_UI_Unit_Event(lua_State* L)
{
    using namespace lua_tinker;
    using E = KS_UI_Unit_Event;
    register_unit_kind<E>(L, "KS_UI_Unit_Event");

    // Five ids are plain 32-bit unsigned fields bound by field pointer. The script names differ
    // from the field names: Get_ID reads m_EventID and Get_USED_ID reads m_UsedID.
    bind_get<uint32_t, &E::m_EventID>(L, "Get_ID");
    bind_get<uint32_t, &E::m_CallID>(L, "Get_Call_ID");
    bind_get<uint32_t, &E::m_CallEndID>(L, "Get_Call_End_ID");
    bind_get<uint32_t, &E::m_CallType>(L, "Get_Call_Type");
    bind_get<uint32_t, &E::m_UsedID>(L, "Get_USED_ID");
    // The setters only store the number and run no method of the unit.
    bind_set<uint32_t, &E::m_EventID>(L, "Set_ID");
    bind_set<uint32_t, &E::m_CallID>(L, "Set_Call_ID");
    bind_set<uint32_t, &E::m_CallEndID>(L, "Set_Call_End_ID");
    bind_set<uint32_t, &E::m_CallType>(L, "Set_Call_Type");
    bind_set<uint32_t, &E::m_UsedID>(L, "Set_USED_ID");
    BindUnitBlocks<E>(L);
}

}  // namespace ks::script
