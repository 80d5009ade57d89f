// Script API: KS_Project. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_Project(lua_State*) {}

}  // namespace ks::script
