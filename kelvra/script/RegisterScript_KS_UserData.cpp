// Script API: KS_UserData. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_UserData(lua_State*) {}

}  // namespace ks::script
