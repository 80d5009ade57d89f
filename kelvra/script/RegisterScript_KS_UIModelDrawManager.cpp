// Script API: KS_UIModelDrawManager. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_UIModelDrawManager(lua_State*) {}

}  // namespace ks::script
