// Script API: KS_UI_Unit_Viewport. Registered by KS_Script::Init. A script pairs each Set with
// one Restore, as the tree does.
#include "script/ScriptRegistrations.h"
#include "script/UnitKindRegistration.h"
#include "script/UnitScriptBlocks.h"
#include "ui/KS_UI_Unit_Viewport.h"

namespace ks::script {

using ks::ui::KS_UI_Unit_Viewport;

void RegisterScript_KS_UI_Unit_Viewport(lua_State* L)
{
    using namespace lua_tinker;
    register_unit_kind<KS_UI_Unit_Viewport>(L, "KS_UI_Unit_Viewport");

    bind_method(L, "Set", &KS_UI_Unit_Viewport::Set);
    bind_method(L, "Restore", &KS_UI_Unit_Viewport::Restore);
    BindUnitBlocks<KS_UI_Unit_Viewport>(L);
}

}  // namespace ks::script
