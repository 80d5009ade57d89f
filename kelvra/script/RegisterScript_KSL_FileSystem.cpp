// Script API: the global functions of the file system (KSL_FileSystem). Registered by KS_Script::Init.
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KSL_FileSystem(lua_State*) {}

}  // namespace ks::script
