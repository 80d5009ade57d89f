// Script API: KS_Json. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_Json(lua_State*) {}

}  // namespace ks::script
