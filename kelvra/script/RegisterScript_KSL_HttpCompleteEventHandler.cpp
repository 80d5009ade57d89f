// Script API: KSL_HttpCompleteEventHandler. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KSL_HttpCompleteEventHandler(lua_State*) {}

}  // namespace ks::script
