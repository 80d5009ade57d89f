// Script API: KS_PatchList. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_PatchList(lua_State*) {}

}  // namespace ks::script
