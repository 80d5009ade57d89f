// `string.format_ex`: `string.format` with argument-order specifications,
// "%{N}", "%{N:conv}" and "%{conv}".
#include "LuaDialect.h"

#include <lauxlib.h>
#include <lualib.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

const char kFlags[] = "-+ #0";
const size_t kMaxItem = 512;  // longest text of one conversion
const size_t kMaxForm = 32;   // "%", flags, width, precision, length, conversion

bool IsDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Reads flags, width and precision at conv into form ("%" first); returns
// the position of the conversion character.
const char* ScanConversion(lua_State* L, const char* conv, char* form)
{
    const char* p = conv;
    while (*p != '\0' && std::strchr(kFlags, *p) != nullptr)
        ++p;
    if (static_cast<size_t>(p - conv) >= sizeof(kFlags))
        luaL_error(L, "invalid format (repeated flags)");
    for (int i = 0; i < 2 && IsDigit(*p); ++i)
        ++p;
    if (*p == '.') {
        ++p;
        for (int i = 0; i < 2 && IsDigit(*p); ++i)
            ++p;
    }
    if (IsDigit(*p))
        luaL_error(L, "invalid format (width or precision too long)");
    size_t n = static_cast<size_t>(p - conv);
    form[0] = '%';
    std::memcpy(form + 1, conv, n);
    form[n + 1] = '\0';
    return p;
}

// The text of argument arg for "%s" and "%q". A number is written into
// digits instead of being turned into a string in its stack slot, so a value
// that a later conversion names again by its index is still that number.
const char* ArgumentText(lua_State* L, int arg, char* digits, size_t* len)
{
    if (lua_type(L, arg) != LUA_TNUMBER)
        return luaL_checklstring(L, arg, len);
    lua_number2str(digits, lua_tonumber(L, arg));
    *len = std::strlen(digits);
    return digits;
}

void AddQuoted(luaL_Buffer* b, const char* s, size_t len)
{
    luaL_addchar(b, '"');
    for (size_t i = 0; i < len; ++i) {
        char c = s[i];
        if (c == '"' || c == '\\' || c == '\n') {
            luaL_addchar(b, '\\');
            luaL_addchar(b, c);
        } else if (c == '\r') {
            luaL_addlstring(b, "\\r", 2);
        } else if (c == '\0') {
            luaL_addlstring(b, "\\000", 4);
        } else {
            luaL_addchar(b, c);
        }
    }
    luaL_addchar(b, '"');
}

// The argument error for a value past the last one. The buffer may keep
// pieces on the stack above the arguments, so those slots are not looked at.
void MissingValue(lua_State* L, int arg, char conversion)
{
    const char* type = conversion == 's' || conversion == 'q' ? "string" : "number";
    luaL_argerror(L, arg, lua_pushfstring(L, "%s expected, got no value", type));
}

// Formats argument arg (of the top values) by form (flags, width and
// precision) and conversion.
void AddConversion(lua_State* L, luaL_Buffer* b, char* form, char conversion, int arg, int top)
{
    char item[kMaxItem];
    size_t n = std::strlen(form);
    // an unknown conversion is reported as such, even without a value
    if (arg > top && conversion != '\0' && std::strchr("cdiouxXeEfgGqs", conversion) != nullptr)
        MissingValue(L, arg, conversion);
    switch (conversion) {
    case 'c':
        form[n] = conversion;
        form[n + 1] = '\0';
        std::snprintf(item, sizeof(item), form, static_cast<int>(luaL_checknumber(L, arg)));
        break;
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X': {
        // integer conversions take the library's integer length
        std::strcpy(form + n, LUA_INTFRMLEN);
        n = std::strlen(form);
        form[n] = conversion;
        form[n + 1] = '\0';
        lua_Number v = luaL_checknumber(L, arg);
        if (conversion == 'd' || conversion == 'i')
            std::snprintf(item, sizeof(item), form, static_cast<LUA_INTFRM_T>(v));
        else if (v >= 0)
            std::snprintf(item, sizeof(item), form, static_cast<unsigned LUA_INTFRM_T>(v));
        else  // negative values wrap as their signed form does
            std::snprintf(item, sizeof(item), form,
                          static_cast<unsigned LUA_INTFRM_T>(static_cast<LUA_INTFRM_T>(v)));
        break;
    }
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
        form[n] = conversion;
        form[n + 1] = '\0';
        std::snprintf(item, sizeof(item), form, static_cast<double>(luaL_checknumber(L, arg)));
        break;
    case 'q': {
        char digits[LUAI_MAXNUMBER2STR];
        size_t len = 0;
        const char* s = ArgumentText(L, arg, digits, &len);
        AddQuoted(b, s, len);
        return;
    }
    case 's': {
        char digits[LUAI_MAXNUMBER2STR];
        size_t len = 0;
        const char* s = ArgumentText(L, arg, digits, &len);
        if (std::strchr(form, '.') == nullptr && len >= 100) {
            // no precision and too long to format: keep the whole string
            lua_pushvalue(L, arg);
            luaL_addvalue(b);
            return;
        }
        form[n] = conversion;
        form[n + 1] = '\0';
        std::snprintf(item, sizeof(item), form, s);
        break;
    }
    default:
        luaL_error(L, "invalid option '%%%c' to 'format'", conversion);
        return;
    }
    luaL_addlstring(b, item, std::strlen(item));
}

// Stack index of the value numbered by the digits at p (0 = the first value).
int IndexedArgument(const char* p)
{
    int n = 0;
    for (; IsDigit(*p); ++p)
        n = n > (INT_MAX - 2 - 9) / 10 ? INT_MAX - 2 : n * 10 + (*p - '0');
    return n + 2;
}

// One "%{...}" at open (after the brace); returns the position after "}".
const char* AddBraced(lua_State* L, luaL_Buffer* b, const char* open, int* arg, int top)
{
    const char* close = std::strchr(open, '}');
    if (close == nullptr)
        luaL_error(L, "invalid format (bracket isn't closed)");
    const char* colon = static_cast<const char*>(std::memchr(open, ':', close - open));
    bool allDigits = close > open;
    for (const char* p = open; p < close; ++p)
        allDigits = allDigits && IsDigit(*p);
    char form[kMaxForm];
    if (allDigits) {
        std::strcpy(form, "%");
        AddConversion(L, b, form, 's', IndexedArgument(open), top);
    } else if (colon != nullptr || close == open) {
        if (!IsDigit(*open))
            luaL_error(L, "invalid format (invalid character in arguments-order format)");
        const char* conversion = ScanConversion(L, colon + 1, form);
        AddConversion(L, b, form, *conversion, IndexedArgument(open), top);
    } else {
        const char* conversion = ScanConversion(L, open, form);
        AddConversion(L, b, form, *conversion, ++*arg, top);
    }
    return close + 1;
}

int FormatEx(lua_State* L)
{
    size_t len = 0;
    const char* format = luaL_checklstring(L, 1, &len);
    const char* end = format + len;
    int top = lua_gettop(L);
    int arg = 1;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    while (format < end) {
        if (*format != '%') {
            luaL_addchar(&b, *format++);
        } else if (*++format == '%') {
            luaL_addchar(&b, *format++);
        } else if (*format == '{') {
            format = AddBraced(L, &b, format + 1, &arg, top);
        } else {
            char form[kMaxForm];
            const char* conversion = ScanConversion(L, format, form);
            AddConversion(L, &b, form, *conversion, ++arg, top);
            format = conversion + 1;
        }
    }
    luaL_pushresult(&b);
    return 1;
}

} // namespace

int luaopen_string_ex(lua_State* L)
{
    luaopen_string(L);
    lua_pushcfunction(L, FormatEx);
    lua_setfield(L, -2, "format_ex");
    return 1;
}
