// Host globals of every context and the pack-file module loader.
#include "script/LuaHostGlobals.h"

#include "base/Logger.h"
#include "script/LuaError.h"
#include "script/LuaScriptFile.h"

#include <lauxlib.h>

#include <cstring>

namespace ks::script {

using ks::base::Logger;

namespace {

// One log line of the arguments' tostring texts, joined by single blanks.
int Print(lua_State* L)
{
    // The argument count is taken before tostring is pushed, so tostring sits at n + 1; each pass
    // copies it, calls it on argument i and pops the text, which leaves the stack at n + 1 again.
    const int n = lua_gettop(L);
    lua_getglobal(L, "tostring");
    std::string line;
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        // tostring can return a non-string when a __tostring metamethod returns, say, a table;
        // this raises instead of appending nothing.
        if (!text)
            return luaL_error(L, "not string in the lua stack");
        if (i > 1)
            line += ' ';
        line.append(text, length);
        lua_pop(L, 1);
    }
    // No arguments, or only empty texts, write no log line at all.
    if (!line.empty())
        Logger::Report(nullptr, "LUA_PrintLog", "%s", line.c_str());
    return 0;
}

// A coroutine whose stack holds [error_handler, f], for coroutine.resume_debug.
int CreateDebugCoroutine(lua_State* L)
{
    // The thread goes on L before the argument check, and lua_xmove later moves the handler and f
    // off L, so the new thread is the top value returned.
    lua_State* co = lua_newthread(L);
    luaL_argcheck(L, lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
    lua_pushcfunction(L, lua_tinker::error_handler);
    lua_pushvalue(L, 1);
    // Both values move in push order, so co's stack bottom is the error handler and f sits above
    // it.
    lua_xmove(L, co, 2);
    return 1;
}

int GetLuaStackSize(lua_State* L)
{
    // The count includes the arguments passed to getluastacksize itself.
    lua_pushnumber(L, lua_gettop(L));
    return 1;
}

// Raw read of the globals at the last argument.
int GetGlobal(lua_State* L)
{
    luaL_checkany(L, 1);
    // The last argument is the key, so getglobal("a", "b") reads "b"; lua_rawget skips any __index
    // or other metamethod on the globals table.
    lua_pushvalue(L, -1);
    lua_rawget(L, LUA_GLOBALSINDEX);
    return 1;
}

}  // namespace

void OpenHostGlobals(lua_State* L)
{
    lua_pushcfunction(L, Print);
    // The copy lets one function object be stored under both "Print" and "print".
    lua_pushvalue(L, -1);
    lua_setglobal(L, "Print");
    lua_setglobal(L, "print");
    lua_pushcfunction(L, CreateDebugCoroutine);
    lua_setglobal(L, "create_debugcoroutine");
    lua_pushcfunction(L, GetLuaStackSize);
    lua_setglobal(L, "getluastacksize");
    lua_pushcfunction(L, GetGlobal);
    lua_setglobal(L, "getglobal");
}

std::string ModuleFileName(const char* name)
{
    std::string file = name ? name : "";
    // Everything from the first ".lua" on is dropped, so "a.lua.x" gives "a.lua".
    const size_t cut = file.find(".lua");
    if (cut != std::string::npos)
        file.resize(cut);
    for (char& c : file) {
        if (c == '.')
            c = '/';
    }
    return file + ".lua";
}

int LUA_PackFileLoader(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const std::string file = ModuleFileName(name);
    LuaScriptFile source;
    if (!source.Open(file.c_str()))
        return luaL_error(L, "LUA_PackFileLoader(): Failed to open file : %s", file.c_str());
    const char* data = source.Data();
    size_t size = source.Size();
    // The size check keeps memcmp from reading past a buffer shorter than the three-byte mark.
    if (size > 2 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        data += 3;
        size -= 3;
    }
    const int status = luaL_loadbuffer(L, data, size, file.c_str());
    // Everything goes back to its pool before anything is raised or returned.
    source.Close();
    // On failure luaL_loadbuffer leaves its message on top, which is quoted in the raised error;
    // on success the compiled chunk is that top value and is returned.
    if (status != 0) {
        return luaL_error(L, "LUA_PackFileLoader(): Failed to load module %s from file %s :\n\t%s", name,
                          file.c_str(), lua_tostring(L, -1));
    }
    return 1;
}

}  // namespace ks::script
