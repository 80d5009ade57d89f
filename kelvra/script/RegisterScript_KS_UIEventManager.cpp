// Script API: KS_UIEventManager. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_UIEventManager(lua_State*) {}

}  // namespace ks::script
