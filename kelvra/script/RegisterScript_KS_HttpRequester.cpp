// Script API: KS_HttpRequester. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_HttpRequester(lua_State*) {}

}  // namespace ks::script
