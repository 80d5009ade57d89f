// Script API: KSL_Thread. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KSL_Thread(lua_State*) {}

}  // namespace ks::script
