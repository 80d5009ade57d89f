// The script call convention and the running of script text.
#include "script/LuaCall.h"

#include <lauxlib.h>

#include <cstring>

namespace lua_tinker {

namespace {

const char kNoTable[] =
    "lua_tinker::push_table_member() Failed to find table [c_szTableName = '%s', c_szFunctionName = '%s']\n";
const char kNoFunction[] =
    "lua_tinker::push_table_member() Failed to find function [c_szTableName = '%s', c_szFunctionName = '%s']\n";

// Protected part of a table call: (T, F) -> T.F and T, or nothing when the
// lookup failed (reported then).
int LookupTableMember(lua_State* L)
{
    const char* table = lua_tostring(L, 1);
    const char* function = lua_tostring(L, 2);
    if (!push_table_member(L, table, function))
        return 0;
    // push_table_member has left T.F on top; T is read again and pushed above it as the self
    // argument, giving the two results F, T.
    lua_getglobal(L, table);
    return 2;
}

bool IsCallable(int type)
{
    // Tables and userdata are accepted because they may be callable through __call; if they are
    // not, the error is raised inside the protected call.
    return type == LUA_TTABLE || type == LUA_TFUNCTION || type == LUA_TUSERDATA;
}

}  // namespace

bool push_table_member(lua_State* L, const char* table, const char* function)
{
    lua_pushstring(L, table);
    // This is a raw read, so an __index on the globals table is never consulted when finding T.
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_istable(L, -1)) {
        print_error_format(L, kNoTable, table, function);
        lua_pop(L, 1);
        return false;
    }
    lua_pushstring(L, function);
    lua_gettable(L, -2);
    // T is removed so only the member remains on top.
    lua_remove(L, -2);
    if (!IsCallable(lua_type(L, -1))) {
        print_error_format(L, kNoFunction, table, function);
        lua_pop(L, 1);
        return false;
    }
    return true;
}

namespace detail {

int begin_table_call(lua_State* L, const char* table, const char* function)
{
    lua_pushcfunction(L, error_handler);
    const int handler = lua_gettop(L);
    lua_pushcfunction(L, LookupTableMember);
    lua_pushstring(L, table);
    lua_pushstring(L, function);
    // The lookup returns no values on failure and lua_pcall pads its two results with nil, so nil
    // at handler+1 means nothing to call. Example: with the handler at 5, F lands at 6, T at 7,
    // and the arguments follow from 8.
    if (lua_pcall(L, 2, 2, handler) != 0 || lua_isnil(L, handler + 1)) {
        lua_settop(L, handler - 1);
        return 0;
    }
    return handler;
}

bool end_table_call(lua_State* L, int handler, int nargs)
{
    // 1+nargs counts T as the first argument: call_table_ints pushes a and b, so lua_pcall(L, 3,
    // 1, handler) calls F with T, a, b.
    const int status = lua_pcall(L, 1 + nargs, 1, handler);
    // This drops the handler together with the single result, or the error message, returning the
    // stack to its height before the call.
    lua_settop(L, handler - 1);
    return status == 0;
}

}  // namespace detail

bool call_table_function(lua_State* L, const char* table, const char* function)
{
    return call_table(L, table, function);
}

bool call_table_ints(lua_State* L, const char* table, const char* function, int a, int b)
{
    return call_table(L, table, function, a, b);
}

bool call(lua_State* L, const char* name)
{
    if (!L || !name)
        return false;
    lua_pushcfunction(L, error_handler);
    const int handler = lua_gettop(L);
    lua_getglobal(L, name);
    bool ran = false;
    if (IsCallable(lua_type(L, -1)))
        ran = lua_pcall(L, 0, 1, handler) == 0;
    else
        print_error_format(L, "lua_tinker::call() attempt to call global '%s' (not a function)", name);
    // The handler and the result or error message are dropped whether or not the global was
    // called.
    lua_settop(L, handler - 1);
    return ran;
}

dobuffer_result dobuffer(lua_State* L, const char* data, size_t size, const char* name)
{
    // The three-byte mark is skipped only when at least three bytes are present.
    if (size > 2 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        data += 3;
        size -= 3;
    }
    const char* chunk = name ? name : "lua_tinker::dobuffer()";
    lua_atpanic(L, panic_handler);
    lua_pushcfunction(L, error_handler);
    const int handler = lua_gettop(L);
    // On failure luaL_loadbuffer leaves its message on the stack; only the kind of failure is
    // printed, and the message is removed with the handler.
    const int status = luaL_loadbuffer(L, data, size, chunk);
    if (status != 0) {
        if (status == LUA_ERRSYNTAX)
            print_error_format(L, "loadbuffer \"%s\", error: syntax error during pre-compilation.", chunk);
        else if (status == LUA_ERRMEM)
            print_error_format(L, "loadbuffer \"%s\", error: memory allocation error.", chunk);
        else
            print_error_format(L, "loadbuffer \"%s\", error: unknown.", chunk);
        lua_settop(L, handler - 1);
        return dobuffer_compile_error;
    }
    // The chunk runs with no arguments and no results kept.
    const int ran = lua_pcall(L, 0, 0, handler);
    lua_settop(L, handler - 1);
    return ran == 0 ? dobuffer_ran : dobuffer_run_error;
}

}  // namespace lua_tinker
