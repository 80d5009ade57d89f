// Script values "__s64" and "__u64": full userdata holding one 64-bit
// integer, with metamethods that make them behave as numbers.
#pragma once

#include <lua.h>

#include <cstdint>

namespace lua_tinker {

// Create the type's metatable and store it in the registry under its name.
void register_s64(lua_State* L);
void register_u64(lua_State* L);

// Any Lua value read as an integer: numbers toward zero, full userdata by
// their first 8 bytes, strings by their leading decimal integer, else 0.
int64_t to_s64(lua_State* L, int index);
uint64_t to_u64(lua_State* L, int index);

// Push a new value of the type.
void push_s64(lua_State* L, int64_t value);
void push_u64(lua_State* L, uint64_t value);

} // namespace lua_tinker
