// Script API: K_Richedit. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_K_Richedit(lua_State*) {}

}  // namespace ks::script
