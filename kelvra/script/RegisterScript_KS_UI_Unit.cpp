// Script API: KS_UI_Unit. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_UI_Unit(lua_State*) {}

}  // namespace ks::script
