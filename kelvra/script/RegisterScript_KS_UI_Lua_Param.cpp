// Script API: KS_UI_Lua_Param. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_UI_Lua_Param(lua_State*) {}

}  // namespace ks::script
