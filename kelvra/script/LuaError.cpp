// Script error reports: message handler, print_error and the argument error.
#include "script/LuaError.h"

#include "base/Logger.h"
#include "win32/WinUtil.h"

#include <lauxlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

using ks::base::Logger;

namespace lua_tinker {

namespace {

const int kFormatBuffer = 8192;

}  // namespace

namespace {

// The error value at index as text; a value without one is named by its type,
// never read through a null text.
void ReportValue(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        print_error(lua_tostring(L, index));
    else
        print_error_format(L, "(error object is a %s value)", lua_typename(L, type));
}

}  // namespace

int error_handler(lua_State* L)
{
    ReportValue(L, 1);
    return 0;
}

int panic_handler(lua_State* L)
{
    ReportValue(L, -1);
    return 0;
}

void print_error(const char* text)
{
    ks::win32::FlashConsoleWindow();
    Logger::Report(nullptr, "lua_tinker::print_error", "%s", text ? text : "");
    Logger::ArchiveLog();
}

// The buffer is the caller's stack: errors of two script contexts on two threads
// must not write into one buffer.
void print_error_format(lua_State*, const char* format, ...)
{
    char text[kFormatBuffer];
    va_list args;
    va_start(args, format);
    const int written = vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (written < 0)
        text[0] = '\0';
    print_error(text);
}

void expected(const char* type_name, lua_State* L, int index)
{
    lua_Debug ar;
    if (!lua_getstack(L, 0, &ar)) {
        luaL_error(L, "bad argument #%d (%s)", index, type_name);
        __builtin_unreachable();
    }
    lua_getinfo(L, "n", &ar);
    const char* function = ar.name ? ar.name : "?";
    int shown = index;
    if (ar.namewhat && std::strcmp(ar.namewhat, "method") == 0) {
        --shown;
        if (shown == 0) {
            luaL_error(L, "calling '%s' on bad self (%s)", function, type_name);
            __builtin_unreachable();
        }
    }
    const char* source = "?";
    int line = -1;
    lua_Debug caller;
    if (lua_getstack(L, 1, &caller) && lua_getinfo(L, "Sl", &caller)) {
        source = caller.source;
        line = caller.currentline;
    }
    const char* got = lua_type(L, index) == LUA_TNONE ? "no value" : luaL_typename(L, index);
    Logger::Report(nullptr, "lua_tinker::expected", "%s(%d): %s(): bad argument #%d - expected %s, got %s",
                   source, line, function, shown, type_name, got);
    luaL_error(L, "bad argument #%d to '%s' (%s)", shown, function, type_name);
    __builtin_unreachable();
}

}  // namespace lua_tinker
