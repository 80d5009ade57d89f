// Openers of the dialect's libraries, `tonumber` and `coroutine.resume_debug`.
#include "LuaDialect.h"

#include <lauxlib.h>
#include <lualib.h>

#include <cctype>
#include <cstdlib>

namespace {

int Tonumber(lua_State* L)
{
    // The base is read and checked as an integer before the metafield, so a bad second argument
    // raises even for a value with "__tonumber".
    int base = luaL_optint(L, 2, 10);
    // luaL_getmetafield pushes the field when present; it is called with the value, and its one
    // result is returned as it is.
    if (luaL_getmetafield(L, 1, "__tonumber")) {
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        return 1;
    }
    if (base == 10) {
        luaL_checkany(L, 1);
        if (lua_isnumber(L, 1)) {
            lua_pushnumber(L, lua_tonumber(L, 1));
            return 1;
        }
    } else {
        const char* text = luaL_checkstring(L, 1);
        luaL_argcheck(L, base >= 2 && base <= 36, 2, "base out of range");
        char* end = nullptr;
        unsigned long n = std::strtoul(text, &end, base);
        // With no digits read the result is nil; after the digits only blanks may follow, so
        // tonumber("ff ", 16) is 255 and tonumber("fg", 16) is nil.
        if (end != text) {
            while (std::isspace(static_cast<unsigned char>(*end)))
                ++end;
            if (*end == '\0') {
                lua_pushnumber(L, static_cast<lua_Number>(n));
                return 1;
            }
        }
    }
    lua_pushnil(L);
    return 1;
}

// Status of co as seen from L, by the rules of `coroutine.status`.
const char* CoroutineStatus(lua_State* L, lua_State* co)
{
    if (L == co)
        return "running";
    switch (lua_status(co)) {
    case LUA_YIELD:
        return "suspended";
    case 0: {
        lua_Debug ar;
        // A thread that is not the caller and has active frames has resumed another one; with
        // none, an empty stack means it finished and a function on it means it has not started.
        if (lua_getstack(co, 0, &ar) > 0)
            return "normal";
        return lua_gettop(co) == 0 ? "dead" : "suspended";
    }
    default:
        return "dead";
    }
}

int ResumeDebug(lua_State* L)
{
    lua_State* co = lua_tothread(L, 1);
    luaL_argcheck(L, co != nullptr, 1, "coroutine expected");
    int narg = lua_gettop(L) - 1;
    const char* status = CoroutineStatus(L, co);
    // Stack room is checked before the status, so too many arguments raise even for a dead
    // coroutine.
    if (!lua_checkstack(co, narg))
        luaL_error(L, "too many arguments to resume");
    // Of the four statuses only "suspended" starts with 's'.
    if (status[0] != 's') {
        lua_pushboolean(L, 0);
        lua_pushfstring(L, "cannot resume %s coroutine", status);
        return 2;
    }
    lua_xmove(L, co, narg);
    lua_setlevel(L, co);
    int result = lua_resume_debug(co, narg);
    // On success all of co's stack moves back after true; on an error only the top value, the
    // error object, follows false.
    if (result == 0 || result == LUA_YIELD) {
        int nres = lua_gettop(co);
        if (!lua_checkstack(L, nres + 1))
            luaL_error(L, "too many results to resume");
        lua_pushboolean(L, 1);
        lua_xmove(co, L, nres);
        return nres + 1;
    }
    lua_pushboolean(L, 0);
    lua_xmove(co, L, 1);
    return 2;
}

} // namespace

int luaopen_base_ex(lua_State* L)
{
    luaopen_base(L);
    lua_pushcfunction(L, Tonumber);
    lua_setfield(L, LUA_GLOBALSINDEX, "tonumber");
    lua_pushcfunction(L, ResumeDebug);
    // luaopen_base leaves the globals table and the coroutine table on the stack, so with the
    // function pushed, -2 is the coroutine table.
    lua_setfield(L, -2, "resume_debug");
    return 2;
}

void OpenLuaLibraries(lua_State* L)
{
    static const luaL_Reg kLibs[] = {
        {"", luaopen_base_ex},
        {LUA_LOADLIBNAME, luaopen_package},
        {LUA_TABLIBNAME, luaopen_table},
        {LUA_IOLIBNAME, luaopen_io},
        {LUA_OSLIBNAME, luaopen_os},
        {LUA_STRLIBNAME, luaopen_string_ex},
        {LUA_MATHLIBNAME, luaopen_math},
        {"utf8", luaopen_utf8},
        {LUA_DBLIBNAME, luaopen_debug},
    };
    for (const luaL_Reg& lib : kLibs) {
        // Each opener runs through lua_call as a C function with its name as the single argument,
        // and the tables it returns are dropped.
        lua_pushcfunction(L, lib.func);
        lua_pushstring(L, lib.name);
        lua_call(L, 1, 0);
    }
}
