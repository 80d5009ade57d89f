// Script API: KS_ProjectManager. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_ProjectManager(lua_State*) {}

}  // namespace ks::script
