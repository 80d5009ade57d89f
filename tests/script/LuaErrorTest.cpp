// Error reports: the message handler for every kind of error value, and the
// bounded buffer of print_error_format.
#include "LogCapture.h"
#include "LuaRunner.h"
#include "script/LuaError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Runs chunk under lua_tinker::error_handler and returns the layer's log lines.
std::string RunUnderHandler(LuaRunner& lua, const char* chunk)
{
    // The handler goes in at index 1 and lua_pcall names it as the message handler. The chunk,
    // named "t" so positions read "t(1)", must fail, and the stack is cleared for the next run.
    LogCapture log;
    return log.Run([&] {
        lua_State* L = lua.L;
        lua_pushcfunction(L, lua_tinker::error_handler);
        ASSERT_EQ(luaL_loadbuffer(L, chunk, std::strlen(chunk), "t"), 0);
        EXPECT_NE(lua_pcall(L, 0, 0, 1), 0);
        lua_settop(L, 0);
    });
}

// Keeps only the text before the first newline, so any lines logged after the first one are
// ignored.
std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

TEST(LuaErrors, HandlerReportsEveryErrorValue)
{
    LuaRunner lua;
    EXPECT_EQ(FirstLine(RunUnderHandler(lua, "error('boom')")), "[lua_tinker::print_error] t(1): boom");
    // With level 0, error adds no position to the message.
    EXPECT_EQ(FirstLine(RunUnderHandler(lua, "error('plain', 0)")), "[lua_tinker::print_error] plain");
    // an error value that __concat keeps from becoming text
    EXPECT_EQ(RunUnderHandler(lua, "error(setmetatable({}, {__concat = function() return {} end}))"),
              "[lua_tinker::print_error] (error object is a table value)\n");
}

TEST(LuaErrors, HandlerCalledWithValuesThatAreNoText)
{
    LuaRunner lua;
    const struct {
        void (*push)(lua_State*);
        const char* line;
    } cases[] = {
        {[](lua_State* L) { lua_pushnumber(L, 42); }, "[lua_tinker::print_error] 42\n"},
        {[](lua_State* L) { lua_pushnil(L); }, "[lua_tinker::print_error] (error object is a nil value)\n"},
        {[](lua_State* L) { lua_pushboolean(L, 0); }, "[lua_tinker::print_error] (error object is a boolean value)\n"},
        {[](lua_State* L) { lua_newuserdata(L, 4); }, "[lua_tinker::print_error] (error object is a userdata value)\n"},
        {[](lua_State* L) { lua_pushstring(L, "100% sure %s"); }, "[lua_tinker::print_error] 100% sure %s\n"},
    };
    LogCapture log;
    for (const auto& c : cases) {
        const std::string lines = log.Run([&] {
            // The handler is called directly with one pushed value and must leave nothing on the
            // stack; a string containing % signs is printed as is.
            lua_pushcfunction(lua.L, lua_tinker::error_handler);
            c.push(lua.L);
            lua_call(lua.L, 1, LUA_MULTRET);
            EXPECT_EQ(lua_gettop(lua.L), 0);  // no value returned
        });
        EXPECT_EQ(lines, c.line);
    }
}

TEST(LuaErrors, FormatIsCutToItsBuffer)
{
    LuaRunner lua;
    LogCapture log;
    const std::string long_text(20000, 'x');
    // Formatting 20000 characters yields a line cut to 8191 characters, so the "|5" after them
    // never appears.
    const std::string lines = log.Run([&] { lua_tinker::print_error_format(lua.L, "%s|%d", long_text.c_str(), 5); });
    EXPECT_EQ(lines, "[lua_tinker::print_error] " + std::string(8191, 'x') + "\n");
}

}  // namespace
