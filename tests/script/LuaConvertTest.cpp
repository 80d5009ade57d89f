// Argument readers and result pushers: each reader with halves, negatives, huge
// values, NaN, strings, nil and absent arguments; the error texts and the
// "lua_tinker::expected" log lines; every pusher.
#include "BindingFixture.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <string>

namespace {

// One reader case: a script call, what the native should have recorded, and the exact log text; an
// empty log means the reader must log nothing at all.
struct ReadCase {
    const char* call;
    const char* received;  // what the native received, or "error: " and the error's first line
    const char* log;       // the layer's log lines
};

// Runs read cases through Binding's Eval and compares both the value the native recorded in
// mock::g_got and the lines the layer logged while the call ran.
class Readers : public Binding {
protected:
    void Check(const ReadCase* begin, const ReadCase* end)
    {
        LogCapture capture;
        for (const ReadCase* c = begin; c != end; ++c) {
            std::string received;
            const std::string log = capture.Run([&] {
                // g_got is reset before each call, so a case whose native is never reached shows
                // "(not called)" instead of the previous case's value.
                mock::g_got = "(not called)";
                received = Eval(c->call);
                // A successful Eval returns the chunk's result, "nil" for these bare calls, so it
                // is replaced by what the native recorded; an error text, whose first seven
                // characters are "error: ", is kept as the received value.
                if (received.compare(0, 7, "error: ") != 0)
                    received = mock::g_got;
            });
            EXPECT_EQ(received, c->received) << c->call;
            // The log is compared whole, so the Enum errors and the bad-self case, which expect an
            // empty log, assert that those paths print nothing.
            EXPECT_EQ(log, c->log) << c->call;
        }
    }
};

// Builds one expected log line by literal concatenation, with #n turning the argument number into
// text: EXPECTED_LOG("Int", 1, "int", "nil") gives "[lua_tinker::expected] t(1): Int(): bad
// argument #1 - expected int, got nil" and a newline.
#define EXPECTED_LOG(fn, n, type, got) \
    "[lua_tinker::expected] t(1): " fn "(): bad argument #" #n " - expected " type ", got " got "\n"

TEST_F(Readers, Numbers)
{
    // Int(2147483647.5) rounds to 2147483648, beyond int, and reads as -2147483648, as do NaN and
    // the infinities. UShort(70000.9) truncates to 70000, whose low 16 bits give 70000 - 65536 =
    // 4464. FLT_MAX is 2^128 - 2^104, so 2^128 - 2^103 lies halfway to 2^128 and goes to inf,
    // while values just below it go to FLT_MAX.
    const ReadCase cases[] = {
        // int: nearest, halves to the even neighbour
        {"Int(2.5)", "2", ""},
        {"Int(3.5)", "4", ""},
        {"Int(-2.5)", "-2", ""},
        {"Int(-3.5)", "-4", ""},
        {"Int(0.5)", "0", ""},
        {"Int(-0.5)", "0", ""},
        {"Int(2.4999)", "2", ""},
        {"Int(-7.6)", "-8", ""},
        {"Int('12')", "12", ""},
        {"Int(' 0x10 ')", "16", ""},
        {"Int('1e2')", "100", ""},
        {"Int(2147483647)", "2147483647", ""},
        {"Int(2147483647.5)", "-2147483648", ""},
        {"Int(-2147483648.5)", "-2147483648", ""},
        {"Int(2147483648)", "-2147483648", ""},
        {"Int(1e300)", "-2147483648", ""},
        {"Int(0/0)", "-2147483648", ""},
        {"Int(1/0)", "-2147483648", ""},
        {"Int(-1/0)", "-2147483648", ""},
        {"Int(2^-1074)", "0", ""},
        {"Int('x')", "error: t(1): bad argument #1 to 'Int' (int)", EXPECTED_LOG("Int", 1, "int", "string")},
        {"Int('12x')", "error: t(1): bad argument #1 to 'Int' (int)", EXPECTED_LOG("Int", 1, "int", "string")},
        {"Int(nil)", "error: t(1): bad argument #1 to 'Int' (int)", EXPECTED_LOG("Int", 1, "int", "nil")},
        {"Int()", "error: t(1): bad argument #1 to 'Int' (int)", EXPECTED_LOG("Int", 1, "int", "no value")},
        {"Int(true)", "error: t(1): bad argument #1 to 'Int' (int)", EXPECTED_LOG("Int", 1, "int", "boolean")},
        {"Int(base)", "error: t(1): bad argument #1 to 'Int' (int)", EXPECTED_LOG("Int", 1, "int", "userdata")},
        // long: toward zero
        {"Long(2.9)", "2", ""},
        {"Long(-2.9)", "-2", ""},
        {"Long(2147483647.9)", "2147483647", ""},
        {"Long(-2147483648.9)", "-2147483648", ""},
        {"Long(2147483648)", "-2147483648", ""},
        {"Long(0/0)", "-2147483648", ""},
        {"Long('-3.5')", "-3", ""},
        {"Long({})", "error: t(1): bad argument #1 to 'Long' (long)", EXPECTED_LOG("Long", 1, "long", "table")},
        // unsigned short: toward zero as long, then the low 16 bits
        {"UShort(65537)", "1", ""},
        {"UShort(-1)", "65535", ""},
        {"UShort(70000.9)", "4464", ""},
        {"UShort(2^31)", "0", ""},
        {"UShort('x')", "error: t(1): bad argument #1 to 'UShort' (ushort)",
         EXPECTED_LOG("UShort", 1, "ushort", "string")},
        // unsigned int and long: toward zero through 64 bits, then the low 32 bits
        {"UInt(-1)", "4294967295", ""},
        {"UInt(-0.5)", "0", ""},
        {"UInt(-0.999)", "0", ""},
        {"UInt(-7)", "4294967295", ""},
        {"UInt(3.9)", "3", ""},
        {"UInt(4294967296)", "0", ""},
        {"UInt(4294967297)", "1", ""},
        {"UInt(2^64)", "4294967295", ""},
        {"UInt(2^63 + 2^40)", "0", ""},
        {"UInt(0/0)", "4294967295", ""},
        {"UInt('4294967295')", "4294967295", ""},
        {"ULong(-1)", "4294967295", ""},
        {"ULong(4294967297)", "1", ""},
        {"UInt(false)", "error: t(1): bad argument #1 to 'UInt' (uint)", EXPECTED_LOG("UInt", 1, "uint", "boolean")},
        {"ULong()", "error: t(1): bad argument #1 to 'ULong' (ulong)", EXPECTED_LOG("ULong", 1, "ulong", "no value")},
        // float: the nearest float
        {"Float(0.1)", "0.100000001", ""},
        {"Float('1.5')", "1.5", ""},
        {"Float(1e300)", "inf", ""},
        {"Float(-1e300)", "-inf", ""},
        {"Float(2^128 - 2^104)", "3.40282347e+38", ""},
        {"Float(2^128 - 2^103 - 2^75)", "3.40282347e+38", ""},
        {"Float(2^128 - 2^103)", "inf", ""},
        {"Float(1e-50)", "0", ""},
        {"Float(0/0) ", "nan", ""},
        {"Float(nil)", "error: t(1): bad argument #1 to 'Float' (float)", EXPECTED_LOG("Float", 1, "float", "nil")},
    };
    Check(std::begin(cases), std::end(cases));
}

TEST_F(Readers, BooleansTextsAndEnumerations)
{
    // Bool(nil) reads false while Bool() fails, so the reader tells nil from an absent argument.
    // Str accepts numbers as text, and 2^53 gives "9.007199254741e+15". Three(1.5, 2, nil) records
    // 2,2,false: 1.5 rounds to even, the number 2 becomes the text "2" and nil reads as false.
    const ReadCase cases[] = {
        {"Bool(true)", "true", ""},
        {"Bool(false)", "false", ""},
        {"Bool(nil)", "false", ""},
        {"Bool(0)", "error: t(1): bad argument #1 to 'Bool' (boolean)", EXPECTED_LOG("Bool", 1, "boolean", "number")},
        {"Bool('true')", "error: t(1): bad argument #1 to 'Bool' (boolean)",
         EXPECTED_LOG("Bool", 1, "boolean", "string")},
        {"Bool()", "error: t(1): bad argument #1 to 'Bool' (boolean)", EXPECTED_LOG("Bool", 1, "boolean", "no value")},
        {"base:SetFlag()", "error: t(1): bad argument #1 to 'SetFlag' (boolean)",
         EXPECTED_LOG("SetFlag", 1, "boolean", "no value")},
        {"base:SetFlag(nil)", "false", ""},
        {"Str('abc')", "abc", ""},
        {"Str(12)", "12", ""},
        {"Str(0.1)", "0.1", ""},
        {"Str(2^53)", "9.007199254741e+15", ""},
        {"Str('')", "", ""},
        {"Str(true)", "error: t(1): bad argument #1 to 'Str' (const_string)",
         EXPECTED_LOG("Str", 1, "const_string", "boolean")},
        {"Str(nil)", "error: t(1): bad argument #1 to 'Str' (const_string)",
         EXPECTED_LOG("Str", 1, "const_string", "nil")},
        {"Str(base)", "error: t(1): bad argument #1 to 'Str' (const_string)",
         EXPECTED_LOG("Str", 1, "const_string", "userdata")},
        {"Chars(12)", "12", ""},
        {"Chars('a\\\\b')", "a\\b", ""},
        {"Chars(true)", "error: t(1): bad argument #1 to 'Chars' (string)",
         EXPECTED_LOG("Chars", 1, "string", "boolean")},
        {"Enum(2.9)", "2", ""},
        {"Enum('1')", "1", ""},
        {"Enum(-1)", "-1", ""},
        {"Enum('a')", "error: no enum at the argument 1.", ""},
        {"Enum()", "error: no enum at the argument 1.", ""},
        // arguments are read left to right: the first wrong one is reported
        {"Three(1.5, 2, nil)", "2,2,false", ""},
        {"Three('x', true, 5)", "error: t(1): bad argument #1 to 'Three' (int)",
         EXPECTED_LOG("Three", 1, "int", "string")},
        {"Three(1, true, 5)", "error: t(1): bad argument #2 to 'Three' (const_string)",
         EXPECTED_LOG("Three", 2, "const_string", "boolean")},
        // a method counts from the first argument after the object
        {"base:SetPair(1, 'y')", "error: t(1): bad argument #2 to 'SetPair' (int)",
         EXPECTED_LOG("SetPair", 2, "int", "string")},
        // a global called as a method with a bad object
        {"local t = {F = Int} t:F()", "error: t(1): calling 'F' on bad self (int)", ""},
    };
    Check(std::begin(cases), std::end(cases));
}

TEST_F(Readers, Unsigned64)
{
    // Strings are parsed as signed 64-bit decimals and then reinterpreted. Parsing stops at the
    // first non-digit, so '0x10' reads 0 and '1e3' reads 1. Out-of-range text clamps:
    // '9223372036854775808' gives 2^63 - 1, and '-99999999999999999999' gives -2^63, printed
    // unsigned as 9223372036854775808. '-5' becomes 2^64 - 5 = 18446744073709551611.
    const ReadCase cases[] = {
        {"U64(S(-1))", "18446744073709551615", ""},
        {"U64(U(-1))", "18446744073709551615", ""},
        {"U64(S(5) * 3)", "15", ""},
        {"U64(newproxy())", "0", ""},  // a userdata of no bytes
        {"U64('0x10')", "0", ""},
        {"U64('1e3')", "1", ""},
        {"U64(' 42')", "42", ""},
        {"U64('+7x')", "7", ""},
        {"U64('-5')", "18446744073709551611", ""},
        {"U64('')", "0", ""},
        {"U64('9223372036854775807')", "9223372036854775807", ""},
        {"U64('9223372036854775808')", "9223372036854775807", ""},
        {"U64('99999999999999999999')", "9223372036854775807", ""},
        {"U64('-9223372036854775808')", "9223372036854775808", ""},
        {"U64('-99999999999999999999')", "9223372036854775808", ""},
        {"U64(-1)", "18446744073709551615", ""},
        {"U64(-0.5)", "0", ""},
        {"U64(2^64)", "18446744073709551615", ""},
        {"U64(2^53 + 0.0)", "9007199254740992", ""},
        {"U64(0/0)", "18446744073709551615", ""},
        {"U64(nil)", "error: t(1): bad argument #1 to 'U64' (__u64)", EXPECTED_LOG("U64", 1, "__u64", "nil")},
        {"U64(true)", "error: t(1): bad argument #1 to 'U64' (__u64)", EXPECTED_LOG("U64", 1, "__u64", "boolean")},
        {"U64()", "error: t(1): bad argument #1 to 'U64' (__u64)", EXPECTED_LOG("U64", 1, "__u64", "no value")},
    };
    Check(std::begin(cases), std::end(cases));
}

TEST_F(Readers, LightUserdataIsNoNumberNorObject)
{
    // A light userdata holding the address of mock::g_got is stored as the global "light" for the
    // chunks below; the log names its type "userdata".
    lua_pushlightuserdata(L, &mock::g_got);
    lua_setglobal(L, "light");
    const ReadCase cases[] = {
        {"U64(light)", "error: t(1): bad argument #1 to 'U64' (__u64)", EXPECTED_LOG("U64", 1, "__u64", "userdata")},
        {"TakeVoid(light)", "error: no class at first argument. (forgot ':' expression ?)", ""},
    };
    Check(std::begin(cases), std::end(cases));
}

// The int reader rounds halves to even in every rounding mode.
TEST(ConvertNumbers, IntRoundingIgnoresTheRoundingMode)
{
    // 16777217.5 goes to 16777218 and 8388608.5 to 8388608, the even neighbours. Anything past the
    // int range, such as 2^52 - 0.5 written as 4503599627370495.5, gives INT32_MIN.
    const struct {
        double value;
        int32_t expected;
    } cases[] = {
        {2.5, 2},  {3.5, 4},        {-2.5, -2},  {-3.5, -4},         {0.5, 0},     {1.5, 2},
        {2.25, 2}, {2.75, 3},       {-2.75, -3}, {1e-300, 0},        {-0.0, 0},    {4503599627370495.5, INT32_MIN},
        {2147483646.5, 2147483646}, {2147483647.5, INT32_MIN},       {-2147483648.5, INT32_MIN + 0},
        {-2147483649.5, INT32_MIN}, {8388608.5, 8388608},            {16777217.5, 16777218},
    };
    // These are the four standard C rounding modes, and each case must give the same int under
    // every one of them.
    const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    // The caller's mode is saved and restored after the loop; EXPECT_EQ does not leave the test on
    // failure, so the restore still runs when a case fails.
    const int saved = std::fegetround();
    for (int mode : modes) {
        std::fesetround(mode);
        for (const auto& c : cases)
            EXPECT_EQ(lua_tinker::round_to_int(c.value), c.expected) << c.value << " in mode " << mode;
    }
    std::fesetround(saved);
}

TEST(ConvertNumbers, FloatAndTruncations)
{
    // to_float keeps FLT_MAX, sends -2^200 to negative infinity and 2^-200 to zero.
    // truncate_to_long cuts -2147483648.999 to INT32_MIN and clamps -2147483649 there. 2^64 - 2048
    // is the largest double below 2^64 and converts exactly. parse_s64 skips leading whitespace,
    // stops at the first non-digit and reads a lone sign as 0.
    EXPECT_EQ(lua_tinker::to_float(FLT_MAX), FLT_MAX);
    EXPECT_EQ(lua_tinker::to_float(-std::ldexp(1.0, 200)), -HUGE_VALF);
    EXPECT_EQ(lua_tinker::to_float(std::ldexp(1.0, -200)), 0.0f);
    EXPECT_EQ(lua_tinker::truncate_to_long(-2147483648.999), INT32_MIN);
    EXPECT_EQ(lua_tinker::truncate_to_long(-2147483649.0), INT32_MIN);
    EXPECT_EQ(lua_tinker::truncate_to_u64(std::ldexp(1.0, 64) - 2048), 18446744073709549568ull);
    EXPECT_EQ(lua_tinker::parse_s64("\t\n 123abc"), 123);
    EXPECT_EQ(lua_tinker::parse_s64("-"), 0);
    EXPECT_EQ(lua_tinker::parse_s64("-9223372036854775807"), -9223372036854775807ll);
}

class Pushers : public Binding {
};

TEST_F(Pushers, EveryResultType)
{
    // RetFloat must equal the exact double of the float nearest 0.1,
    // 0.100000001490116119384765625. The select('#') cases check that a void method pushes no
    // result and the other calls push exactly one.
    const struct {
        const char* chunk;
        const char* expected;
    } cases[] = {
        {"return RetInt()", "-5"},
        {"return RetUInt()", "4294967295"},
        {"return RetUShort()", "65535"},
        {"return RetFloat() == 0.100000001490116119384765625", "true"},
        {"return RetDouble() == 0.1", "true"},
        {"return RetTrue()", "true"},
        {"return RetText()", "text"},
        {"return GetNullText()", "nil"},
        {"return RetKind()", "2"},
        {"return RetS64()", "-1"},
        {"return getmetatable(RetS64()) == getmetatable(S)", "true"},
        {"return RetU64()", "18446744073709551615"},
        {"return getmetatable(RetU64()) == getmetatable(U)", "true"},
        {"return GetBase().__typeof", "MockBase"},
        {"return GetNull()", "nil"},
        {"return type(GetHandle()) .. tostring(getmetatable(GetHandle()))", "userdatanil"},
        {"local v = RetValue8() return type(v) .. tostring(getmetatable(v))", "userdatanil"},
        // a value copy comes back whole to a by-value parameter
        {"TakeValue8(RetValue8()) return 1", "1"},
        {"TakeKey(RetKey()) return 1", "1"},
        {"local v = RetValue8() return RetValue8() == v", "false"},
        {"return select('#', base:SetValue(3))", "0"},
        {"local x = base:SetValue(3) return x", "nil"},
        {"return select('#', base:Add(1, 2))", "1"},
        {"return select('#', RetTrue())", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.chunk), c.expected) << c.chunk;
    // After the call, mock::g_got holds what TakeValue8 received, compared against the decimal
    // text of 0x0123456789ABCDEF; TakeKey's record is "3,4".
    ASSERT_EQ(Eval("TakeValue8(RetValue8())"), "nil");
    EXPECT_EQ(mock::g_got, std::to_string(0x0123456789ABCDEFull));
    ASSERT_EQ(Eval("TakeKey(RetKey())"), "nil");
    EXPECT_EQ(mock::g_got, "3,4");
}

TEST_F(Pushers, BytesAreLengthExact)
{
    const char bytes[] = {'a', '\0', 'b', '\xFF'};
    // The chunk is pushed with an explicit length, so the zero byte and the byte 0xFF survive:
    // #chunk is 4, byte 2 is 0 and byte 4 is 255.
    lua_tinker::push_bytes(L, bytes, sizeof(bytes));
    lua_setglobal(L, "chunk");
    EXPECT_EQ(Eval("return #chunk .. ',' .. chunk:byte(2) .. ',' .. chunk:byte(4)"), "4,0,255");
    // A null pointer with length zero pushes nil, which is checked at the stack top and then
    // cleared.
    lua_tinker::push_bytes(L, nullptr, 0);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);
}

// Engine-to-script calls push their arguments with the same pushers.
TEST_F(Pushers, GenericPushAndReadArg)
{
    // Indices 1 to 4 below are absolute, so the stack must be empty when the test starts. A null
    // const char* pushes nil, and the address of a type with no class table comes back as a
    // handle.
    lua_tinker::push(L, 7u);
    lua_tinker::push(L, "seven");
    lua_tinker::push(L, static_cast<const char*>(nullptr));
    lua_tinker::push(L, &mock::g_got);  // an unregistered type: a handle
    EXPECT_EQ(lua_tinker::read_arg<unsigned int>(L, 1), 7u);
    EXPECT_STREQ(lua_tinker::read_arg<const char*>(L, 2), "seven");
    EXPECT_TRUE(lua_isnil(L, 3));
    // The handle reads back as the same pointer, both as its own type and as void*.
    EXPECT_EQ(lua_tinker::read_arg<std::string*>(L, 4), &mock::g_got);
    EXPECT_EQ(lua_tinker::read_arg<void*>(L, 4), &mock::g_got);
    lua_settop(L, 0);
}

}  // namespace
