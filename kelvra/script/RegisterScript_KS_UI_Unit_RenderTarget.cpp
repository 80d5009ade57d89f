// Script API: KS_UI_Unit_RenderTarget. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_UI_Unit_RenderTarget(lua_State*) {}

}  // namespace ks::script
