// Script API: KS_UI_Unit_WT. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_UI_Unit_WT(lua_State*) {}

}  // namespace ks::script
