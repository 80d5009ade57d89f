// Script API: KS_UI_Unit_Mask. Registered by KS_Script::Init. Del, Select, Set_Atlas and
// Update_Atlas come with the picture units' operations.
#include "script/FieldAccess.h"
#include "script/ScriptRegistrations.h"
#include "script/UnitKindRegistration.h"
#include "script/UnitScriptBlocks.h"
#include "ui/KS_UI_Unit_Mask.h"

#include <cstdint>

namespace ks::script {

using ks::ui::KS_UI_Unit_Mask;

void RegisterScript_KS_UI_Unit_Mask(lua_State* L)
{
    using namespace lua_tinker;
    register_unit_kind<KS_UI_Unit_Mask>(L, "KS_UI_Unit_Mask");

    bind_get<uint32_t, &KS_UI_Unit_Mask::m_Select>(L, "Get_Select");
    bind_set<uint32_t, &KS_UI_Unit_Mask::m_Select>(L, "Set_Select");
    bind_function<KS_UI_Unit_Mask>(L, "Get_Atlas", +[](KS_UI_Unit_Mask* unit) { return unit->m_MadFile; });
    bind_method(L, "Del_Texture", &KS_UI_Unit_Mask::Del_Texture);
    BindUnitBlocks<KS_UI_Unit_Mask>(L);
}

}  // namespace ks::script
