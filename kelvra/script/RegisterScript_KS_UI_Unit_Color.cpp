// Script API: KS_UI_Unit_Color. Registered by KS_Script::Init. Colours travel as KSS_Vector4
// handles: Get gives a copy, Set reads only such a handle.
#include "math/KSS_Matrix4.h"
#include "script/FieldAccess.h"
#include "script/ScriptRegistrations.h"
#include "script/UnitKindRegistration.h"
#include "script/UnitScriptBlocks.h"
#include "ui/KS_UI_Unit_Color.h"

#include <cstdint>

namespace ks::script {

using ks::math::KSS_Vector4;
using ks::ui::KS_UI_Unit_Color;

void RegisterScript_KS_UI_Unit_Color(lua_State* L)
{
    using namespace lua_tinker;
    register_unit_kind<KS_UI_Unit_Color>(L, "KS_UI_Unit_Color");

    bind_function<KS_UI_Unit_Color>(L, "Set", +[](KS_UI_Unit_Color* unit, const KSS_Vector4* color) {
        unit->Set_Color(color->x, color->y, color->z, color->w);
    });
    bind_method(L, "Set_Color", &KS_UI_Unit_Color::Set_Color);
    bind_function<KS_UI_Unit_Color>(L, "Get", +[](KS_UI_Unit_Color* unit) {
        return KSS_Vector4{unit->m_R, unit->m_G, unit->m_B, unit->m_A};
    });
    bind_function<KS_UI_Unit_Color>(L, "Set_ID", +[](KS_UI_Unit_Color* unit, uint32_t id) {
        unit->Set_ID(static_cast<int32_t>(id));
    });
    bind_get<uint32_t, &KS_UI_Unit_Color::m_ID>(L, "Get_ID");
    BindUnitBlocks<KS_UI_Unit_Color>(L);
}

}  // namespace ks::script
