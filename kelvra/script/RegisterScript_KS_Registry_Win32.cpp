// Script API: KS_Registry_Win32. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_Registry_Win32(lua_State*) {}

}  // namespace ks::script
