// Argument and result conversions between Lua values and native types: the
// explicit number conversions, one reader per parameter type (`read_arg`, and
// `arg<P>` for the invokers, which also holds a value a native needs for the
// whole call), and one pusher per result type (`push`).
//
// Readers refuse a value of the wrong kind with a Lua error and never return:
// the checked readers through `expected` (one log line, then the argument error
// with the type name below), the object readers with "no class at first
// argument. (forgot ':' expression ?)", the enumeration reader with "no enum at
// the argument %d.".
//
//   parameter              name in the error  accepts
//   int                    "int"              number or numeric string; nearest, halves to even
//   long                   "long"             the same; toward zero
//   unsigned short         "ushort"           the same; toward zero as long, low 16 bits
//   unsigned int, ulong    "uint", "ulong"    the same; toward zero through 64 bits, low 32 bits
//   float                  "float"            the same; nearest float
//   bool                   "boolean"          nil (false) or a boolean; an absent argument is refused
//   const char*            "const_string"     string, or number turned into a string in its slot
//   char*                  "string"           as const char*, given as a copy private to the call
//   std::string_view       "const_string"     as const char*, zero bytes included
//   or_nil<const char*>    "const_string"     as const char*, or nil or no argument: null
//   or_nil<char*>          "string"           as char*, or nil or no argument: null
//   unsigned long long     "__u64"            number, a full userdata's first 8 bytes, decimal text
//   enumerations           (own error)        number or numeric string; toward zero
//   T*                     (object error)     a record of T, of a class based on T, any for void*
//   structures by value    (object error)     a record of exactly that type, copied
//   made<T>                (object error)     see LuaLiveSet.h
#pragma once

#include "script/LuaError.h"
#include "script/LuaInt64.h"
#include "script/LuaLiveSet.h"
#include "script/LuaUser.h"

#include <lua.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace lua_tinker {

// Number conversions, each defined for every double (NaN and infinities too).
int32_t round_to_int(double value);      // nearest, halves to even; out of range or NaN: INT32_MIN
int32_t truncate_to_long(double value);  // toward zero; out of range or NaN: INT32_MIN
uint32_t truncate_to_uint(double value); // low 32 bits of truncate_to_u64
uint64_t truncate_to_u64(double value);  // (-1, 0): 0; -1 or less, 2^64 or more, NaN: all ones
float to_float(double value);            // nearest float; beyond the float range: infinity
// Leading blanks, one sign, decimal digits up to the first other character; no
// digits give 0; past the signed 64-bit range the signed limit of that sign.
int64_t parse_s64(const char* text);

// Checked readers at a stack index.
int32_t read_int(lua_State* L, int index);
int32_t read_long(lua_State* L, int index);
uint16_t read_ushort(lua_State* L, int index);
uint32_t read_uint(lua_State* L, int index);
uint32_t read_ulong(lua_State* L, int index);
float read_float(lua_State* L, int index);
bool read_bool(lua_State* L, int index);
const char* read_string(lua_State* L, int index, const char* type_name = "const_string");
uint64_t read_u64(lua_State* L, int index);
int32_t read_enum(lua_State* L, int index);
// The record of a script-made object of exactly `type`, taken out of the live set.
void* read_made(lua_State* L, int index, const class_info* type);

// A chunk of bytes of exactly this length, zero bytes included; null data is nil.
void push_bytes(lua_State* L, const void* data, size_t size);

// ---- readers by parameter type -------------------------------------------------

template <class T>
struct is_made : std::false_type {
};
template <class T>
struct is_made<made<T>> : std::true_type {
};
template <class T>
constexpr bool is_structure_v = (std::is_class_v<T> || std::is_union_v<T>) && !is_made<T>::value;

// arg<P>(L, index).get() is the native argument of parameter type P. The holder
// lives until the call returns, so a char* copy stays valid for the call and is
// freed when it ends or when a later reader raises (Lua errors unwind C++ frames).
template <class P, class = void>
struct arg {
    static_assert(sizeof(P) == 0, "no script reader for this parameter type");
};

#define LUA_TINKER_ARG(Type, Reader)                                                 \
    template <>                                                                      \
    struct arg<Type> {                                                               \
        arg(lua_State* L, int index) : m_value(Reader(L, index)) {}                  \
        Type get() const { return m_value; }                                         \
        Type m_value;                                                                \
    }

LUA_TINKER_ARG(int, read_int);
LUA_TINKER_ARG(long, read_long);
LUA_TINKER_ARG(unsigned short, read_ushort);
LUA_TINKER_ARG(unsigned int, read_uint);
LUA_TINKER_ARG(unsigned long, read_ulong);
LUA_TINKER_ARG(float, read_float);
LUA_TINKER_ARG(bool, read_bool);
LUA_TINKER_ARG(const char*, read_string);
LUA_TINKER_ARG(unsigned long long, read_u64);
#undef LUA_TINKER_ARG

// Lua strings are interned and shared: a native that writes into its char*
// works on a copy, never on the script's string.
template <>
struct arg<char*> {
    arg(lua_State* L, int index) : m_copy(read_string(L, index, "string")) {}
    char* get() { return &m_copy[0]; }
    std::string m_copy;
};

// The whole script string, zero bytes included; it stays on the stack for the call.
template <>
struct arg<std::string_view> {
    arg(lua_State* L, int index);
    std::string_view get() const { return m_value; }
    std::string_view m_value;
};

// A text parameter whose entry takes nil (or no argument) as null.
template <class Text>
struct or_nil {
    Text text;
};

template <>
struct arg<or_nil<const char*>> {
    arg(lua_State* L, int index)
        : m_value{lua_isnoneornil(L, index) ? nullptr : read_string(L, index)}
    {
    }
    or_nil<const char*> get() const { return m_value; }
    or_nil<const char*> m_value;
};

template <>
struct arg<or_nil<char*>> {
    arg(lua_State* L, int index) : m_null(lua_isnoneornil(L, index))
    {
        if (!m_null)
            m_copy = read_string(L, index, "string");
    }
    or_nil<char*> get() { return {m_null ? nullptr : &m_copy[0]}; }
    bool m_null;
    std::string m_copy;
};

template <class E>
struct arg<E, std::enable_if_t<std::is_enum_v<E>>> {
    arg(lua_State* L, int index)
        : m_value(static_cast<E>(static_cast<std::underlying_type_t<E>>(read_enum(L, index))))
    {
    }
    E get() const { return m_value; }
    E m_value;
};

// Engine objects and handles. char pointers are texts, above.
template <class T>
struct arg<T*, std::enable_if_t<!std::is_same_v<std::remove_cv_t<T>, char>>> {
    arg(lua_State* L, int index) : m_value(read_object<T>(L, index)) {}
    T* get() const { return m_value; }
    T* m_value;
};

template <class T>
struct arg<made<T>> {
    arg(lua_State* L, int index) : m_value{static_cast<T*>(read_made(L, index, class_of<T>()))} {}
    made<T> get() const { return m_value; }
    made<T> m_value;
};

// Structures by value or by const reference: a copy of the record's object.
template <class P>
struct arg<P, std::enable_if_t<is_structure_v<std::decay_t<P>> &&
                               (!std::is_reference_v<P> ||
                                std::is_const_v<std::remove_reference_t<P>>)>> {
    using value_type = std::decay_t<P>;
    arg(lua_State* L, int index) : m_value(read_value<value_type>(L, index)) {}
    const value_type& get() const { return m_value; }
    value_type m_value;
};

template <class P>
P read_arg(lua_State* L, int index)
{
    static_assert(!std::is_same_v<P, char*>, "a char* needs a holder: use arg<char*>");
    return arg<P>(L, index).get();
}

// ---- pushers by result type ----------------------------------------------------

template <class R, class = void>
struct pusher {
    static_assert(sizeof(R) == 0, "no script pusher for this result type");
};

template <class R>
struct pusher<R, std::enable_if_t<std::is_arithmetic_v<R> && !std::is_same_v<R, bool> &&
                                  !std::is_same_v<R, long long> &&
                                  !std::is_same_v<R, unsigned long long>>> {
    static void push(lua_State* L, R value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
};

template <>
struct pusher<bool> {
    static void push(lua_State* L, bool value) { lua_pushboolean(L, value ? 1 : 0); }
};

template <>
struct pusher<long long> {
    static void push(lua_State* L, long long value) { push_s64(L, value); }
};

template <>
struct pusher<unsigned long long> {
    static void push(lua_State* L, unsigned long long value) { push_u64(L, value); }
};

template <class E>
struct pusher<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void push(lua_State* L, E value)
    {
        lua_pushnumber(L, static_cast<lua_Number>(static_cast<std::underlying_type_t<E>>(value)));
    }
};

// Texts are copied at once, so the native may reuse its buffer; null is nil.
template <class C>
struct pusher<C*, std::enable_if_t<std::is_same_v<std::remove_cv_t<C>, char>>> {
    static void push(lua_State* L, const char* text)
    {
        if (text)
            lua_pushstring(L, text);
        else
            lua_pushnil(L);
    }
};

template <class T>
struct pusher<T*, std::enable_if_t<!std::is_same_v<std::remove_cv_t<T>, char>>> {
    static void push(lua_State* L, T* object) { push_ptr(L, object); }
};

template <class T>
struct pusher<made<T>> {
    static void push(lua_State* L, made<T> result)
    {
        if (!result.object) {
            lua_pushnil(L);
            return;
        }
        class_info* type = class_of<T>();
        uint32_t serial = live_enter(const_cast<bare_t<T>*>(result.object), type);
        new (lua_newuserdata(L, sizeof(ptr2user<T>))) ptr2user<T>(result.object, serial);
        set_class_metatable(L, type);
    }
};

// Texts held by value: copied; an absent one is nil.
template <>
struct pusher<std::string> {
    static void push(lua_State* L, const std::string& text) { lua_pushlstring(L, text.data(), text.size()); }
};

template <>
struct pusher<std::optional<std::string>> {
    static void push(lua_State* L, const std::optional<std::string>& text)
    {
        if (text)
            pusher<std::string>::push(L, *text);
        else
            lua_pushnil(L);
    }
};

// Structures returned by value or reference: a copy owned by the userdata.
template <class T>
struct pusher<T, std::enable_if_t<is_structure_v<T>>> {
    static void push(lua_State* L, const T& value) { push_value(L, value); }
};

template <class T>
void push(lua_State* L, const T& value)
{
    pusher<std::decay_t<T>>::push(L, value);
}

}  // namespace lua_tinker
