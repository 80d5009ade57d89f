// Script accessors that only read or write one field of an engine object: one getter and one
// setter body per (field, script type), bound as methods of the field's class or of a class
// derived from it.
//
//   lua_tinker::bind_get<uint32_t, &KS_UI_Unit_Button::m_Base>(L, "Get_Base");
//   lua_tinker::bind_set<uint32_t, &KS_UI_Unit_Button::m_Base>(L, "Set_Base");
//
// The getter converts the field to the script type R; the setter reads its argument as the
// script type P and stores it converted to the field's type: no check, no clamping.
#pragma once

#include "script/LuaMethodAdapter.h"

#include <cstdint>
#include <type_traits>

namespace lua_tinker {

// A parameter that the script signature names `enum`: a number read by the enumeration reader
// (toward zero), handed on as its integer.
enum class enum_value : int32_t {};

inline int32_t to_int(enum_value value)
{
    return static_cast<int32_t>(value);
}

namespace detail {

template <auto Member>
struct field_traits;

template <class C, class V, V C::*Member>
struct field_traits<Member> {
    using class_type = C;
    using value_type = V;
};

template <class R, auto Member>
R get_field(typename field_traits<Member>::class_type* object)
{
    return static_cast<R>(object->*Member);
}

template <class P, auto Member>
void set_field(typename field_traits<Member>::class_type* object, P value)
{
    object->*Member = static_cast<typename field_traits<Member>::value_type>(value);
}

}  // namespace detail

// T: the class whose table gets the method (defaults to the field's class).
template <class R, auto Member, class T = typename detail::field_traits<Member>::class_type>
void bind_get(lua_State* L, const char* name)
{
    using C = typename detail::field_traits<Member>::class_type;
    static_assert(std::is_base_of_v<C, T>, "bind_get: the field must belong to T");
    detail::set_class_function(L, class_of<T>(), name, invoke<R(C*)>::call,
                               reinterpret_cast<void*>(&detail::get_field<R, Member>));
}

template <class P, auto Member, class T = typename detail::field_traits<Member>::class_type>
void bind_set(lua_State* L, const char* name)
{
    using C = typename detail::field_traits<Member>::class_type;
    static_assert(std::is_base_of_v<C, T>, "bind_set: the field must belong to T");
    detail::set_class_function(L, class_of<T>(), name, invoke<void(C*, P)>::call,
                               reinterpret_cast<void*>(&detail::set_field<P, Member>));
}

}  // namespace lua_tinker
