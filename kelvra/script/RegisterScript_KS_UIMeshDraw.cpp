// Script API: KS_UIMeshDraw. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_UIMeshDraw(lua_State*) {}

}  // namespace ks::script
