// Script API: KS_UI_Unit_RenderTarget. Registered by KS_Script::Init. Its methods come with the kind's
// operations; until then the class answers the base methods only.
#include "script/ScriptRegistrations.h"
#include "script/UnitKindRegistration.h"
#include "ui/KS_UI_Unit_RenderTarget.h"

namespace ks::script {

void RegisterScript_KS_UI_Unit_RenderTarget(lua_State* L)
{
    register_unit_kind<ks::ui::KS_UI_Unit_RenderTarget>(L, "KS_UI_Unit_RenderTarget");
}

}  // namespace ks::script
