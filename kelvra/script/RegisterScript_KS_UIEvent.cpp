// Script API: KS_UIEvent. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_UIEvent(lua_State*) {}

}  // namespace ks::script
