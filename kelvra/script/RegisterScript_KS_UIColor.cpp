// Script API: KS_UIColor. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_UIColor(lua_State*) {}

}  // namespace ks::script
