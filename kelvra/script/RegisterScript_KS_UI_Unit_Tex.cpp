// Script API: KS_UI_Unit_Tex. Registered by KS_Script::Init. Del, Set_Atlas and Update_Atlas
// come with the picture units' operations.
#include "script/FieldAccess.h"
#include "script/ScriptRegistrations.h"
#include "script/UnitKindRegistration.h"
#include "script/UnitScriptBlocks.h"
#include "ui/KS_UI_Unit_Tex.h"

#include <cstdint>

namespace ks::script {

using ks::ui::KS_UI_Unit_Tex;

void RegisterScript_KS_UI_Unit_Tex(lua_State* L)
{
    using namespace lua_tinker;
    register_unit_kind<KS_UI_Unit_Tex>(L, "KS_UI_Unit_Tex");

    bind_function<KS_UI_Unit_Tex>(L, "Select", +[](KS_UI_Unit_Tex* unit, uint32_t i) {
        if (i < static_cast<uint32_t>(unit->FrameCount()))
            unit->Select(static_cast<int32_t>(i));
    });
    bind_get<uint32_t, &KS_UI_Unit_Tex::m_Select>(L, "Get_Select");
    bind_set<uint32_t, &KS_UI_Unit_Tex::m_Select>(L, "Set_Select");
    bind_get<uint32_t, &KS_UI_Unit_Tex::m_Option>(L, "Get_Option");
    bind_set<uint32_t, &KS_UI_Unit_Tex::m_Option>(L, "Set_Option");
    bind_function<KS_UI_Unit_Tex>(L, "Get_Atlas", +[](KS_UI_Unit_Tex* unit) { return unit->m_MadFile; });
    bind_method(L, "Del_Texture", &KS_UI_Unit_Tex::Del_Texture);
    BindUnitBlocks<KS_UI_Unit_Tex>(L);
}

}  // namespace ks::script
