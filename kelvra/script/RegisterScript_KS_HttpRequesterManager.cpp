// Script API: KS_HttpRequesterManager. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_HttpRequesterManager(lua_State*) {}

}  // namespace ks::script
