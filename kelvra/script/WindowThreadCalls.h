// The script calls that change what scene trees hold: nodes made, joined, left or given back,
// models and units made or replaced, the units' records of nodes, and with them the trees'
// weights. None of these has a lock, and the window thread reads them every frame, so they run
// on the window thread only: on an engine thread (a script job, an HTTP response) such a call
// raises a script error and changes nothing. Reads and value changes (Model_Choice,
// Model_Set_Show, Model_Find_Child...) stay open to every thread.
#pragma once

#include <lua.h>

namespace ks::script {

// Marks those calls in the state's class tables and globals (after the registrations): each
// closure is made again with its name as a second upvalue, which the invokers check.
void Mark_Window_Thread_Calls(lua_State* L);

}  // namespace ks::script
