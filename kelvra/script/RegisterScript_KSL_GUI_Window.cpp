// Script API: KSL_GUI_Window. Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KSL_GUI_Window(lua_State*) {}

}  // namespace ks::script
