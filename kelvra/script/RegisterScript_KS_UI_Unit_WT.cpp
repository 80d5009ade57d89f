// Script API: KS_UI_Unit_WT. Registered by KS_Script::Init. State: 0 clear, 1 upload requested, 2 uploaded.
#include "script/FieldAccess.h"
#include "script/ScriptRegistrations.h"
#include "script/UnitKindRegistration.h"
#include "script/UnitScriptBlocks.h"
#include "ui/KS_UI_Unit_WT.h"

namespace ks::script {

using ks::ui::KS_UI_Unit_WT;

void RegisterScript_KS_UI_Unit_WT(lua_State* L)
{
    using namespace lua_tinker;
    register_unit_kind<KS_UI_Unit_WT>(L, "KS_UI_Unit_WT");

    bind_method(L, "Init", &KS_UI_Unit_WT::Init);
    bind_method(L, "Del_Texture", &KS_UI_Unit_WT::Del_Texture);
    bind_method(L, "ClearTexture", &KS_UI_Unit_WT::ClearTexture);
    // IsUpdate is true only in state 1, so a unit already in state 2 reports false.
    bind_function<KS_UI_Unit_WT>(L, "IsUpdate", +[](KS_UI_Unit_WT* unit) { return unit->m_State == 1; });
    // Update moves state 0 to 1 and nothing else: from 1 or 2 it is ignored, so a second Update
    // before the upload does not request it again.
    bind_function<KS_UI_Unit_WT>(L, "Update", +[](KS_UI_Unit_WT* unit) {
        if (unit->m_State == 0)
            unit->m_State = 1;
    });
    bind_method(L, "End", &KS_UI_Unit_WT::End);
    // Only the X size has a getter; scripts can set m_WTy but cannot read it back.
    bind_get<int, &KS_UI_Unit_WT::m_WTx>(L, "Get_Size_X");
    bind_set<int, &KS_UI_Unit_WT::m_WTx>(L, "Set_Size_X");
    bind_set<int, &KS_UI_Unit_WT::m_WTy>(L, "Set_Size_Y");
    BindUnitBlocks<KS_UI_Unit_WT>(L);
}

}  // namespace ks::script
