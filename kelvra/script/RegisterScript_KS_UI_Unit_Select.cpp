// Script API: KS_UI_Unit_Select. Registered by KS_Script::Init. "Control" bits: 1 move, 2 top,
// 4 scale.
#include "script/FieldAccess.h"
#include "script/ScriptRegistrations.h"
#include "script/UnitKindRegistration.h"
#include "script/UnitScriptBlocks.h"
#include "ui/KS_UI_Unit_Select.h"

#include <cstdint>

namespace ks::script {

using ks::ui::KS_UI_Unit_Select;

namespace {

// Sets or clears one bit of m_Control and keeps the others. With m_Control at 5 (move and scale),
// clearing 4 gives 5 & ~4 = 1, and then setting 2 gives 3.
template <int32_t Bit>
void SetControl(KS_UI_Unit_Select* unit, bool on)
{
    unit->m_Control = on ? (unit->m_Control | Bit) : (unit->m_Control & ~Bit);
}

// True when that one bit is set, whatever the other bits hold. With 3, IsControl<2> is true and
// IsControl<4> is false.
template <int32_t Bit>
bool IsControl(KS_UI_Unit_Select* unit)
{
    return (unit->m_Control & Bit) != 0;
}

}  // namespace

void RegisterScript_KS_UI_Unit_Select(lua_State* L)
{
    using namespace lua_tinker;
    using S = KS_UI_Unit_Select;
    register_unit_kind<S>(L, "KS_UI_Unit_Select");

    // Returns the whole mask, so a script can test all three bits at once. There is no
    // Set_Control, so bits change only through the three setters below.
    bind_get<uint32_t, &S::m_Control>(L, "Get_Control");
    bind_function<S>(L, "Move_Control", &SetControl<1>);
    bind_function<S>(L, "Top_Control", &SetControl<2>);
    bind_function<S>(L, "Scale_Control", &SetControl<4>);
    bind_function<S>(L, "Is_Move_Control", &IsControl<1>);
    bind_function<S>(L, "Is_Top_Control", &IsControl<2>);
    bind_function<S>(L, "Is_Scale_Control", &IsControl<4>);
    BindUnitBlocks<S>(L);
}

}  // namespace ks::script
