// A Lua state with the dialect's libraries, and chunk runners that keep the
// text a message handler receives.
#pragma once

#include "script/LuaDialect.h"
#include "script/LuaInt64.h"

#include <lauxlib.h>
#include <lua.h>

#include <regex>
#include <string>

class LuaRunner {
public:
    LuaRunner()
        : L(luaL_newstate())
    {
        OpenLuaLibraries(L);
        lua_tinker::register_s64(L);
        lua_tinker::register_u64(L);
        lua_settop(L, 0);
    }
    ~LuaRunner() { lua_close(L); }
    LuaRunner(const LuaRunner&) = delete;
    LuaRunner& operator=(const LuaRunner&) = delete;

    // The compiler's message, or "" when the chunk compiles.
    std::string Compile(const std::string& chunk, const char* name = "t")
    {
        int status = luaL_loadbuffer(L, chunk.data(), chunk.size(), name);
        std::string message = status != 0 ? lua_tostring(L, -1) : "";
        lua_settop(L, 0);
        return message;
    }

    // Runs chunk under a message handler: tostring of its first result, or
    // the text the handler received, or the compiler's message.
    std::string Run(const std::string& chunk, const char* name = "t")
    {
        handled_ = "(no error)";
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, Handler, 1);
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), name) != 0)
            return Take();
        if (lua_pcall(L, 0, 1, 1) != 0) {
            lua_settop(L, 0);
            return handled_;
        }
        lua_getglobal(L, "tostring");
        lua_insert(L, -2);
        lua_call(L, 1, 1);
        return Take();
    }

    // Globals S and U: the "__s64" and "__u64" metatables, each its own
    // metatable, so that S(x) makes a value from x alone.
    static void SetInt64Makers(lua_State* L)
    {
        const char* const names[][2] = {{"__s64", "S"}, {"__u64", "U"}};
        for (const auto& name : names) {
            luaL_getmetatable(L, name[0]);
            lua_pushvalue(L, -1);
            lua_setmetatable(L, -2);
            lua_setglobal(L, name[1]);
        }
    }

    // Addresses vary from run to run; the dump tests compare their form only.
    static std::string MaskAddresses(const std::string& text)
    {
        return std::regex_replace(text, std::regex("0x[0-9A-F]+"), "0x#");
    }

    lua_State* L;

private:
    static int Handler(lua_State* L)
    {
        auto* self = static_cast<LuaRunner*>(lua_touserdata(L, lua_upvalueindex(1)));
        const char* text = lua_tostring(L, 1);
        self->handled_ = text != nullptr ? text : "(not text)";
        return 0;
    }

    std::string Take()
    {
        const char* text = lua_tostring(L, -1);
        std::string result = text != nullptr ? text : "(not text)";
        lua_settop(L, 0);
        return result;
    }

    std::string handled_;
};
