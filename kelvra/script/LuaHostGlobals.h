// Globals every script context gets from its host: Print (also print),
// create_debugcoroutine, getluastacksize, getglobal, and the module loader
// that reads `require`d scripts through the engine's file layer.
#pragma once

#include <lua.h>

#include <string>

namespace ks::script {

// Sets Print, print, create_debugcoroutine, getluastacksize and getglobal, in this order.
void OpenHostGlobals(lua_State* L);

// The file a module name maps to: cut at the first ".lua", every '.' made '/',
// ".lua" appended ("script.type_url" and "script/type_url.lua" both give
// "script/type_url.lua").
std::string ModuleFileName(const char* name);

// package.loaders[2]: compiles the mapped file (an MKZ container inflated, a
// UTF-8 byte-order mark skipped) under that file name and returns the chunk; a
// file that cannot be read or compiled raises, so require tries no later loader.
int LUA_PackFileLoader(lua_State* L);

}  // namespace ks::script
