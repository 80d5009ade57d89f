// Methods bound from free functions, for names whose script signature is not the engine
// member's own (another result type, a check the member lacks):
//
//   lua_tinker::bind_function<KS_HttpRequester>(L, "GetHttpStatusCode",
//       +[](KS_HttpRequester* requester) -> unsigned int { return requester->GetHttpStatusCode(); });
//
// The function's first parameter is the object, read at index 1 as a method's object is,
// the others from index 2 on, by the same readers and pushers as every invoker.
#pragma once

#include "script/LuaInvoke.h"

#include <lua.h>

namespace lua_tinker {

namespace detail {

// Stores fn (with upvalue as its one upvalue when not null) under name in the class table of
// type; nothing when the type has none.
void set_class_function(lua_State* L, const class_info* type, const char* name, lua_CFunction fn,
                        void* upvalue);

}  // namespace detail

template <class T, class R, class... P>
void bind_function(lua_State* L, const char* name, R (*function)(T*, P...))
{
    detail::set_class_function(L, class_of<T>(), name, invoke<R(T*, P...)>::call,
                               reinterpret_cast<void*>(function));
}

}  // namespace lua_tinker
