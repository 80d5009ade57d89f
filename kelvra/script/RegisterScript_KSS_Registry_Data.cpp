// Script API: the member variables of KSS_Registry_Data. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KSS_Registry_Data(lua_State*) {}

}  // namespace ks::script
