// Script API: Win32File. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_Win32File(lua_State*) {}

}  // namespace ks::script
