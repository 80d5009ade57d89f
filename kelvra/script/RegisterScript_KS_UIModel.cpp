// Script API: KS_UIModel. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_UIModel(lua_State*) {}

}  // namespace ks::script
