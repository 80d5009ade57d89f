// Invokers: the native functions of method and global closures. One invoker per
// signature (result and parameter types) serves every class: a method closure's
// upvalue holds the class, a small per-method call thunk and the member-function
// pointer, a global closure's upvalue the function's address.
//
// A call converts the object first (index 1, read_self by the method's class),
// then the arguments left to right, each at its own stack position (a method's
// parameter k at k + 1, a global's at k). A reader that refuses raises and the
// native is not called; surplus arguments are ignored; a void native returns no
// value, any other exactly one.
#pragma once

#include "script/LuaClass.h"
#include "script/LuaConvert.h"
#include "script/LuaUser.h"

#include <lua.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace lua_tinker {

namespace detail {

// One parameter's holder; base classes are built in declaration order, so the
// readers run left to right.
template <std::size_t I, class P>
struct arg_slot : arg<P> {
    arg_slot(lua_State* L, int first) : arg<P>(L, first + static_cast<int>(I)) {}
};

template <class Indices, class... P>
struct arg_list;

template <std::size_t... I, class... P>
struct arg_list<std::index_sequence<I...>, P...> : arg_slot<I, P>... {
    arg_list(lua_State* L, int first) : arg_slot<I, P>(L, first)... {}

    // Calls f with the converted arguments and pushes its result.
    template <class R, class F>
    int call(lua_State* L, F&& f)
    {
        if constexpr (std::is_void_v<R>) {
            f(static_cast<arg_slot<I, P>&>(*this).get()...);
            return 0;
        } else {
            push(L, f(static_cast<arg_slot<I, P>&>(*this).get()...));
            return 1;
        }
    }
};

template <class... P>
using args_of = arg_list<std::index_sequence_for<P...>, P...>;

// A closure marked for the window thread (its name as upvalue 2, WindowThreadCalls.h) raises
// "<name> : only on the window thread" on an engine thread; others pass.
void check_window_thread(lua_State* L);

// Upvalue of a method closure. The member-function pointer keeps its own type
// only inside the thunk, which the binding made for the method's class.
struct method_holder {
    const class_info* m_class;
    void (*m_thunk)();
    alignas(void*) unsigned char m_pointer[2 * sizeof(void*)];
};

template <class T, class F, class R, class... P>
R method_thunk(void* object, const unsigned char* pointer, P... args)
{
    F method;
    std::memcpy(&method, pointer, sizeof(method));
    return (static_cast<T*>(object)->*method)(std::forward<P>(args)...);
}

}  // namespace detail

// Stands for the object in a method's signature: invoke<R(self, P...)>.
struct self;

// The invoker of one signature, written as the script API writes it: a global
// (t1, ...) -> r is invoke<r(t1, ...)>, a method (self, t1, ...) -> r is
// invoke<r(self, t1, ...)>. `call` is the closure's native function.
template <class Signature>
struct invoke;

// A free function: its address is upvalue 1.
template <class R, class... P>
struct invoke<R(P...)> {
    static int call(lua_State* L)
    {
        detail::check_window_thread(L);
        auto function = reinterpret_cast<R (*)(P...)>(lua_touserdata(L, lua_upvalueindex(1)));
        detail::args_of<P...> args(L, 1);
        return args.template call<R>(L, function);
    }
};

// A member function of any class, const or not: upvalue 1 is its method_holder.
template <class R, class... P>
struct invoke<R(self, P...)> {
    static int call(lua_State* L)
    {
        detail::check_window_thread(L);
        auto* holder = static_cast<const detail::method_holder*>(lua_touserdata(L, lua_upvalueindex(1)));
        void* object = read_object(L, 1, holder->m_class);
        auto thunk = reinterpret_cast<R (*)(void*, const unsigned char*, P...)>(holder->m_thunk);
        detail::args_of<P...> args(L, 2);
        return args.template call<R>(L, [&](auto&&... values) -> R {
            return thunk(object, holder->m_pointer, std::forward<decltype(values)>(values)...);
        });
    }
};

namespace detail {

template <class F>
struct method_traits;

// The four kinds of member function: const or not, noexcept or not.
#define LUA_TINKER_METHOD_TRAITS(Qualifiers)                                                   \
    template <class C, class R, class... P>                                                    \
    struct method_traits<R (C::*)(P...) Qualifiers> {                                          \
        using class_type = C;                                                                  \
        template <class T>                                                                     \
        using as_method_of = R (T::*)(P...) Qualifiers;                                        \
        template <class T>                                                                     \
        static void (*thunk())()                                                               \
        {                                                                                      \
            return reinterpret_cast<void (*)()>(&method_thunk<T, R (T::*)(P...) Qualifiers, R, P...>); \
        }                                                                                      \
        static constexpr lua_CFunction invoker = invoke<R(self, P...)>::call;                  \
    }

LUA_TINKER_METHOD_TRAITS();
LUA_TINKER_METHOD_TRAITS(const);
LUA_TINKER_METHOD_TRAITS(noexcept);
LUA_TINKER_METHOD_TRAITS(const noexcept);
#undef LUA_TINKER_METHOD_TRAITS

}  // namespace detail

// Sets the global name to a closure calling function. A __stdcall function
// (Windows API on 32 bits) does not convert: bind a plain wrapper of it.
template <class R, class... P>
void bind_global(lua_State* L, const char* name, R (*function)(P...))
{
    lua_pushlightuserdata(L, reinterpret_cast<void*>(function));
    lua_pushcclosure(L, invoke<R(P...)>::call, 1);
    lua_setglobal(L, name);
}

// A method of a class whose every object is in the live set and may end by
// itself on another thread (a job thread): the arguments are read first, then the
// object is checked and the method run under the live set's lock, so it never
// runs on an object that has gone; one that has raises the object reader's
// error. Methods without result only.
template <class Signature>
struct invoke_live;

template <class... P>
struct invoke_live<void(self, P...)> {
    static int call(lua_State* L)
    {
        auto* holder = static_cast<const detail::method_holder*>(lua_touserdata(L, lua_upvalueindex(1)));
        void* object = read_object(L, 1, holder->m_class);
        const user* record = to_user(L, 1);
        detail::args_of<P...> args(L, 2);
        auto thunk = reinterpret_cast<void (*)(void*, const unsigned char*, P...)>(holder->m_thunk);
        auto run = [&] {
            args.template call<void>(L, [&](auto&&... values) {
                thunk(object, holder->m_pointer, std::forward<decltype(values)>(values)...);
            });
        };
        using Run = decltype(run);
        if (!live_run(record->m_life, record->m_serial, [](void* context) { (*static_cast<Run*>(context))(); }, &run))
            object_error(L);
        return 0;
    }
};

namespace detail {

template <class T, class F>
void bind_method_as(lua_State* L, const char* name, F method, lua_CFunction invoker)
{
    using traits = method_traits<F>;
    using Class = std::conditional_t<std::is_void_v<T>, typename traits::class_type, T>;
    using Method = typename traits::template as_method_of<Class>;
    static_assert(sizeof(Method) <= sizeof(method_holder::m_pointer), "member pointer too large");
    const Method converted = method;  // applies the this-adjustment of a base class

    const class_info* type = class_of<Class>();
    if (!push_class_table(L, type))
        return;
    lua_pushstring(L, name);
    void* memory = lua_newuserdata(L, sizeof(method_holder));
    auto* holder = new (memory) method_holder{type, traits::template thunk<Class>(), {}};
    std::memcpy(holder->m_pointer, &converted, sizeof(converted));
    lua_pushcclosure(L, invoker, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

}  // namespace detail

// Stores a method closure under name in T's class table (nothing when T has no
// table). T defaults to the method's own class; a base-class method bound into
// a derived class names the derived class: bind_method<Derived>(L, "M", &Base::M).
// The call goes through the member-function pointer, so a virtual method reaches
// the override of the object's dynamic class. A second binding of a name
// replaces the first.
template <class T = void, class F>
void bind_method(lua_State* L, const char* name, F method)
{
    detail::bind_method_as<T>(L, name, method, detail::method_traits<F>::invoker);
}

// As bind_method, through invoke_live (above): bind_live_method<KSL_Thread>(L, "Signal", &K_Thread::Signal).
template <class T = void, class C, class... P>
void bind_live_method(lua_State* L, const char* name, void (C::*method)(P...))
{
    detail::bind_method_as<T>(L, name, method, invoke_live<void(self, P...)>::call);
}

}  // namespace lua_tinker
