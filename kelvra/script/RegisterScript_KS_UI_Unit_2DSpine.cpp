// Script API: KS_UI_Unit_2DSpine. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_UI_Unit_2DSpine(lua_State*) {}

}  // namespace ks::script
