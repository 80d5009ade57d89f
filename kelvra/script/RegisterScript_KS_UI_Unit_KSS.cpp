// Script API: KS_UI_Unit_KSS. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_UI_Unit_KSS(lua_State*) {}

}  // namespace ks::script
