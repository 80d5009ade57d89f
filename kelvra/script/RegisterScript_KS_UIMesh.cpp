// Script API: KS_UIMesh. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_UIMesh(lua_State*) {}

}  // namespace ks::script
