/*
 * Runs Lua chunks through LuaRunner and compares the text they return, or the error text they
 * raise, with exact expectations. The tests cover the `continue` statement, which bytes the lexer
 * accepts in names, syntax and runtime error formats with their stack dumps, address formatting,
 * refusal of binary chunks, a deep vararg call, and the arity option of debug.getinfo. Most tests
 * fill a ChunkCase table and pass it to RunCases. Compile-only checks call Compile instead, which
 * returns an empty string when the chunk compiles.
 */
#include "LuaRunner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// One row of a case table: name labels a failed expectation, chunk is the Lua source, and expected
// is the exact text Run must give back.
struct ChunkCase {
    const char* name;
    std::string chunk;
    std::string expected;
};

// Gives each case a fresh LuaRunner, so globals set by one chunk cannot reach the next, and names
// every chunk "t", so positions read "t(line)". With maskAddresses set, MaskAddresses rewrites the
// text before comparing, which is why the expected dumps show "0x#" where an address would be.
void RunCases(const ChunkCase* begin, const ChunkCase* end, bool maskAddresses = false)
{
    for (const ChunkCase* c = begin; c != end; ++c) {
        LuaRunner lua;
        std::string text = lua.Run(c->chunk, "t");
        if (maskAddresses)
            text = LuaRunner::MaskAddresses(text);
        EXPECT_EQ(text, c->expected) << c->name;
    }
}

TEST(LuaContinue, RunsTheNextIteration)
{
    // Each chunk collects results in a table, so a skipped iteration shows up as a missing entry.
    // In the "repeat with a captured body local" case, k=1 captures x=1 and then sets it to 10. At
    // k=2, continue skips the multiply, so that closure keeps 2. k=3 gives 30, hence "10,2,30".
    const ChunkCase cases[] = {
        {"numeric for",
         "local t = {} for i = 1, 3 do if i == 2 then continue end t[#t + 1] = i end "
         "return table.concat(t, ',')",
         "1,3"},
        {"generic for",
         "local t = {} for k, v in ipairs{10, 20, 30} do if v == 20 then continue end "
         "t[#t + 1] = k .. '=' .. v end return table.concat(t, ',')",
         "1=10,3=30"},
        {"while goes back to its test",
         "local i, t = 0, {} while i < 5 do i = i + 1 if i % 2 == 0 then continue end "
         "t[#t + 1] = i end return table.concat(t, ',')",
         "1,3,5"},
        {"repeat goes to its condition",
         "local i, t = 0, {} repeat i = i + 1 if i == 2 then continue end t[#t + 1] = i "
         "until i >= 4 return table.concat(t, ',')",
         "1,3,4"},
        {"repeat condition may read a local declared before continue",
         "local n = 0 repeat local a = n + 1 n = a if a < 3 then continue end local b = 0 "
         "until a >= 3 return n",
         "3"},
        {"nested loops: only the inner one continues",
         "local t = {} for i = 1, 2 do for j = 1, 3 do if j == 2 then continue end "
         "t[#t + 1] = i .. j end t[#t + 1] = '|' end return table.concat(t, ',')",
         "11,13,|,21,23,|"},
        {"continue directly in the body, statements after it",
         "local s = 0 for i = 1, 4 do s = s + 1 continue s = s + 100 end return s",
         "4"},
        {"closures of an if block keep one variable per iteration",
         "local fs = {} for i = 1, 3 do if true then local x = i * 10 "
         "fs[i] = function() return x end if i == 2 then continue end x = x + 1 end end "
         "return fs[1]() .. ',' .. fs[2]() .. ',' .. fs[3]()",
         "11,20,31"},
        {"continue closes captured locals of the blocks it leaves",
         "local fs = {} for i = 1, 3 do do local x = i fs[i] = function() return x end "
         "if i < 3 then continue end end end return fs[1]() .. fs[2]() .. fs[3]()",
         "123"},
        {"continue still closes a captured loop variable",
         "local fs = {} for i = 1, 3 do fs[i] = function() return i end "
         "if i < 3 then continue end end "
         "local gs = {} for _, v in ipairs{7, 8, 9} do gs[#gs + 1] = function() return v end continue end "
         "return fs[1]() .. fs[2]() .. fs[3]() .. gs[1]() .. gs[2]() .. gs[3]()",
         "123789"},
        {"repeat with a captured body local",
         "local fs, k = {}, 0 repeat k = k + 1 local x = k fs[k] = function() return x end "
         "if k == 2 then continue end x = x * 10 until k >= 3 "
         "return fs[1]() .. ',' .. fs[2]() .. ',' .. fs[3]()",
         "10,2,30"},
        {"break still leaves the loop",
         "local t = {} for i = 1, 5 do if i == 2 then continue end if i == 4 then break end "
         "t[#t + 1] = i end return table.concat(t, ',')",
         "1,3"},
    };
    RunCases(std::begin(cases), std::end(cases));
}

TEST(LuaContinue, CompileErrors)
{
    // Compile errors read "name(line) : message", with spaces around the colon. The
    // skipped-initialisation error is reported at the line where `until` reads the variable, even
    // when it reads it through a closure. It names the line of the loop's first continue.
    const ChunkCase cases[] = {
        {"outside any loop", "continue", "t(1) : no loop to continue near '<eof>'"},
        {"in a function inside a loop",
         "for i = 1, 2 do\nlocal f = function() continue end\nend",
         "t(2) : no loop to continue near 'end'"},
        {"until reads a local declared after continue",
         "repeat\n  local a = 1\n  if a then continue end\n  local b = 2\nuntil b",
         "t(5) : use of variable 'b' is not permitted in this context as its initialisation "
         "could have been skipped by the 'continue' statement on line 3"},
        {"until reads it as an upvalue",
         "repeat local a = 1\nif a then continue end\nlocal b = 2\n"
         "until (function() return b end)()",
         "t(4) : use of variable 'b' is not permitted in this context as its initialisation "
         "could have been skipped by the 'continue' statement on line 2"},
        {"line of the first continue of the loop",
         "repeat local a = 1\nif a then continue end\nif a then continue end\nlocal b = 2 until b",
         "t(4) : use of variable 'b' is not permitted in this context as its initialisation "
         "could have been skipped by the 'continue' statement on line 2"},
        {"continue directly in the repeat body",
         "repeat local a = 1 continue local b = 2 until b",
         "t(1) : use of variable 'b' is not permitted in this context as its initialisation "
         "could have been skipped by the 'continue' statement on line 1"},
        {"continue is a reserved word", "local continue = 1", "t(1) : '<name>' expected near 'continue'"},
    };
    for (const ChunkCase& c : cases) {
        LuaRunner lua;
        EXPECT_EQ(lua.Compile(c.chunk), c.expected) << c.name;
    }
    // Both of these chunks compile. In the first, until reads a, which is declared before the
    // continue. In the second, the b read by the last until is not a local of that loop, because
    // the first loop's b went out of scope at its own until.
    LuaRunner lua;
    EXPECT_EQ(lua.Compile("repeat local a = 1 if a then continue end local b = 2 until a"), "");
    EXPECT_EQ(lua.Compile("repeat local b = 1 until b repeat local a if a then continue end until b"), "");
}

TEST(LuaLexer, NamesTakeDoubleByteCodePageBytes)
{
    // The first three cases use non-ASCII bytes that the lexer accepts in names: alone, after an
    // underscore or a letter, and before a digit. The last two use bytes it rejects, which are
    // reported as a missing name.
    const ChunkCase cases[] = {
        {"0xB0 0xA1", "local \xB0\xA1 = 5 return \xB0\xA1", "5"},
        {"range ends and a digit", "local _\xA1\xFE" "9 = 'x' return _\xA1\xFE" "9", "x"},
        {"global with a letter first", "a\xC4\xE3 = 7 return a\xC4\xE3", "7"},
        {"0xFF is no name byte", "local \xFF = 1", "t(1) : '<name>' expected near '\xFF'"},
        {"0xA0 is no name byte", "local \xA0 = 1", "t(1) : '<name>' expected near '\xA0'"},
    };
    RunCases(std::begin(cases), std::end(cases));
}

TEST(LuaErrors, SyntaxErrorPositions)
{
    const ChunkCase cases[] = {
        {"token", "x = = 1", "t(1) : unexpected symbol near '='"},
        {"line 3", "local a = 1\nlocal b = 2\nlocal c = = 3", "t(3) : unexpected symbol near '='"},
        {"end of chunk", "for", "t(1) : '<name>' expected near '<eof>'"},
        {"unfinished string", "x = \"abc\ny = 1", "t(1) : unfinished string near '\"abc'"},
    };
    for (const ChunkCase& c : cases) {
        LuaRunner lua;
        EXPECT_EQ(lua.Compile(c.chunk), c.expected) << c.name;
    }
    // the chunk name is used whole: no shortening, no '@' or '=' handling
    const std::string longName = "@" + std::string(100, 'n') + "/script.lua";
    // longName is 112 characters: '@', then 100 'n', then "/script.lua". It must appear unchanged
    // before "(1)".
    LuaRunner lua;
    EXPECT_EQ(lua.Compile("x = = 1", longName.c_str()), longName + "(1) : unexpected symbol near '='");
}

TEST(LuaErrors, RuntimeErrorsCarryPositionAndDump)
{
    // A runtime error's text is the message, a blank line, and then one entry per stack level,
    // innermost first. A host function shows as "[C]name" and a Lua function as "chunk(line):
    // name", with Unknown when the name is not known. Each Lua level lists its active locals as "
    // name = (type) value", and nil is printed bare. The message is joined by concatenation, so a
    // table becomes a concatenation error unless its __concat supplies text. Locals not yet
    // active, such as x in the "temporaries skipped" case, are left out.
    const ChunkCase cases[] = {
        {"vm error in line 12 of a module",
         "local a = 1\n\n\n\n\n\n\nlocal function load(t)\n\n\n\n  return t.x.y\nend\nload({})",
         "t(12): attempt to index field 'x' (a nil value)\n"
         "\n"
         "t(12): load\n"
         "  t = (table) 0x#\n"
         "t(14): Unknown\n"
         "  a = (number) 1\n"
         "  load = (function) 0x#"},
        {"error with a string",
         "\nerror('boom')",
         "t(2): boom\n\n[C]error\nt(2): Unknown"},
        {"error with level 0", "error('plain', 0)", "plain\n\n[C]error\nt(1): Unknown"},
        {"error with a number", "error(42, 0)", "42\n\n[C]error\nt(1): Unknown"},
        {"error with a table", "error({})",
         "attempt to concatenate a table value\n\n[C]error\nt(1): Unknown"},
        {"error with nil", "error()", "attempt to concatenate a nil value\n\n[C]error\nt(1): Unknown"},
        {"error value with __concat",
         "error(setmetatable({}, {__concat = function(a, b) return 'joined' .. b end}))",
         "joined\n\n[C]error\nt(1): Unknown"},
        {"argument error of the auxiliary library", "local s = string.rep()",
         "t(1): bad argument #1 to 'rep' (string expected, got no value)\n\n[C]rep\nt(1): Unknown"},
        {"core error in a host function has no prefix", "next({}, 'nokey')",
         "invalid key to 'next'\n\n[C]next\nt(1): Unknown"},
        {"locals of every kind, temporaries skipped",
         "local n, b, s, f = nil, true, 'text', 2.5\n"
         "local t, fn, u, co = {}, print, newproxy(), coroutine.create(function() end)\n"
         "local x = #t + ('a' .. {})",
         "t(3): attempt to concatenate a table value\n\nt(3): Unknown\n"
         "  n = nil\n  b = (boolean) true\n  s = (string) text\n  f = (number) 2.5\n"
         "  t = (table) 0x#\n  fn = (function) 0x#\n  u = (userdata) 0x#\n  co = (thread) 0x#"},
        {"loop control variables are locals",
         "for i = 1, 1 do error('in loop', 0) end",
         "in loop\n\n[C]error\nt(1): Unknown\n  (for index) = (number) 1\n"
         "  (for limit) = (number) 1\n  (for step) = (number) 1\n  i = (number) 1"},
        {"a method name", "local o = {} function o:m() error('m', 0) end o:m()",
         "m\n\n[C]error\nt(1): m\n  self = (table) 0x#\nt(1): Unknown\n  o = (table) 0x#"},
    };
    RunCases(std::begin(cases), std::end(cases), true);
}

TEST(LuaErrors, DumpStopsAtElevenLevels)
{
    LuaRunner lua;
    std::string text = lua.Run("local function down(n)\n"
                               "  if n == 0 then error('deep', 0) end\n"
                               "  return (down(n - 1))\n"
                               "end\n"
                               "down(30)");
    std::string expected = "deep\n\n[C]error\nt(2): down\n  n = (number) 0";
    for (int n = 1; n <= 9; ++n)
        expected += "\nt(3): down\n  n = (number) " + std::to_string(n);
    EXPECT_EQ(text, expected);
}

TEST(LuaErrors, DumpIsAppendedWithoutHandlerButNotToHandlerErrors)
{
    LuaRunner lua;
    // called by a host function, `error' has no known name
    EXPECT_EQ(lua.Run("local ok, m = pcall(error, 'x', 0) return m"),
              "x\n\n[C]Unknown\n[C]pcall\nt(1): Unknown");
    // the handler's own error reaches the handler again without a dump
    EXPECT_EQ(lua.Run("local got = {}\n"
                      "xpcall(function() error('x', 0) end, function(m)\n"
                      "  got[#got + 1] = m\n"
                      "  if #got == 1 then error('inner', 0) end\n"
                      "  return m\n"
                      "end)\n"
                      "return got[2]"),
              "inner");
    // a host function alone on the stack
    lua_pushstring(lua.L, "bare");
    // The host function raises its only argument. lua_insert moves the function below "bare", so
    // lua_pcall passes one argument, and the dump holds only that unnamed host level.
    lua_pushcfunction(lua.L, [](lua_State* L) { return lua_error(L); });
    lua_insert(lua.L, -2);
    ASSERT_NE(lua_pcall(lua.L, 1, 1, 0), 0);
    EXPECT_STREQ(lua_tostring(lua.L, -1), "bare\n\n[C]Unknown");
}

TEST(LuaErrors, ErrorsAndDumpOfCoroutines)
{
    LuaRunner lua;
    // An error inside a coroutine carries a dump of the coroutine's own stack, including its
    // parameter a = 1. resume returns that text as its second value.
    EXPECT_EQ(LuaRunner::MaskAddresses(lua.Run(
                  "local co = coroutine.create(function(a)\nerror('in co')\nend)\n"
                  "local ok, m = coroutine.resume(co, 1) return m")),
              "t(2): in co\n\n[C]error\nt(2): Unknown\n  a = (number) 1");
}

TEST(LuaFormatting, AddressesAreUpperCaseHexOfPointerWidth)
{
    LuaRunner lua;
    // Each tostring result must be a lowercase type name, ": 0x", and exactly 2*sizeof(void*)
    // uppercase hex digits, which is 16 digits on a 64-bit build.
    const std::string digits = "[0-9A-F]{" + std::to_string(2 * sizeof(void*)) + "}";
    const char* kinds[] = {"{}", "print", "function() end", "coroutine.create(function() end)", "newproxy()"};
    for (const char* kind : kinds) {
        std::string text = lua.Run(std::string("return tostring(") + kind + ")");
        EXPECT_TRUE(std::regex_match(text, std::regex("[a-z]+: 0x" + digits))) << text;
    }
    void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(0xABC0));
    // %p pads to the same width. With 8-byte pointers the expected text is "0x", then 12 zeros,
    // then "ABC0".
    lua_pushfstring(lua.L, "%p", p);
    EXPECT_EQ(std::string(lua_tostring(lua.L, -1)),
              "0x" + std::string(2 * sizeof(void*) - 4, '0') + "ABC0");
}

TEST(LuaChunks, BinaryChunksAreRefused)
{
    LuaRunner lua;
    EXPECT_EQ(lua.Run("local ok, m = loadstring(string.dump(function() return 1 end), 'bin') return m"),
              "bin : binary chunks are not accepted");
    // The raw bytes are passed with an explicit length of 6 so that the embedded zero byte stays
    // in the chunk.
    EXPECT_EQ(lua.Compile(std::string("\x1bLua\x51\x00", 6), "raw"), "raw : binary chunks are not accepted");
}

// A vararg function with many fixed parameters needs stack room for them
// twice; called with few arguments near the end of the stack, it must not
// write past it.
TEST(LuaCalls, VarargFunctionWithManyFixedParameters)
{
    // f has 199 fixed parameters. Each call of h receives k arguments from unpack, so f() starts
    // at a different stack height every time, and every call must give "nilnil0". f(1, 2, 3) gives
    // 1, nil and no varargs. f called with 201 values gives 1, 199 and 2 extra arguments, hence
    // "11992".
    std::string params;
    for (int i = 1; i <= 199; ++i)
        params += "a" + std::to_string(i) + ",";
    LuaRunner lua;
    EXPECT_EQ(lua.Run("local function f(" + params + " ...) return a1, a199, select('#', ...) end\n"
                      "local function h(...) local x, y, n = f() return tostring(x) .. tostring(y) .. n end\n"
                      "local t, r = {}, {}\n"
                      "for k = 1, 1500 do t[k] = k r[h(unpack(t))] = true end\n"
                      "local a, b, n = f(1, 2, 3)\n"
                      "local c, d, m = f(unpack(t, 1, 201))\n"
                      "return next(r) .. ' ' .. a .. tostring(b) .. n .. ' ' .. c .. d .. m"),
              "nilnil0 1nil0 11992");
}

TEST(LuaDebug, ArityOption)
{
    // arity counts fixed parameters. It is -1 for a vararg function, for host functions such as
    // print and select, and for a main chunk. Without 'a' in the options the field is not set, so
    // it reads nil. With ">a", lua_getinfo takes the function from the top of the stack instead of
    // from a stack level.
    LuaRunner lua;
    EXPECT_EQ(lua.Run("return debug.getinfo(function(a, b) end, 'a').arity"), "2");
    EXPECT_EQ(lua.Run("return debug.getinfo(function() end, 'a').arity"), "0");
    EXPECT_EQ(lua.Run("return debug.getinfo(function(a, ...) end, 'a').arity"), "-1");
    EXPECT_EQ(lua.Run("return debug.getinfo(print, 'a').arity"), "-1");
    EXPECT_EQ(lua.Run("return debug.getinfo(print).arity"), "nil");
    EXPECT_EQ(lua.Run("return debug.getinfo(1, 'a').arity"), "-1");  // a main chunk takes ...

    lua_Debug ar;
    lua_getglobal(lua.L, "select");
    ASSERT_EQ(lua_getinfo(lua.L, ">a", &ar), 1);
    EXPECT_EQ(ar.arity, -1);
    luaL_dostring(lua.L, "function three(a, b, c) end");
    lua_getglobal(lua.L, "three");
    ASSERT_EQ(lua_getinfo(lua.L, ">a", &ar), 1);
    EXPECT_EQ(ar.arity, 3);
}

// A level lost to a tail call has no function to count; its record must
// still say so rather than keep whatever the caller's record held.
TEST(LuaDebug, ArityOfALostTailCall)
{
    LuaRunner lua;
    lua_register(lua.L, "arityAtLevel2", [](lua_State* L) {
        lua_Debug ar;
        // Filling the record with a nonzero pattern means that a field lua_getinfo left untouched
        // could not read -1.
        std::memset(&ar, 0x5A, sizeof(ar));
        if (lua_getstack(L, 2, &ar) == 0 || lua_getinfo(L, "Sa", &ar) == 0)
            return luaL_error(L, "no level 2");
        lua_pushstring(L, ar.what);
        lua_pushinteger(L, ar.arity);
        return 2;
    });
    // level 0 the host function, 1 f, 2 the tail call from g to f
    EXPECT_EQ(lua.Run("local function f(a) local what, n = arityAtLevel2() return what .. ' ' .. n end\n"
                      "local function g(a, b) return f(a) end\n"
                      "return (g(1, 2))"),
              "tail -1");
    // Level 2 seen from f is again the level lost when g tail-called f, so its arity is -1, not
    // g's 2.
    EXPECT_EQ(lua.Run("local function f() return debug.getinfo(2, 'a').arity end\n"
                      "local function g(a, b) return f() end\n"
                      "return g()"),
              "-1");
}

} // namespace
