// Script API: KS_FileWriter. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_FileWriter(lua_State*) {}

}  // namespace ks::script
