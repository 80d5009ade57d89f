// Script API: KS_UI_Unit_Choice. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"
#include "script/UnitKindRegistration.h"
#include "script/UnitScriptBlocks.h"
#include "ui/KS_UI_Unit_Choice.h"

#include <cstdint>

namespace ks::script {

using ks::ui::KS_UI_Unit_Choice;

void RegisterScript_KS_UI_Unit_Choice(lua_State* L)
{
    using namespace lua_tinker;
    register_unit_kind<KS_UI_Unit_Choice>(L, "KS_UI_Unit_Choice");

    // Results are cast to uint32_t, so a stored -1 reaches the script as 4294967295.
    bind_function<KS_UI_Unit_Choice>(L, "Get_Choice", +[](KS_UI_Unit_Choice* unit) {
        return static_cast<uint32_t>(unit->Get_Choice());
    });
    bind_function<KS_UI_Unit_Choice>(L, "Get_EndChoice", +[](KS_UI_Unit_Choice* unit) {
        return static_cast<uint32_t>(unit->Get_EndChoice());
    });
    // The setters cast back to int32_t, so 4294967295 becomes -1. A value read with a getter can
    // therefore be written back unchanged.
    bind_function<KS_UI_Unit_Choice>(L, "Set_Choice", +[](KS_UI_Unit_Choice* unit, uint32_t choice) {
        unit->Set_Choice(static_cast<int32_t>(choice));
    });
    bind_function<KS_UI_Unit_Choice>(L, "Set_EndChoice", +[](KS_UI_Unit_Choice* unit, uint32_t choice) {
        unit->Set_EndChoice(static_cast<int32_t>(choice));
    });
    BindUnitBlocks<KS_UI_Unit_Choice>(L);
}

}  // namespace ks::script
