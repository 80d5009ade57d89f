// Script API: KS_FileReader. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_FileReader(lua_State*) {}

}  // namespace ks::script
