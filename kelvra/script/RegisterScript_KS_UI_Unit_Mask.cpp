// Script API: KS_UI_Unit_Mask. Registered by KS_Script::Init.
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

    // Del and Select go through bind_frame_index with the unit's own methods.
    bind_frame_index<KS_UI_Unit_Mask, &KS_UI_Unit_Mask::Del>(L, "Del");
    bind_frame_index<KS_UI_Unit_Mask, &KS_UI_Unit_Mask::Select>(L, "Select");
    // Get_Select and Set_Select touch the m_Select field directly, so Set_Select runs none of the
    // Select method's code.
    bind_get<uint32_t, &KS_UI_Unit_Mask::m_Select>(L, "Get_Select");
    bind_set<uint32_t, &KS_UI_Unit_Mask::m_Select>(L, "Set_Select");
    // Reads the m_MadFile field as it stands, while Set_Atlas and Update_Atlas are separate method
    // calls.
    bind_function<KS_UI_Unit_Mask>(L, "Get_Atlas", +[](KS_UI_Unit_Mask* unit) { return unit->m_MadFile; });
    bind_method(L, "Set_Atlas", &KS_UI_Unit_Mask::Set_Atlas);
    bind_method(L, "Update_Atlas", &KS_UI_Unit_Mask::Update_Atlas);
    bind_method(L, "Del_Texture", &KS_UI_Unit_Mask::Del_Texture);
    BindUnitBlocks<KS_UI_Unit_Mask>(L);
}

}  // namespace ks::script
