// Methods bound from free functions, for names whose script signature is not the engine
// member's own (a result dropped, a text read another way, a check the member lacks):
//
//   lua_tinker::bind_function<KS_FileWriter>(L, "SetPos",
//       +[](KS_FileWriter* writer, int position) { writer->SetPos(position); });
//
// The function's first parameter is the object, read at index 1 as a method's object is,
// the others from index 2 on, by the same readers and pushers as every invoker.
// bind_live_function does the same for a class whose objects may end by themselves (job
// threads): the object is checked and the function run under the live set's lock, as
// bind_live_method does for void members, here for any result. bind_cfunction stores a
// native that reads its own arguments.
#pragma once

#include "script/LuaInvoke.h"

#include <lua.h>

#include <utility>

namespace lua_tinker {

namespace detail {

// Stores fn (with upvalue as its one upvalue when not null) under name in the class table of
// type; nothing when the type has none.
void set_class_function(lua_State* L, const class_info* type, const char* name, lua_CFunction fn,
                        void* upvalue);

}  // namespace detail

template <class Signature>
struct invoke_live_function;

template <class R, class T, class... P>
struct invoke_live_function<R(T*, P...)> {
    static int call(lua_State* L)
    {
        auto function = reinterpret_cast<R (*)(T*, P...)>(lua_touserdata(L, lua_upvalueindex(1)));
        T* object = read_object<T>(L, 1);
        const user* record = to_user(L, 1);
        detail::args_of<P...> args(L, 2);
        int results = 0;
        // The result is pushed inside too: a text result is copied before the object can go.
        auto run = [&] {
            results = args.template call<R>(L, [&](auto&&... values) -> R {
                return function(object, std::forward<decltype(values)>(values)...);
            });
        };
        using Run = decltype(run);
        if (!live_run(record->m_life, record->m_serial, [](void* context) { (*static_cast<Run*>(context))(); },
                      &run))
            object_error(L);
        return results;
    }
};

template <class T, class R, class... P>
void bind_function(lua_State* L, const char* name, R (*function)(T*, P...))
{
    detail::set_class_function(L, class_of<T>(), name, invoke<R(T*, P...)>::call,
                               reinterpret_cast<void*>(function));
}

template <class T, class R, class... P>
void bind_live_function(lua_State* L, const char* name, R (*function)(T*, P...))
{
    detail::set_class_function(L, class_of<T>(), name, invoke_live_function<R(T*, P...)>::call,
                               reinterpret_cast<void*>(function));
}

template <class T>
void bind_cfunction(lua_State* L, const char* name, lua_CFunction function)
{
    detail::set_class_function(L, class_of<T>(), name, function, nullptr);
}

}  // namespace lua_tinker
