// Script API: KS_UIMainManager. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_UIMainManager(lua_State*) {}

}  // namespace ks::script
