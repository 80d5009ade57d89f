// Globals that the Lua tests of the UI script API use besides the checks: the objects scripts
// otherwise only receive from the engine (a Lua unit's parameter block, a unit list), and a GUI
// window of this thread that counts the messages it gets; and the IME editor's scene side, as the
// program's UI start installs it. See UITestTools.cpp.
#pragma once

#include <lua.h>

void InstallUITestTools(lua_State* L);

// script_run's --gl: the main render view on a hidden window, as start-up makes it, and a UI
// context (the script's `test_ui`) whose Init_GL made a GL context on a hidden window of its own.
// False when either could not be made.
bool OpenTestGL();
