// Script API: the member variables of KSS_Branch. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KSS_Branch(lua_State*) {}

}  // namespace ks::script
