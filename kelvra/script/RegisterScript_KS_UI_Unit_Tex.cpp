// Script API: KS_UI_Unit_Tex. Registered by KS_Script::Init.
#include "script/FieldAccess.h"
#include "script/ScriptRegistrations.h"
#include "script/UnitKindRegistration.h"
#include "script/UnitScriptBlocks.h"
#include "ui/KS_UI_Unit_Tex.h"

#include <cstdint>

namespace ks::script {

using ks::ui::KS_UI_Unit_Tex;

// The Lua side never sees Del, Select or the field setters as separate checks: every guard for
// this class sits in the helpers named below, so a change to a bound signature changes what
// scripts can pass.
void RegisterScript_KS_UI_Unit_Tex(lua_State* L)
{
    using namespace lua_tinker;
    // register_unit_kind creates the class table and links it to the KS_UI_Unit table, and every
    // bind below adds its name to that same table, so this call has to come first.
    register_unit_kind<KS_UI_Unit_Tex>(L, "KS_UI_Unit_Tex");

    // A script index of 2147483648 is above INT32_MAX, so bind_frame_index skips the call rather
    // than passing on a negative frame.
    bind_frame_index<KS_UI_Unit_Tex, &KS_UI_Unit_Tex::Del>(L, "Del");
    bind_frame_index<KS_UI_Unit_Tex, &KS_UI_Unit_Tex::Select>(L, "Select");
    // The Get_/Set_ pairs read and write the uint32_t fields directly, so Set_Select writes
    // m_Select without running the Select method bound above.
    bind_get<uint32_t, &KS_UI_Unit_Tex::m_Select>(L, "Get_Select");
    bind_set<uint32_t, &KS_UI_Unit_Tex::m_Select>(L, "Set_Select");
    bind_get<uint32_t, &KS_UI_Unit_Tex::m_Option>(L, "Get_Option");
    bind_set<uint32_t, &KS_UI_Unit_Tex::m_Option>(L, "Set_Option");
    // Get_Atlas reads m_MadFile directly, while Set_Atlas goes through the unit's own method.
    bind_function<KS_UI_Unit_Tex>(L, "Get_Atlas", +[](KS_UI_Unit_Tex* unit) { return unit->m_MadFile; });
    bind_method(L, "Set_Atlas", &KS_UI_Unit_Tex::Set_Atlas);
    bind_method(L, "Update_Atlas", &KS_UI_Unit_Tex::Update_Atlas);
    bind_method(L, "Del_Texture", &KS_UI_Unit_Tex::Del_Texture);
    BindUnitBlocks<KS_UI_Unit_Tex>(L);
}

}  // namespace ks::script
