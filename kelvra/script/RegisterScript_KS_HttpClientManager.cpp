// Script API: KS_HttpClientManager. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_HttpClientManager(lua_State*) {}

}  // namespace ks::script
