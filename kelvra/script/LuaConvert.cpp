// Number conversions and the checked readers of the binding layer.
#include "script/LuaConvert.h"

#include <lauxlib.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace lua_tinker {

namespace {

// 2^31 and 2^64 as exact doubles: the bounds of the signed 32-bit range and the unsigned 64-bit
// range.
const double kTwo31 = 2147483648.0;
const double kTwo64 = 18446744073709551616.0;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A number, or a string that reads as one as a whole; raises otherwise.
lua_Number CheckNumber(lua_State* L, int index, const char* type_name)
{
    // lua_tonumber gives 0 both for a real zero and for a value that is not a number, so
    // lua_isnumber is asked only in that case; a numeric string such as "12" passes, while "abc"
    // or a table reaches expected, which does not return.
    lua_Number n = lua_tonumber(L, index);
    if (n == 0 && !lua_isnumber(L, index))
        expected(type_name, L, index);
    return n;
}

}  // namespace

// On the bits of the double, so that neither the rounding mode nor the x87
// precision setting can change the result.
int32_t round_to_int(double value)
{
    // Whole numbers, the common case: exact compares and an exact conversion.
    if (value >= -kTwo31 && value < kTwo31) {
        // -0.0 also ends here as 0, since 0.0 == -0.0.
        const int32_t whole = static_cast<int32_t>(value);
        if (static_cast<double>(whole) == value)
            return whole;
    }
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const bool negative = (bits >> 63) != 0;
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    if (exponent == 0x7FF)
        return INT32_MIN;  // infinity or NaN
    if (exponent == 0)
        return 0;  // zero or subnormal
    const uint64_t mantissa = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
    // For 2.5 the exponent is 1024, so shift is 51 and mantissa is 5·2^50: magnitude 2, rest 2^50
    // equals half, and even 2 stays 2; for 3.5 (7·2^50) magnitude 3 is odd and becomes 4.
    const int shift = 1075 - exponent;  // |value| = mantissa / 2^shift
    uint64_t magnitude;
    if (shift <= 0) {
        // At shift -10 the 53-bit mantissa shifted left still stays below 2^63; one step more
        // would lose its top bits.
        if (shift < -10)
            return INT32_MIN;  // 2^63 or more
        magnitude = mantissa << -shift;
    } else if (shift > 53) {
        // Shift 54 or more means a value below 2^-1; shift 53 itself covers [0.5, 1), where
        // exactly 0.5 ties to the even 0.
        magnitude = 0;  // below one half
    } else {
        magnitude = mantissa >> shift;
        const uint64_t rest = mantissa & ((uint64_t(1) << shift) - 1);
        const uint64_t half = uint64_t(1) << (shift - 1);
        if (rest > half || (rest == half && (magnitude & 1) != 0))
            ++magnitude;
    }
    // The negative side reaches one further: magnitude 2^31 gives INT32_MIN as a true result, not
    // as the error value.
    if (negative)
        return magnitude <= uint64_t(1) << 31 ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                                              : INT32_MIN;
    return magnitude <= uint64_t(INT32_MAX) ? static_cast<int32_t>(magnitude) : INT32_MIN;
}

int32_t truncate_to_long(double value)
{
    // Written as a negated range so that NaN, which fails every compare, takes the INT32_MIN
    // branch; -2147483648.9 is still inside and truncates to INT32_MIN.
    if (!(value > -kTwo31 - 1 && value < kTwo31))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

uint64_t truncate_to_u64(double value)
{
    // NaN fails both compares and gives all ones; values in (-1, 1) give 0 without casting a
    // negative double.
    if (!(value > -1 && value < kTwo64))
        return ~uint64_t(0);
    return value < 1 ? 0 : static_cast<uint64_t>(value);
}

uint32_t truncate_to_uint(double value)
{
    // Wraps rather than saturates: 4294967296.0 gives 0, 4294967297.0 gives 1, and -1.0 gives
    // 0xFFFFFFFF from the all-ones result.
    return static_cast<uint32_t>(truncate_to_u64(value) & 0xFFFFFFFFu);
}

float to_float(double value)
{
    // Needed first because fabs(NaN) <= FLT_MAX is false, and NaN < overflow is false too, so NaN
    // would end as infinity.
    if (std::isnan(value))
        return std::numeric_limits<float>::quiet_NaN();
    const double magnitude = std::fabs(value);
    if (magnitude <= FLT_MAX)
        return static_cast<float>(value);
    // Past FLT_MAX by less than half its step (2^104) the nearest float is
    // FLT_MAX; from the midpoint on, infinity (the tie goes to the even one).
    const double overflow = std::ldexp(33554431.0, 103);  // 2^128 - 2^103
    const float limit = magnitude < overflow ? FLT_MAX : std::numeric_limits<float>::infinity();
    return value < 0 ? -limit : limit;
}

int64_t parse_s64(const char* text)
{
    while (IsBlank(*text))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    const uint64_t limit = negative ? uint64_t(1) << 63 : uint64_t(INT64_MAX);
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const uint64_t digit = static_cast<uint64_t>(*text - '0');
        // Checked before multiplying so value never wraps; for "9223372036854775808" the last step
        // has value 922337203685477580 against (INT64_MAX - 8) / 10 = 922337203685477579 and
        // clamps to INT64_MAX, while with '-' the limit 2^63 lets it through as exactly 2^63.
        if (value > (limit - digit) / 10) {
            value = limit;
            break;
        }
        value = value * 10 + digit;
    }
    if (!negative)
        return static_cast<int64_t>(value);
    // 2^63 has no positive int64 form, so it is mapped to INT64_MIN instead of being negated.
    return value == uint64_t(1) << 63 ? INT64_MIN : -static_cast<int64_t>(value);
}

int32_t read_int(lua_State* L, int index)
{
    return round_to_int(CheckNumber(L, index, "int"));
}

int32_t read_long(lua_State* L, int index)
{
    return truncate_to_long(CheckNumber(L, index, "long"));
}

uint16_t read_ushort(lua_State* L, int index)
{
    // Outside the long range truncate_to_long gives INT32_MIN, whose low 16 bits are 0; -1.0 gives
    // 65535.
    return static_cast<uint16_t>(static_cast<uint32_t>(truncate_to_long(CheckNumber(L, index, "ushort"))));
}

uint32_t read_uint(lua_State* L, int index)
{
    return truncate_to_uint(CheckNumber(L, index, "uint"));
}

uint32_t read_ulong(lua_State* L, int index)
{
    return truncate_to_uint(CheckNumber(L, index, "ulong"));
}

float read_float(lua_State* L, int index)
{
    return to_float(CheckNumber(L, index, "float"));
}

bool read_bool(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TNIL:
        return false;
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) != 0;
    default:  // an absent argument (LUA_TNONE) too
        expected("boolean", L, index);
    }
}

const char* read_string(lua_State* L, int index, const char* type_name)
{
    const int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        expected(type_name, L, index);
    return lua_tostring(L, index);
}

arg<std::string_view>::arg(lua_State* L, int index)
{
    // Only the type check; a number is turned into a string in its stack slot here, so
    // lua_tolstring below reads that string with its full length.
    read_string(L, index);
    size_t size = 0;
    const char* text = lua_tolstring(L, index, &size);
    m_value = std::string_view(text, size);
}

uint64_t read_u64(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TNUMBER:
        // Unlike the checked readers, a numeric string takes the LUA_TSTRING branch, so "1.9" is
        // read as decimal digits up to the dot and gives 1.
        return truncate_to_u64(lua_tonumber(L, index));
    case LUA_TUSERDATA: {
        // no further than the userdata's size; a shorter one is zero-extended
        uint64_t value = 0;
        // lua_objlen is the byte size of a full userdata; a light userdata has its own type and
        // reaches the default.
        const size_t size = lua_objlen(L, index);
        std::memcpy(&value, lua_touserdata(L, index), size < sizeof(value) ? size : sizeof(value));
        return value;
    }
    case LUA_TSTRING:
        // A negative text wraps through the cast: "-1" gives 2^64 - 1.
        return static_cast<uint64_t>(parse_s64(lua_tostring(L, index)));
    default:
        expected("__u64", L, index);
    }
}

int32_t read_enum(lua_State* L, int index)
{
    lua_Number n = lua_tonumber(L, index);
    // Same zero test as CheckNumber, but it raises with its own message instead of through
    // expected, so no log line is written.
    if (n == 0 && !lua_isnumber(L, index)) {
        lua_pushfstring(L, "no enum at the argument %d.", index);
        lua_error(L);
    }
    return truncate_to_long(n);
}

void* read_made(lua_State* L, int index, const class_info* type)
{
    const user* record = to_user(L, index);
    // Accepted only for exactly this type (no base classes), a nonzero serial and a successful
    // live_take; any other case raises through object_error.
    if (!record || record->m_type != type || record->m_serial == 0 ||
        !live_take(record->m_p, type, record->m_serial))
        object_error(L);
    return record->m_p;
}

void push_bytes(lua_State* L, const void* data, size_t size)
{
    // Null data gives nil; non-null data of size 0 gives the empty string.
    if (data)
        lua_pushlstring(L, static_cast<const char*>(data), size);
    else
        lua_pushnil(L);
}

}  // namespace lua_tinker
