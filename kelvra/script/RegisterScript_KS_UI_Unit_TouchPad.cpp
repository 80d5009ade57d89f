// Script API: KS_UI_Unit_TouchPad. Registered by KS_Script::Init.
#include "script/FieldAccess.h"
#include "script/ScriptRegistrations.h"
#include "script/UnitKindRegistration.h"
#include "script/UnitScriptBlocks.h"
#include "ui/KS_UI_Unit_TouchPad.h"

#include <cstdint>

namespace ks::script {

using ks::ui::KS_UI_Unit_TouchPad;

// Beyond the shared unit names, this kind exposes one raw uint32_t field, read and written through
// the Get_/Set_Condition pair with no call into the unit.
void RegisterScript_KS_UI_Unit_TouchPad(lua_State* L)
{
    using namespace lua_tinker;
    register_unit_kind<KS_UI_Unit_TouchPad>(L, "KS_UI_Unit_TouchPad");

    bind_get<uint32_t, &KS_UI_Unit_TouchPad::m_Condition>(L, "Get_Condition");
    bind_set<uint32_t, &KS_UI_Unit_TouchPad::m_Condition>(L, "Set_Condition");
    BindUnitBlocks<KS_UI_Unit_TouchPad>(L);
}

}  // namespace ks::script
