// The `utf8` library: UTF-8 decoding and encoding over Lua strings, with
// positions and code points read as ints.
#include "LuaDialect.h"

#include <lauxlib.h>

#include <climits>

namespace {

// The largest code point accepted: Decode rejects anything above it, and Char checks its arguments
// against it.
const unsigned kMaxCode = 0x10FFFF;

bool IsContinuation(const char* s)
{
    return (static_cast<unsigned char>(*s) & 0xC0) == 0x80;
}

// Decodes the character at s (end bounds the string); returns the byte after
// it, or null for an invalid or overlong sequence.
const char* Decode(const char* s, const char* end, unsigned* code)
{
    // Indexed by sequence length: a decoded value below its length's entry is overlong and
    // rejected. For example, the two bytes 0xC0 0x80 give 0, which is below 0x80.
    static const unsigned kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    unsigned c = static_cast<unsigned char>(*s);
    int len;
    if (c < 0x80)
        len = 1;
    else if (c >= 0xC0 && c < 0xE0)
        len = 2;
    else if (c >= 0xE0 && c < 0xF0)
        len = 3;
    else if (c >= 0xF0 && c < 0xF8)
        len = 4;
    else
        return nullptr;
    // A sequence cut off by the end of the string counts as invalid.
    if (end - s < len)
        return nullptr;
    // This keeps the lead byte's payload bits: 0x3F >> 1 = 0x1F keeps five bits for length 2, 0x0F
    // keeps four for length 3, and 0x07 keeps three for length 4.
    unsigned value = len == 1 ? c : c & (0x3F >> (len - 1));
    for (int i = 1; i < len; ++i) {
        if (!IsContinuation(s + i))
            return nullptr;
        value = (value << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    }
    if (value > kMaxCode || value < kSmallest[len])
        return nullptr;
    *code = value;
    return s + len;
}

// A relative position: negatives count from the end, below the start gives 0.
int Position(int pos, size_t len)
{
    if (pos >= 0)
        return pos;
    // The position is worked out in long long so that negating INT_MIN does not overflow. For len
    // 5, pos -1 gives 5, while pos -6 gives 0, which the callers' range checks then reject.
    if (static_cast<size_t>(-static_cast<long long>(pos)) > len)
        return 0;
    return static_cast<int>(len) + pos + 1;
}

int Len(lua_State* L)
{
    size_t len = 0;
    const char* s = luaL_checklstring(L, 1, &len);
    // These are held as long long so that i - 1 and the comparisons with len cannot overflow int.
    long long i = Position(luaL_optint(L, 2, 1), len);
    long long j = Position(luaL_optint(L, 3, -1), len);
    luaL_argcheck(L, i >= 1 && i - 1 <= static_cast<long long>(len), 2,
                  "initial position out of string");
    luaL_argcheck(L, j <= static_cast<long long>(len), 3, "final position out of string");
    int count = 0;
    // A character that starts at or before j is counted whole, even when its bytes run past j. On
    // bad input the result is nil plus the 1-based position of the first invalid byte.
    for (long long pos = i - 1; pos < j;) {
        unsigned code = 0;
        const char* next = Decode(s + pos, s + len, &code);
        if (next == nullptr) {
            lua_pushnil(L);
            lua_pushinteger(L, static_cast<lua_Integer>(pos + 1));
            return 2;
        }
        pos = next - s;
        ++count;
    }
    lua_pushinteger(L, count);
    return 1;
}

int Codepoint(lua_State* L)
{
    size_t len = 0;
    const char* s = luaL_checklstring(L, 1, &len);
    int i = Position(luaL_optint(L, 2, 1), len);
    // j defaults to i, so a call with one position returns a single code point.
    int j = Position(luaL_optint(L, 3, i), len);
    luaL_argcheck(L, i >= 1, 2, "out of range");
    luaL_argcheck(L, static_cast<size_t>(j) <= len, 3, "out of range");
    if (i > j)
        return 0;
    if (static_cast<long long>(j) - i >= INT_MAX)
        return luaL_error(L, "string slice too long");
    int n = j - i + 1;
    // One stack slot is reserved per byte of the slice, which bounds the count because every
    // character is at least one byte.
    luaL_checkstack(L, n, "string slice too long");
    n = 0;
    // Decode is bounded by the string's end rather than by j, so the last character may extend
    // past j.
    for (const char* p = s + i - 1; p < s + j;) {
        unsigned code = 0;
        p = Decode(p, s + len, &code);
        if (p == nullptr)
            return luaL_error(L, "invalid UTF-8 code");
        lua_pushinteger(L, static_cast<lua_Integer>(code));
        ++n;
    }
    return n;
}

void AddEncoded(luaL_Buffer* b, unsigned code)
{
    if (code < 0x80) {
        luaL_addchar(b, static_cast<char>(code));
    } else if (code < 0x800) {
        // Two-byte form: for example, 0xE9 becomes 0xC3 (0xC0 | 3) and then 0xA9 (0x80 | 0x29).
        luaL_addchar(b, static_cast<char>(0xC0 | (code >> 6)));
        luaL_addchar(b, static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        luaL_addchar(b, static_cast<char>(0xE0 | (code >> 12)));
        luaL_addchar(b, static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        luaL_addchar(b, static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        luaL_addchar(b, static_cast<char>(0xF0 | (code >> 18)));
        luaL_addchar(b, static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        luaL_addchar(b, static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        luaL_addchar(b, static_cast<char>(0x80 | (code & 0x3F)));
    }
}

int Char(lua_State* L)
{
    int n = lua_gettop(L);
    // Every argument is range-checked before the buffer is started, so an error is raised with
    // nothing added to it.
    for (int arg = 1; arg <= n; ++arg) {
        int code = luaL_checkint(L, arg);
        luaL_argcheck(L, code >= 0 && static_cast<unsigned>(code) <= kMaxCode, arg,
                      "value out of range");
    }
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int arg = 1; arg <= n; ++arg)
        AddEncoded(&b, static_cast<unsigned>(luaL_checkint(L, arg)));
    luaL_pushresult(&b);
    return 1;
}

int Offset(lua_State* L)
{
    size_t len = 0;
    const char* s = luaL_checklstring(L, 1, &len);
    int n = luaL_checkint(L, 2);
    // Without a start position, forward counts begin at 1 and backward counts begin one past the
    // end (len + 1).
    long long pos = Position(luaL_optint(L, 3, n >= 0 ? 1 : static_cast<int>(len) + 1), len);
    luaL_argcheck(L, pos >= 1 && pos - 1 <= static_cast<long long>(len), 3,
                  "position out of range");
    --pos;  // 0-based from here on
    // With n == 0, the result is the start of the character that contains pos.
    if (n == 0) {
        while (pos > 0 && IsContinuation(s + pos))
            --pos;
    } else {
        if (IsContinuation(s + pos))
            return luaL_error(L, "initial position is a continuation byte");
        // Each negative step moves back to the previous non-continuation byte and stops at the
        // string's start. Any n left over means the string ran out.
        for (; n < 0 && pos > 0; ++n) {
            do
                --pos;
            while (pos > 0 && IsContinuation(s + pos));
        }
        // the first character is the one at pos itself
        for (n = n > 0 ? n - 1 : n; n > 0 && pos < static_cast<long long>(len); --n) {
            do
                ++pos;
            while (pos < static_cast<long long>(len) && IsContinuation(s + pos));
        }
    }
    // If n is not zero, the string ran out before n steps, and the result is nil.
    if (n != 0) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushinteger(L, static_cast<lua_Integer>(pos + 1));
    return 1;
}

int CodesStep(lua_State* L)
{
    size_t len = 0;
    const char* s = luaL_checklstring(L, 1, &len);
    // The control value is the 1-based position of the previous character, or 0 on the first call.
    // For example, after a two-byte character at 1, pos 0 steps to 2, and the call returns
    // position 3.
    long long pos = static_cast<long long>(lua_tointeger(L, 2)) - 1;
    if (pos < 0) {
        pos = 0;
    } else if (pos < static_cast<long long>(len)) {
        // step over the current character and its continuation bytes
        ++pos;
        while (pos < static_cast<long long>(len) && IsContinuation(s + pos))
            ++pos;
    }
    if (pos >= static_cast<long long>(len))
        return 0;
    unsigned code = 0;
    const char* next = Decode(s + pos, s + len, &code);
    // A continuation byte left right after a valid character also makes the string invalid.
    if (next == nullptr || (next < s + len && IsContinuation(next)))
        return luaL_error(L, "invalid UTF-8 code");
    lua_pushinteger(L, static_cast<lua_Integer>(pos + 1));
    lua_pushinteger(L, static_cast<lua_Integer>(code));
    return 2;
}

int Codes(lua_State* L)
{
    luaL_checkstring(L, 1);
    // These are the generic-for triple: the step function, the string, and the starting control
    // value 0.
    lua_pushcfunction(L, CodesStep);
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 0);
    return 3;
}

} // namespace

int luaopen_utf8(lua_State* L)
{
    static const luaL_Reg kFunctions[] = {
        {"offset", Offset},
        {"codepoint", Codepoint},
        {"char", Char},
        {"len", Len},
        {"codes", Codes},
        {nullptr, nullptr},
    };
    // luaL_register makes or reuses the global table utf8 and leaves it on the stack for the
    // setfield below.
    luaL_register(L, "utf8", kFunctions);
    static const char kCharPattern[] = "[\0-\x7F\xC2-\xF4][\x80-\xBF]*";
    // The length is passed explicitly because the pattern holds a zero byte, which would end it as
    // a C string; sizeof counts the terminator, hence the minus one.
    lua_pushlstring(L, kCharPattern, sizeof(kCharPattern) - 1);
    lua_setfield(L, -2, "charpattern");
    return 1;
}
