// Script API: KS_UIMain. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_UIMain(lua_State*) {}

}  // namespace ks::script
