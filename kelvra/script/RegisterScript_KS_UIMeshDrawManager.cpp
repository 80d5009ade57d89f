// Script API: KS_UIMeshDrawManager. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_UIMeshDrawManager(lua_State*) {}

}  // namespace ks::script
