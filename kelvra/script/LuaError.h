// Script error reports: the message handler of every protected call into a
// script, the one report function behind it, and the argument error of the
// checked readers.
#pragma once

#include <lua.h>

namespace lua_tinker {

// Message handler (push it below the function of a protected call): reports the
// error value through print_error: a string as it is, a number as its text,
// anything else as "(error object is a <type> value)". Returns no value.
int error_handler(lua_State* L);

// Panic function of every state (an error outside any protected call): reports
// the error value as error_handler does and returns 0, after which the Lua core
// ends the process with exit code 1.
int panic_handler(lua_State* L);

// Flashes the console window when the process has one, writes text word for
// word to the log under "lua_tinker::print_error", then archives the log.
void print_error(const char* text);

// print_error of a printf-style text, cut to 8,191 characters.
void print_error_format(lua_State* L, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Argument error of the checked readers for the argument at index, which is not
// a type_name: the log line "<source>(<line>): <function>(): bad argument #<n> -
// expected <type_name>, got <type or "no value">" under "lua_tinker::expected",
// then Lua's "bad argument #<n> to '<function>' (<type_name>)". For a method
// call n counts from the first argument after the object; a bad object itself
// gives "calling '<function>' on bad self (<type_name>)" without log line.
[[noreturn]] void expected(const char* type_name, lua_State* L, int index);

}  // namespace lua_tinker
