// Script API: KS_UIMeshManager. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_UIMeshManager(lua_State*) {}

}  // namespace ks::script
