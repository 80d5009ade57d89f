// Script API: KS_UI_Unit_RenderTarget. Registered by KS_Script::Init. The interval counts frames
// skipped between renders.
#include "script/ScriptRegistrations.h"
#include "script/UnitKindRegistration.h"
#include "script/UnitScriptBlocks.h"
#include "ui/KS_UI_Unit_RenderTarget.h"

namespace ks::script {

using ks::ui::KS_UI_Unit_RenderTarget;

void RegisterScript_KS_UI_Unit_RenderTarget(lua_State* L)
{
    using namespace lua_tinker;
    using U = KS_UI_Unit_RenderTarget;
    register_unit_kind<U>(L, "KS_UI_Unit_RenderTarget");

    // Every entry is bound through one of the unit's methods; none reaches a field directly.
    bind_method(L, "Init", &U::Init);
    // Interval and Interval_Count are separate values, each with its own getter and setter.
    bind_method(L, "Get_Interval", &U::Get_Interval);
    bind_method(L, "Get_Interval_Count", &U::Get_Interval_Count);
    bind_method(L, "Set_Interval", &U::Set_Interval);
    bind_method(L, "Set_Interval_Count", &U::Set_Interval_Count);
    bind_method(L, "IsUpdate", &U::IsUpdate);
    bind_method(L, "Del_Texture", &U::Del_Texture);
    // BeginTarget and EndTarget are two separate script calls, and this binding leaves any pairing
    // between them to the script.
    bind_method(L, "BeginTarget", &U::BeginTarget);
    bind_method(L, "EndTarget", &U::EndTarget);
    BindUnitBlocks<U>(L);
}

}  // namespace ks::script
