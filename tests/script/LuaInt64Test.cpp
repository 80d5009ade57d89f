/*
 * Tests the 64-bit integer values that scripts build with the globals S and U. SetUp installs
 * these makers in the fixture's LuaRunner. Check runs "return" plus an expression and compares the
 * first line of what Run gives back, which is either a value or an error message. The cases cover
 * wrapping arithmetic, truncating division, saturating conversions from numbers and strings, and
 * the ways a value or its metatable can be called. They also cover comparisons and the host-side
 * readers and pusher.
 */
#include "LuaRunner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Globals S and U make values: S(x) is a "__s64", U(x) a "__u64".
class LuaInt64 : public ::testing::Test {
protected:
    // Runs before each test, so every test starts with the makers installed in its own LuaRunner.
    void SetUp() override { LuaRunner::SetInt64Makers(lua.L); }

    void Check(const char* expression, const std::string& expected)
    {
        // Only the first line is compared, so anything Run appends after an error's first line is
        // ignored.
        std::string text = lua.Run(std::string("return ") + expression);
        EXPECT_EQ(text.substr(0, text.find('\n')), expected) << expression;
    }

    LuaRunner lua;
};

TEST_F(LuaInt64, ArithmeticAndText)
{
    // S(1, 2) puts the second argument in the high 32 bits: 2 * 2^32 + 1 = 8589934593. Division
    // and modulo follow the dividend's sign, so -7 / 2 is -3 and -7 % 2 is -1. Overflow wraps, so
    // S(2) ^ 63 gives -2^63. NaN gives -2^63 for S and 2^64 - 1 for U.
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"S(1, 2)", "8589934593"},
        {"S(-7) / 2", "-3"},
        {"S(-7) % 2", "-1"},
        {"S(7) % -2", "1"},
        {"S(-1)", "-1"},
        {"U(-1)", "18446744073709551615"},
        {"U(-0.5)", "0"},
        {"U(0.5)", "0"},
        {"U(2^64)", "18446744073709551615"},
        {"U(0/0)", "18446744073709551615"},
        {"S(2^63)", "-9223372036854775808"},
        {"S(-2^63)", "-9223372036854775808"},
        {"S(0/0)", "-9223372036854775808"},
        {"S(-2.9)", "-2"},
        {"S(2) ^ 63", "-9223372036854775808"},
        {"S(2) ^ 64", "0"},
        {"S(2) ^ -1", "0"},
        {"S(3) ^ -1", "1"},
        {"S(3) ^ 0", "1"},
        {"S(3) ^ 41", "-420491770248316829"},
        {"U(2) ^ 63", "9223372036854775808"},
        {"U(2) ^ 64", "0"},
        {"U(3) ^ 0", "1"},
        {"U(10) ^ 19", "10000000000000000000"},
        {"S('9223372036854775807') + 1", "-9223372036854775808"},
        {"U(-1) + 1", "0"},
        {"S(5) .. 'kb'", "5kb"},
        {"'n=' .. U(7)", "n=7"},
        {"S(3) .. U(4)", "34"},
        {"tonumber(S(10)) + 1", "11"},
        {"tonumber(U(-1)) == 2^64", "true"},
        {"-S(5)", "-5"},
        {"-U(5)", "5"},
        {"S(6) * '7'", "42"},
        {"S(2^40) - 1", "1099511627775"},
        {"U(-1) / 2", "9223372036854775807"},
        {"U(-1) / U(-1)", "1"},
        {"U(5) % U(-1)", "5"},
        {"S(-2^63) / -1", "-9223372036854775808"},
        {"S(-2^63) % -1", "0"},
        {"S(' -12xyz')", "-12"},
        {"S('+8')", "8"},
        {"S('abc')", "0"},
        {"U('18446744073709551615')", "18446744073709551615"},
        {"S(U(-1))", "-1"},
        {"S()", "0"},
        {"S(true)", "t(1): bad argument #1 to 'S' (__s64: argument must be a number, __s64, __u64, or string)"},
        {"U({})", "t(1): bad argument #1 to 'U' (__u64: argument must be a number, __u64, __u64, or string)"},
        {"S(1) / 0", "t(1): Divide by 0 (int64_t)"},
        {"S(1) % 0", "t(1): Modulo by 0 (int64_t)"},
        {"U(1) / 0", "t(1): Divide by 0 (uint64_t)"},
        {"U(1) % 0", "t(1): Modulo by 0 (uint64_t)"},
        {"S(1) .. nil", "attempt to concatenate a nil value"},
    };
    for (const auto& c : cases)
        Check(c.expression, c.expected);
}

// A value passes itself as the first argument of its __call, so calling it
// gives a copy; the metatable called as a maker (by itself or as `__call`'s
// self) is skipped, and `__call` called directly reads its first argument.
TEST_F(LuaInt64, CallForms)
{
    // getmetatable(S(0)).__call(1, 2) makes 8589934593 just like S(1, 2). Passing U first to the
    // __s64 __call, or nil first to the __u64 one, is an argument error.
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"S(5)()", "5"},
        {"S(5)(9)", "5"},
        {"S(5)(1, 2)", "5"},
        {"U(-1)('3')", "18446744073709551615"},
        {"getmetatable(S(0)).__call(-7)", "-7"},
        {"getmetatable(S(0)).__call(1, 2)", "8589934593"},
        {"getmetatable(U(0)).__call(U(9))", "9"},
        {"getmetatable(S(0)).__call()", "0"},
        {"getmetatable(S(0)).__call(S, -7)", "-7"},
        {"getmetatable(S(0)):__call(4)", "4"},
        {"getmetatable(S(0)).__call(U, 1)", "t(1): bad argument #1 to '__call' "
                                            "(__s64: argument must be a number, __s64, __u64, or string)"},
        {"getmetatable(U(0)).__call(nil, 3)", "t(1): bad argument #1 to '__call' "
                                              "(__u64: argument must be a number, __u64, __u64, or string)"},
    };
    for (const auto& c : cases)
        Check(c.expression, c.expected);
}

TEST_F(LuaInt64, Comparisons)
{
    // Each value is a separate userdata, so rawequal is false for equal values, and a table key
    // S(1) is not found by another S(1).
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"S(5) == S(5)", "true"},
        {"S(5) == U(5)", "false"},  // different __eq: Lua does not ask either
        {"rawequal(S(5), S(5))", "false"},
        {"S(-1) < S(0)", "true"},
        {"U(-1) < U(0)", "false"},
        {"S(3) <= S(3)", "true"},
        {"({[S(1)] = 1})[S(1)]", "nil"},
    };
    for (const auto& c : cases)
        Check(c.expression, c.expected);
    // Comparing a value with a plain number raises an error instead of converting the number.
    std::string error = lua.Run("return S(1) < 2");
    EXPECT_EQ(error.substr(0, error.find('\n')), "t(1): attempt to compare userdata with number");
}

TEST_F(LuaInt64, HostReadsAndPushes)
{
    lua_State* L = lua.L;
    // Each chunk leaves one value that both readers convert. Strings are parsed, and -1 reads as
    // 2^64 - 1 unsigned. nil, booleans, tables and an empty userdata read as 0.
    const struct {
        const char* chunk;
        int64_t s;
        uint64_t u;
    } cases[] = {
        {"return 12.9", 12, 12},
        {"return -1", -1, UINT64_MAX},
        {"return '123456789012345'", 123456789012345, 123456789012345},
        {"return '-5'", -5, UINT64_MAX - 4},
        {"return S(-2)", -2, UINT64_MAX - 1},
        {"return nil", 0, 0},
        {"return true", 0, 0},
        {"return {}", 0, 0},
        {"return newproxy()", 0, 0},  // a userdata of no bytes reads as 0
    };
    for (const auto& c : cases) {
        ASSERT_EQ(luaL_dostring(L, c.chunk), 0) << c.chunk;
        EXPECT_EQ(lua_tinker::to_s64(L, -1), c.s) << c.chunk;
        EXPECT_EQ(lua_tinker::to_u64(L, -1), c.u) << c.chunk;
        lua_settop(L, 0);
    }
    // push_u64 makes a value whose metatable is named "__u64", and the "__s64" metatable is found
    // in the registry under its name.
    lua_tinker::push_u64(L, UINT64_MAX);
    EXPECT_EQ(lua_tinker::to_u64(L, -1), UINT64_MAX);
    ASSERT_TRUE(luaL_getmetafield(L, -1, "__name"));
    EXPECT_STREQ(lua_tostring(L, -1), "__u64");
    lua_settop(L, 0);
    luaL_getmetatable(L, "__s64");
    EXPECT_TRUE(lua_istable(L, -1));
    lua_settop(L, 0);
}

} // namespace
