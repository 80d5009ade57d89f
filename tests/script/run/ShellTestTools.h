// Globals that the Lua tests of the Windows shell API use besides the checks: windows and
// handles to pass to the window functions, the keyboard state, and dialogs closed by the
// test itself. See ShellTestTools.cpp.
#pragma once

#include <lua.h>

void InstallShellTestTools(lua_State* L);
