// Script API: KS_UIModelDraw. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_UIModelDraw(lua_State*) {}

}  // namespace ks::script
