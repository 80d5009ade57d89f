// Metamethods of the 64-bit integer values "__s64" and "__u64".
#include "LuaInt64.h"

#include <lauxlib.h>

#include <cctype>
#include <cmath>
#include <cstring>

namespace {

// Both bounds are powers of two and exact in a double, so the range checks below compare without
// rounding.
const double kTwo63 = 9223372036854775808.0;
const double kTwo64 = 18446744073709551616.0;

// Bits of the leading decimal integer of text; digits past the 64-bit range
// wrap modulo 2^64, so the unsigned maximum reads back as all bits set.
uint64_t ParseDecimal(const char* text)
{
    // Leading blanks and one sign are skipped and digits stop at the first non-digit, so "" or "x"
    // give 0; "-5" gives 0 - 5, the bits of signed -5.
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10 + static_cast<uint64_t>(*text - '0');
    return negative ? 0 - value : value;
}

uint64_t UserdataBits(lua_State* L, int index)
{
    // a userdata shorter than 8 bytes gives what it has, zero-extended
    uint64_t value = 0;
    // For a full userdata lua_objlen is its block size, and at most 8 bytes are copied.
    size_t size = lua_objlen(L, index);
    std::memcpy(&value, lua_touserdata(L, index), size < sizeof(value) ? size : sizeof(value));
    return value;
}

uint64_t NumberToSigned(double n)
{
    // A NaN or magnitude of 2^63 or more gives only bit 63, the smallest signed value; otherwise
    // the cast truncates toward zero, so -2.7 gives -2.
    if (std::isnan(n) || std::fabs(n) >= kTwo63)
        return uint64_t(1) << 63;
    return static_cast<uint64_t>(static_cast<int64_t>(n));
}

uint64_t NumberToUnsigned(double n)
{
    // 3.9 gives 3, -0.5 gives 0, and -1 or below saturates to all bits set.
    if (n >= 0 && n < kTwo64)
        return static_cast<uint64_t>(n);
    if (n > -1 && n < 0)
        return 0;
    return ~uint64_t(0);  // -1 or less, 2^64 or more, not a number
}

// Reading, pushing and text of one of the two types.
struct Signed {
    using Value = int64_t;
    static constexpr bool kSigned = true;
    static constexpr const char* kName = "__s64";
    static constexpr const char* kCallError =
        "__s64: argument must be a number, __s64, __u64, or string";
    static constexpr const char* kDivError = "Divide by 0 (int64_t)";
    static constexpr const char* kModError = "Modulo by 0 (int64_t)";
    static uint64_t FromNumber(double n) { return NumberToSigned(n); }
};

struct Unsigned {
    using Value = uint64_t;
    static constexpr bool kSigned = false;
    static constexpr const char* kName = "__u64";
    static constexpr const char* kCallError =
        "__u64: argument must be a number, __u64, __u64, or string";
    static constexpr const char* kDivError = "Divide by 0 (uint64_t)";
    static constexpr const char* kModError = "Modulo by 0 (uint64_t)";
    static uint64_t FromNumber(double n) { return NumberToUnsigned(n); }
};

template <class T>
uint64_t Read(lua_State* L, int index)
{
    // Nil, booleans, tables, functions and light userdata all read as 0.
    switch (lua_type(L, index)) {
    case LUA_TNUMBER:
        return T::FromNumber(lua_tonumber(L, index));
    case LUA_TUSERDATA:
        return UserdataBits(L, index);
    case LUA_TSTRING:
        return ParseDecimal(lua_tostring(L, index));
    default:
        return 0;
    }
}

template <class T>
void Push(lua_State* L, uint64_t bits)
{
    // Each push makes a new 8-byte full userdata; its metatable is looked up in the registry by
    // name, so the type's Register must have run first.
    void* data = lua_newuserdata(L, sizeof(bits));
    std::memcpy(data, &bits, sizeof(bits));
    luaL_getmetatable(L, T::kName);
    lua_setmetatable(L, -2);
}

template <class T>
typename T::Value Get(lua_State* L, int index)
{
    // The raw bits are reinterpreted as this type's value, so comparisons and division are signed
    // for __s64 and unsigned for __u64.
    return static_cast<typename T::Value>(Read<T>(L, index));
}

// Reads every argument: calling a value passes the value first, so it gives a
// copy. Only the type's metatable itself is skipped, for a script that calls
// the metatable as a maker (its own metatable, or `__call` with it as self).
template <class T>
int Call(lua_State* L)
{
    int first = 1;
    if (lua_istable(L, 1)) {
        luaL_getmetatable(L, T::kName);
        if (lua_rawequal(L, 1, -1))
            first = 2;
        lua_pop(L, 1);
    }
    // With no value argument, nargs is 0 and the result is 0.
    const int nargs = lua_gettop(L) - first + 1;
    uint64_t bits = 0;
    if (nargs >= 1) {
        int type = lua_type(L, first);
        if (type == LUA_TNUMBER) {
            bits = T::FromNumber(lua_tonumber(L, first));
            // Only exactly two numbers combine: the first's low 32 bits and the second as the high
            // word, so (1, 2) gives 1 | 2 << 32 = 8589934593; with three numbers the second is
            // ignored.
            if (nargs == 2 && lua_type(L, first + 1) == LUA_TNUMBER) {
                uint64_t high = T::FromNumber(lua_tonumber(L, first + 1));
                bits = (bits & 0xFFFFFFFFu) | (high << 32);
            }
        } else if (type == LUA_TSTRING || type == LUA_TUSERDATA) {
            bits = Read<T>(L, first);
        } else {
            return luaL_argerror(L, 1, T::kCallError);
        }
    }
    Push<T>(L, bits);
    return 1;
}

template <class T>
int ToString(lua_State* L)
{
    uint64_t magnitude = Read<T>(L, 1);
    // Negation runs on the unsigned bits, so the smallest signed value keeps magnitude 2^63 and
    // prints as -9223372036854775808.
    bool negative = T::kSigned && static_cast<int64_t>(magnitude) < 0;
    if (negative)
        magnitude = 0 - magnitude;
    // Digits are written backwards from the end; 24 bytes hold up to 20 digits, a sign and the
    // terminator.
    char text[24];
    char* p = text + sizeof(text);
    *--p = '\0';
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        *--p = '-';
    lua_pushstring(L, p);
    return 1;
}

template <class T>
int ToNumber(lua_State* L)
{
    // The conversion goes through a double, so magnitudes above 2^53 may round.
    lua_pushnumber(L, static_cast<lua_Number>(Get<T>(L, 1)));
    return 1;
}

template <class T>
int Unm(lua_State* L)
{
    uint64_t bits = Read<T>(L, 1);
    // For __u64, negation returns the value unchanged.
    Push<T>(L, T::kSigned ? 0 - bits : bits);
    return 1;
}

template <class T>
int Add(lua_State* L)
{
    // Both operands are read by this type's rules, so either may be a number or a string; the sum
    // wraps modulo 2^64.
    Push<T>(L, Read<T>(L, 1) + Read<T>(L, 2));
    return 1;
}

template <class T>
int Sub(lua_State* L)
{
    Push<T>(L, Read<T>(L, 1) - Read<T>(L, 2));
    return 1;
}

template <class T>
int Mul(lua_State* L)
{
    Push<T>(L, Read<T>(L, 1) * Read<T>(L, 2));
    return 1;
}

// Quotient and remainder truncated toward zero; the smallest signed value
// divided by -1 wraps to itself with remainder 0.
template <class T>
int Div(lua_State* L)
{
    typename T::Value a = Get<T>(L, 1);
    typename T::Value b = Get<T>(L, 2);
    if (b == 0)
        return luaL_error(L, T::kDivError);
    // Dividing by -1 negates through unsigned arithmetic, so the smallest signed value divided by
    // -1 gives itself rather than overflowing a signed division.
    if (T::kSigned && b == static_cast<typename T::Value>(-1))
        Push<T>(L, 0 - static_cast<uint64_t>(a));
    else
        Push<T>(L, static_cast<uint64_t>(a / b));
    return 1;
}

template <class T>
int Mod(lua_State* L)
{
    typename T::Value a = Get<T>(L, 1);
    typename T::Value b = Get<T>(L, 2);
    if (b == 0)
        return luaL_error(L, T::kModError);
    // Any value modulo -1 is 0, so the signed remainder is never computed for that divisor.
    if (T::kSigned && b == static_cast<typename T::Value>(-1))
        Push<T>(L, 0);
    else
        Push<T>(L, static_cast<uint64_t>(a % b));
    return 1;
}

uint64_t PowerBySquaring(uint64_t base, uint64_t exponent)
{
    // 3^5 runs exponent 101b: result 3 and base 9, then base 81, then result 3 * 81 = 243;
    // products wrap modulo 2^64.
    uint64_t result = 1;
    while (exponent != 0) {
        if (exponent & 1)
            result *= base;
        base *= base;
        exponent >>= 1;
    }
    return result;
}

template <class T>
int Pow(lua_State* L)
{
    uint64_t b = Read<T>(L, 1);
    uint64_t e = Read<T>(L, 2);
    bool negative = T::kSigned && static_cast<int64_t>(e) < 0;
    uint64_t result;
    // For base 2, an exponent of 64 or more gives 0, the same as the wrapped product, and a
    // negative exponent also gives 0; any other base with a negative exponent gives 1, and __u64
    // exponents are never negative.
    if (b == 2)
        result = !negative && e <= 63 ? uint64_t(1) << e : 0;
    else if (e == 0 || negative)
        result = 1;
    else
        result = PowerBySquaring(b, e);
    Push<T>(L, result);
    return 1;
}

template <class T>
int Concat(lua_State* L)
{
    for (int i = 1; i <= 2; ++i) {
        // An operand with a __tostring metamethod is replaced by its text; plain strings and
        // numbers stay for lua_concat to join.
        if (luaL_callmeta(L, i, "__tostring"))
            lua_replace(L, i);
    }
    // Extra values are dropped, so the concatenation joins exactly two.
    lua_settop(L, 2);
    lua_concat(L, 2);
    return 1;
}

template <class T>
int Eq(lua_State* L)
{
    lua_pushboolean(L, Get<T>(L, 1) == Get<T>(L, 2));
    return 1;
}

template <class T>
int Lt(lua_State* L)
{
    lua_pushboolean(L, Get<T>(L, 1) < Get<T>(L, 2));
    return 1;
}

template <class T>
int Le(lua_State* L)
{
    lua_pushboolean(L, Get<T>(L, 1) <= Get<T>(L, 2));
    return 1;
}

template <class T>
void Register(lua_State* L)
{
    lua_newtable(L);
    lua_pushstring(L, T::kName);
    // The type name is stored as __name inside the metatable.
    lua_setfield(L, -2, "__name");
    static const luaL_Reg kMethods[] = {
        {"__call", Call<T>},     {"__tostring", ToString<T>}, {"__tonumber", ToNumber<T>},
        {"__unm", Unm<T>},       {"__add", Add<T>},           {"__sub", Sub<T>},
        {"__mul", Mul<T>},       {"__div", Div<T>},           {"__mod", Mod<T>},
        {"__pow", Pow<T>},       {"__concat", Concat<T>},     {"__eq", Eq<T>},
        {"__lt", Lt<T>},         {"__le", Le<T>},
    };
    for (const luaL_Reg& method : kMethods) {
        lua_pushcfunction(L, method.func);
        lua_setfield(L, -2, method.name);
    }
    // Push looks the metatable up by this registry key.
    lua_setfield(L, LUA_REGISTRYINDEX, T::kName);
}

} // namespace

namespace lua_tinker {

void register_s64(lua_State* L)
{
    Register<Signed>(L);
}

void register_u64(lua_State* L)
{
    Register<Unsigned>(L);
}

int64_t to_s64(lua_State* L, int index)
{
    return static_cast<int64_t>(Read<Signed>(L, index));
}

uint64_t to_u64(lua_State* L, int index)
{
    return Read<Unsigned>(L, index);
}

void push_s64(lua_State* L, int64_t value)
{
    Push<Signed>(L, static_cast<uint64_t>(value));
}

void push_u64(lua_State* L, uint64_t value)
{
    Push<Unsigned>(L, value);
}

} // namespace lua_tinker
