// Library openers of the engine's Lua dialect: the standard 5.1 libraries
// with this engine's additions.
#pragma once

#include <lua.h>

// Base library and coroutine table: `tonumber` consults "__tonumber",
// `coroutine.resume_debug` resumes under the coroutine's own handler.
int luaopen_base_ex(lua_State* L);

// String library with `string.format_ex`.
int luaopen_string_ex(lua_State* L);

// The `utf8` table: offset, codepoint, char, len, codes, charpattern.
int luaopen_utf8(lua_State* L);

// Opens base, package, table, io, os, string, math, utf8 and debug, in this
// order, each opener called with its name.
void OpenLuaLibraries(lua_State* L);
