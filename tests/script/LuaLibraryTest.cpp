/*
 * Checks library functions through LuaRunner: string.format_ex with its indexed %{n} directives,
 * the utf8 table, tonumber's __tonumber metamethod, and coroutine.resume_debug. Expression tables
 * go through EvalCases, which defines a global show once and then wraps each expression in pcall,
 * so a result and an error compare as one string. The resume_debug tests use a fixture that
 * registers debugco, a host function that builds coroutines with ReportError at the bottom of
 * their stack.
 */
#include "LuaRunner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An expression and the text EvalCases should produce for it. That is the expression's values as
// tostring results joined by "|", an empty string when it has no values, or "error: " followed by
// the first line of the error.
struct ExprCase {
    const char* expression;
    std::string expected;
};

// Evaluates each expression (its values joined by "|"), or the first line of
// the error it raises.
void EvalCases(const ExprCase* begin, const ExprCase* end)
{
    // All the cases of one call share this runner, so show stays defined between them. The
    // definition returns nothing, which Run reports as "nil".
    LuaRunner lua;
    ASSERT_EQ(lua.Run("function show(ok, ...)\n"
                      "  if not ok then return 'error: ' .. (select(1, ...)):match('^[^\\n]*') end\n"
                      "  local t = {}\n"
                      "  for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end\n"
                      "  return table.concat(t, '|')\n"
                      "end"),
              "nil");
    for (const ExprCase* c = begin; c != end; ++c) {
        // The expression becomes the return value of a function called by pcall, so an error
        // arrives as ok = false plus its message. show then cuts that message at the first
        // newline, dropping the stack dump.
        std::string chunk = std::string("return show(pcall(function() return ") + c->expression +
                            " end))";
        EXPECT_EQ(lua.Run(chunk), c->expected) << c->expression;
    }
}

TEST(LuaFormatEx, Formats)
{
    // %{n} takes the argument n+1 places after the format, with an optional spec after a colon.
    // %{spec} without an index and plain directives take arguments in order from the first, and
    // indexed directives do not advance that order, so '%{1:x}%s%{1:X}' with 'mid', 255 gives
    // "ffmidFF". Error argument numbers count the format as #1, so %{2} is reported as #4.
    const ExprCase cases[] = {
        {"string.format_ex('%{1} %{0}', 'a', 'b')", "b a"},
        {"string.format_ex('%{1:5.1f}|%s', 7, 2.5)", "  2.5|7"},
        {"string.format_ex('%{x}', 255)", "ff"},
        {"string.format_ex('%{-5d}|%d', 1, 2)", "1    |2"},
        {"string.format_ex('%{1:x}%s%{1:X}', 'mid', 255)", "ffmidFF"},
        {"string.format_ex('%{0:x}%s', 255)", "ff255"},
        {"string.format_ex('%{1:q}%{0:c}', 65, 'a\"b')", "\"a\\\"b\"A"},
        {"string.format_ex('%{1:d skipped}|', 1, 2)", "2|"},
        {"string.format_ex('%{0}%{0}', 3)", "33"},
        // a number written as text keeps its value for a later conversion
        {"string.format_ex('%{0} %{0:.16f}', 1/3)", "0.33333333333333 0.3333333333333333"},
        {"string.format_ex('%s|%{0:.0f}', 2^53)", "9.007199254741e+15|9007199254740992"},
        {"string.format_ex('%{0:q}|%{0:.0f}', 2^53)", "\"9.007199254741e+15\"|9007199254740992"},
        {"string.format_ex('100%% %s', 'sure')", "100% sure"},
        {"string.format_ex('%5.2s|%-3d|%+.1e', 'abc', 7, 12345)", "   ab|7  |+1.2e+04"},
        {"string.format_ex('%x %X %o %u %i', 255, 255, 8, 3, -4)", "ff FF 10 3 -4"},
        {"string.format_ex('%q', 'a\\0b\\r\\n')", "\"a\\000b\\r\\\n\""},
        {"string.format_ex('%{0}', ('y'):rep(120)) == ('y'):rep(120)", "true"},
        {"string.format_ex('')", ""},
        {"string.format_ex('%{1', 1)", "error: t(1): invalid format (bracket isn't closed)"},
        {"string.format_ex('%{a:d}', 1)",
         "error: t(1): invalid format (invalid character in arguments-order format)"},
        {"string.format_ex('%{:d}', 1)",
         "error: t(1): invalid format (invalid character in arguments-order format)"},
        {"string.format_ex('%{}', 1)",
         "error: t(1): invalid format (invalid character in arguments-order format)"},
        {"string.format_ex('%y', 1)", "error: t(1): invalid option '%y' to 'format'"},
        {"string.format_ex('%{0:y}', 1)", "error: t(1): invalid option '%y' to 'format'"},
        {"string.format_ex('%--+ #0d', 1)", "error: t(1): invalid format (repeated flags)"},
        {"string.format_ex('%100d', 1)", "error: t(1): invalid format (width or precision too long)"},
        {"string.format_ex('%d %d', 1)",
         "error: t(1): bad argument #3 to 'format_ex' (number expected, got no value)"},
        {"string.format_ex('%{2}', 1)",
         "error: t(1): bad argument #4 to 'format_ex' (string expected, got no value)"},
        {"string.format_ex('%{0}', {})",
         "error: t(1): bad argument #2 to 'format_ex' (string expected, got table)"},
        {"string.format_ex('%{0:d}', 'x')",
         "error: t(1): bad argument #2 to 'format_ex' (number expected, got string)"},
        {"string.format_ex(('x'):rep(9000) .. '%d')",
         "error: t(1): bad argument #2 to 'format_ex' (number expected, got no value)"},
        {"string.format_ex(('x'):rep(9000) .. '%{3:s}', 1)",
         "error: t(1): bad argument #5 to 'format_ex' (string expected, got no value)"},
        {"string.format_ex('%{99999999999999}', 1)",
         "error: t(1): bad argument #2147483647 to 'format_ex' (string expected, got no value)"},
    };
    EvalCases(std::begin(cases), std::end(cases));
}

TEST(LuaUtf8, Functions)
{
    // len returns nil and the byte position of the first invalid sequence. In 'a\195\164x', a is
    // at byte 1, the two-byte sequence at bytes 2–3 and x at byte 4. So offset 3 gives 4, offset 4
    // gives 5 (just past the end), and offset 5 gives nil.
    const ExprCase cases[] = {
        {"utf8.char(72, 228):byte(1, -1)", "72|195|164"},
        {"utf8.char()", ""},
        {"utf8.char(0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF) == "
         "'\\223\\191\\224\\160\\128\\239\\191\\191\\240\\144\\128\\128\\244\\143\\191\\191'",
         "true"},
        {"utf8.char(0x110000)", "error: t(1): bad argument #1 to 'char' (value out of range)"},
        {"utf8.char(65, -1)", "error: t(1): bad argument #2 to 'char' (value out of range)"},
        {"utf8.len('ab\\255cd')", "nil|3"},
        {"utf8.len('a\\195\\164x')", "3"},
        {"utf8.len('a\\195\\164x', 3)", "nil|3"},
        {"utf8.len('a\\195\\164x', -1)", "1"},
        {"utf8.len('abc', 4)", "0"},
        {"utf8.len('abc', -10)", "error: t(1): bad argument #2 to 'len' (initial position out of string)"},
        {"utf8.len('abc', 5)", "error: t(1): bad argument #2 to 'len' (initial position out of string)"},
        {"utf8.len('abc', 1, 4)", "error: t(1): bad argument #3 to 'len' (final position out of string)"},
        {"utf8.len('\\192\\128')", "nil|1"},           // overlong 2-byte form
        {"utf8.len('\\224\\159\\191')", "nil|1"},      // overlong 3-byte form
        {"utf8.len('\\240\\143\\191\\191')", "nil|1"}, // overlong 4-byte form
        {"utf8.len('\\244\\144\\128\\128')", "nil|1"}, // above 10FFFF
        {"utf8.len('\\237\\160\\128')", "1"},          // surrogates pass
        {"utf8.len('\\248\\136\\128\\128\\128')", "nil|1"},
        {"utf8.len('\\195')", "nil|1"},
        {"utf8.codepoint('a\\195\\164x')", "97"},
        {"utf8.codepoint('a\\195\\164x', 1, -1)", "97|228|120"},
        {"utf8.codepoint('a\\195\\164x', 2)", "228"},
        {"utf8.codepoint('abc', 3, 2)", ""},
        {"utf8.codepoint('abc', 0)", "error: t(1): bad argument #2 to 'codepoint' (out of range)"},
        {"utf8.codepoint('abc', 1, 4)", "error: t(1): bad argument #3 to 'codepoint' (out of range)"},
        {"utf8.codepoint('\\255')", "error: t(1): invalid UTF-8 code"},
        {"utf8.codepoint('a\\195\\164', 3)", "error: t(1): invalid UTF-8 code"},
        {"utf8.offset('a\\195\\164', -1)", "2"},
        {"utf8.offset('a\\195\\164x', 3)", "4"},
        {"utf8.offset('a\\195\\164x', 4)", "5"},
        {"utf8.offset('a\\195\\164x', 5)", "nil"},
        {"utf8.offset('a\\195\\164x', -3)", "1"},
        {"utf8.offset('a\\195\\164x', -4)", "nil"},
        {"utf8.offset('a\\195\\164x', 0, 3)", "2"},
        {"utf8.offset('a\\195\\164x', 1, 3)", "error: t(1): initial position is a continuation byte"},
        {"utf8.offset('abc', 1, 5)", "error: t(1): bad argument #3 to 'offset' (position out of range)"},
        {"#utf8.charpattern", "14"},
        {"utf8.charpattern == '[\\0-\\127\\194-\\244][\\128-\\191]*'", "true"},
        {"('x'):find(utf8.charpattern)", "error: t(1): malformed pattern (missing ']')"},
    };
    EvalCases(std::begin(cases), std::end(cases));
}

TEST(LuaUtf8, Codes)
{
    LuaRunner lua;
    // The iterator yields each sequence's start byte and code point. One-, two- and four-byte
    // sequences put the starts at 1, 2, 4 and 8. An invalid byte, a truncated sequence or a stray
    // continuation byte raises "invalid UTF-8 code" during the loop.
    EXPECT_EQ(lua.Run("local t = {} for p, c in utf8.codes('a\\195\\164\\240\\144\\128\\128x') do "
                      "t[#t + 1] = p .. ':' .. c end return table.concat(t, ' ')"),
              "1:97 2:228 4:65536 8:120");
    EXPECT_EQ(lua.Run("local n = 0 for p, c in utf8.codes('') do n = n + 1 end return n"), "0");
    const char* bad[] = {"a\\255", "a\\195", "\\195\\164\\164", "a\\128"};
    for (const char* text : bad) {
        std::string chunk = std::string("for p, c in utf8.codes('") + text + "') do end";
        std::string error = lua.Run(chunk);
        EXPECT_EQ(error.substr(0, error.find('\n')), "t(1): invalid UTF-8 code") << text;
    }
    EXPECT_EQ(lua.Run("local f, s, i = utf8.codes('ab') return type(f) .. s .. i"), "functionab0");
}

TEST(LuaUtf8, TableOrderAndPlace)
{
    LuaRunner lua;
    // utf8 is reachable both as a global and through package.loaded, and each of the five names
    // must be a function.
    EXPECT_EQ(lua.Run("return type(utf8) .. type(package.loaded.utf8)"), "tabletable");
    const char* names[] = {"offset", "codepoint", "char", "len", "codes"};
    for (const char* name : names)
        EXPECT_EQ(lua.Run(std::string("return type(utf8.") + name + ")"), "function") << name;
}

TEST(LuaTonumber, ConsultsTonumberMetamethod)
{
    // A table with __tonumber yields the metamethod's first result, even when a base is given. The
    // base must still be a number, and a non-function __tonumber raises a call error with no
    // position. Without the metamethod, a table gives nil.
    const ExprCase cases[] = {
        {"tonumber(setmetatable({}, {__tonumber = function() return 5 end}))", "5"},
        {"tonumber(setmetatable({}, {__tonumber = function() return 5 end}), 16)", "5"},
        {"tonumber(setmetatable({}, {__tonumber = function(v) return v end})) ~= nil", "true"},
        {"tonumber(setmetatable({}, {__tonumber = function() return 1, 2 end}))", "1"},
        {"tonumber(setmetatable({}, {}))", "nil"},
        {"tonumber(setmetatable({}, {__tonumber = 1}))", "error: attempt to call a number value"},
        {"tonumber(setmetatable({}, {__tonumber = function() end}), 'x')",
         "error: t(1): bad argument #2 to 'tonumber' (number expected, got string)"},
        {"tonumber('0x10')", "16"},
        {"tonumber(' 12 ')", "12"},
        {"tonumber('ff', 16)", "255"},
        {"tonumber('zz', 36)", "1295"},
        {"tonumber('8', 8)", "nil"},
        {"tonumber('1', 37)", "error: t(1): bad argument #2 to 'tonumber' (base out of range)"},
        {"tonumber({})", "nil"},
        {"tonumber()", "error: t(1): bad argument #1 to 'tonumber' (value expected)"},
    };
    EvalCases(std::begin(cases), std::end(cases));
}

// Coroutines whose stack holds [handler, f], as the script host builds them;
// the handler keeps the text it receives in the global `reported`.
int ReportError(lua_State* L)
{
    // Argument 1 is the error text the handler was called with. Keeping it in a global lets the
    // script read it after resume_debug returns.
    lua_pushvalue(L, 1);
    lua_setglobal(L, "reported");
    return 0;
}

// Builds a coroutine whose stack is [ReportError, f]. lua_newthread leaves the new thread on L as
// the single return value. lua_pushvalue copies f to L's top so that lua_xmove can move that copy
// onto co above the handler.
int CreateDebugCoroutine(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_State* co = lua_newthread(L);
    lua_pushcfunction(co, ReportError);
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 1);
    return 1;
}

// gtest builds a new fixture for every test, so each test gets its own LuaRunner with debugco
// registered before the test body runs.
class LuaResumeDebug : public ::testing::Test {
protected:
    void SetUp() override
    {
        lua_register(lua.L, "debugco", CreateDebugCoroutine);
    }
    LuaRunner lua;
};

TEST_F(LuaResumeDebug, PlainCoroutineBehavesAsResume)
{
    // A coroutine with no handler under it must match coroutine.resume through a yield, a return
    // and a resume after death. Its error comes back as the second value together with the dump,
    // and `reported` stays unset.
    const char* chunk =
        "local function trace(resume)\n"
        "  local co = coroutine.create(function(a) local b = coroutine.yield(a + 1) return b * 2, 'x' end)\n"
        "  local t = {}\n"
        "  for _, arg in ipairs{1, 10, 0} do\n"
        "    local r = {resume(co, arg)}\n"
        "    for i = 1, #r do r[i] = tostring(r[i]) end\n"
        "    t[#t + 1] = table.concat(r, ',')\n"
        "  end\n"
        "  return table.concat(t, ';')\n"
        "end\n"
        "return trace(coroutine.resume) == trace(coroutine.resume_debug) and trace(coroutine.resume_debug)";
    EXPECT_EQ(lua.Run(chunk), "true,2;true,20,x;false,cannot resume dead coroutine");

    std::string plain = lua.Run("local co = coroutine.create(function() error('boom') end)\n"
                                "local ok, m = coroutine.resume_debug(co) return tostring(ok) .. ' ' .. m");
    EXPECT_EQ(plain, "false t(1): boom\n\n[C]error\nt(1): Unknown");
    EXPECT_EQ(lua.Run("return reported"), "nil");
}

TEST_F(LuaResumeDebug, HandlerReportsErrorsAndValueIsNil)
{
    // With the handler in place, the error text and dump go to ReportError instead. resume_debug
    // returns false and nil, and the coroutine is dead.
    EXPECT_EQ(lua.Run("local co = debugco(function(a)\n  error('boom ' .. a)\nend)\n"
                      "local ok, m = coroutine.resume_debug(co, 7)\n"
                      "return tostring(ok) .. ' ' .. tostring(m) .. ' ' .. coroutine.status(co)"),
              "false nil dead");
    EXPECT_EQ(lua.Run("return reported"), "t(2): boom 7\n\n[C]error\nt(2): Unknown\n  a = (number) 7");
}

TEST_F(LuaResumeDebug, YieldsAndReturnsLeaveTheHandlerOut)
{
    // Yields and returns pass their values straight back: 1 + 2 gives 3 with 'y', and the second
    // resume returns 'c' and 'done'.
    EXPECT_EQ(lua.Run("local co = debugco(function(a, b) local c = coroutine.yield(a + b, 'y')\n"
                      "  return c, 'done' end)\n"
                      "local function pack(...) local t = {} for i = 1, select('#', ...) do\n"
                      "  t[i] = tostring((select(i, ...))) end return table.concat(t, ',') end\n"
                      "return pack(coroutine.resume_debug(co, 1, 2)) .. ';' ..\n"
                      "  pack(coroutine.resume_debug(co, 'c')) .. ';' .. coroutine.status(co) .. ';' ..\n"
                      "  pack(coroutine.resume_debug(co))"),
              "true,3,y;true,c,done;dead;false,cannot resume dead coroutine");
}

TEST_F(LuaResumeDebug, HandlerStaysAfterAYield)
{
    // The handler stays below the function across a yield, so an error raised after the next
    // resume is still reported through it.
    EXPECT_EQ(lua.Run("local co = debugco(function() coroutine.yield(1)\n  error('later', 0)\nend)\n"
                      "coroutine.resume_debug(co)\n"
                      "local ok, m = coroutine.resume_debug(co)\n"
                      "return tostring(ok) .. ' ' .. tostring(m)"),
              "false nil");
    EXPECT_EQ(lua.Run("return (reported:match('^[^\\n]*'))"), "later");
}

TEST_F(LuaResumeDebug, RefusesWhatCannotBeResumed)
{
    // Resuming the running coroutine, or a normal one, fails with the usual messages. Endless
    // nesting of resume_debug stops with "C stack overflow", and a non-coroutine argument is an
    // argument error.
    EXPECT_EQ(lua.Run("local co co = coroutine.create(function() return coroutine.resume_debug(co) end)\n"
                      "local ok, ok2, m = coroutine.resume(co) return tostring(ok2) .. ' ' .. m"),
              "false cannot resume running coroutine");
    EXPECT_EQ(lua.Run("local a, b\n"
                      "a = coroutine.create(function() return coroutine.resume(b) end)\n"
                      "b = coroutine.create(function() return coroutine.resume_debug(a) end)\n"
                      "local ok, ok2, ok3, m = coroutine.resume(a) return tostring(ok3) .. ' ' .. m"),
              "false cannot resume normal coroutine");
    EXPECT_EQ(lua.Run("local function nest()\n"
                      "  local ok, m = coroutine.resume_debug(coroutine.create(nest))\n"
                      "  return m\n"
                      "end\n"
                      "return nest()"),
              "C stack overflow");
    std::string error = lua.Run("coroutine.resume_debug(print)");
    EXPECT_EQ(error.substr(0, error.find('\n')),
              "t(1): bad argument #1 to 'resume_debug' (coroutine expected)");
}

} // namespace
