// Class tables and their metamethods: registration, base links, member lookup
// and assignment, collection of object userdata.
#include "script/LuaClass.h"

#include "script/LuaError.h"

#include <lauxlib.h>

#include <cstring>

namespace lua_tinker {

namespace {

// "__parent" chains are one link long; a script can store a table under
// "__parent" of a class without base and so make a cycle, which this bounds.
const int kMaxParentDepth = 32;

// A member record of bind_member at index, else null (a userdata that a script
// stored in the class table is an ordinary value).
var_base* to_member(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(var_base))
        return nullptr;
    var_base* member = static_cast<var_base*>(lua_touserdata(L, index));
    return member->m_magic == var_base::kMagic ? member : nullptr;
}

}  // namespace

bool push_class_table(lua_State* L, const class_info* type)
{
    if (type->name[0] == '\0')
        return false;
    lua_getfield(L, LUA_REGISTRYINDEX, type->name);
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

void set_typeof(lua_State* L)
{
    lua_pushliteral(L, "__typeof");
    lua_insert(L, -2);
    lua_rawset(L, -3);
}

void register_class(lua_State* L, const char* name, class_info* type)
{
    if (!name || !*name)
        return;
    // Written again by every state's registration: only when it differs, so
    // that threads reading the slot meanwhile never see it change.
    if (std::strncmp(type->name, name, sizeof(type->name) - 1) != 0) {
        std::strncpy(type->name, name, sizeof(type->name) - 1);
        type->name[sizeof(type->name) - 1] = '\0';
    }
    if (!push_class_table(L, type)) {
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, type->name);
    }
    lua_pushstring(L, type->name);
    set_typeof(L);
    const luaL_Reg metamethods[] = {
        {"__index", class_index},
        {"__newindex", class_newindex},
        {"__gc", destroy_user},
    };
    for (const luaL_Reg& entry : metamethods) {
        lua_pushstring(L, entry.name);
        lua_pushcfunction(L, entry.func);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

void set_base(lua_State* L, class_info* type, const class_info* base, void* (*upcast)(void*))
{
    if (type->base != base)
        type->base = base;
    if (type->upcast != upcast)
        type->upcast = upcast;
    if (!push_class_table(L, type))
        return;
    lua_pushliteral(L, "__parent");
    if (!push_class_table(L, base))
        lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void lookup_parent(lua_State* L)
{
    lua_pushliteral(L, "__parent");
    lua_rawget(L, -2);
    for (int depth = 0; lua_istable(L, -1); ++depth) {
        if (depth == kMaxParentDepth) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1)) {
            lua_remove(L, -2);
            return;
        }
        lua_pop(L, 1);
        lua_pushliteral(L, "__parent");
        lua_rawget(L, -2);
        lua_remove(L, -2);
    }
}

int class_index(lua_State* L)
{
    lua_settop(L, 2);
    if (!lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushvalue(L, 2);
    lua_rawget(L, 3);
    const int type = lua_type(L, 4);
    if (type == LUA_TUSERDATA) {
        if (var_base* member = to_member(L, 4))
            member->get(L);
        return 1;
    }
    if (type != LUA_TNIL)
        return 1;
    lua_pop(L, 1);
    lookup_parent(L);
    if (!lua_isnil(L, 4))
        return 1;
    lua_pop(L, 1);
    // Only the object's own class table is asked for "__find".
    lua_pushliteral(L, "__find");
    lua_rawget(L, 3);
    if (lua_isfunction(L, 4)) {
        lua_pushcfunction(L, error_handler);
        lua_insert(L, 4);
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        if (lua_pcall(L, 2, 1, 4) != 0) {
            lua_pop(L, 1);
            lua_pushnil(L);
        }
    }
    return 1;
}

int class_newindex(lua_State* L)
{
    lua_settop(L, 3);
    if (!lua_getmetatable(L, 1))
        return 0;
    lua_pushvalue(L, 2);
    lua_rawget(L, 4);
    if (var_base* member = to_member(L, 5)) {
        member->set(L);
    } else if (lua_isnil(L, 5)) {
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 3);
        lua_rawset(L, 4);
    }
    // a method or a key stored before: the assignment is dropped
    lua_settop(L, 3);
    return 0;
}

int destroy_user(lua_State* L)
{
    if (user* record = to_user(L, 1)) {
        record->m_magic = 0;  // a second call (a script calling "__gc") finds no record
        record->~user();
    }
    return 0;
}

void member_read_only_error(lua_State* L)
{
    const char* key = lua_tostring(L, 2);
    luaL_error(L, "cannot assign read-only member '%s'", key ? key : "?");
    __builtin_unreachable();
}

}  // namespace lua_tinker
