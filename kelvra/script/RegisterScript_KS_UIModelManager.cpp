// Script API: KS_UIModelManager. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_UIModelManager(lua_State*) {}

}  // namespace ks::script
