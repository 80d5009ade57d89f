// Class tables: registration of a class and its base, member variables, and the
// metamethods through which every object userdata finds its methods and members.
//
// A class table lives in the Lua registry under the class name. It is the
// metatable of the class's userdata and holds "__typeof" (the name), "__index",
// "__newindex", "__gc", "__parent" (the base's table, set_base), the methods
// (bind_method), the member records (bind_member) and whatever keys scripts
// assigned through an object.
#pragma once

#include "script/LuaConvert.h"
#include "script/LuaUser.h"

#include <lua.h>

#include <cstdint>
#include <new>
#include <type_traits>

namespace lua_tinker {

// Metamethods of every class table.
int class_index(lua_State* L);     // obj[key]: table, "__parent" chain, "__find"; never raises
int class_newindex(lua_State* L);  // obj[key] = v: member set, new shared key, or dropped
int destroy_user(lua_State* L);    // "__gc": the record's destructor; the engine object is left alone

// With the class table on top: leaves above it the first non-nil value of key
// (at index 2) along its "__parent" chain, or nil.
void lookup_parent(lua_State* L);
// Sets "__typeof" of the table below the top to the string on top; pops the string.
void set_typeof(lua_State* L);

// Fills the class name slot and makes (or reuses) the class table under that
// name; the stack is left as it was.
void register_class(lua_State* L, const char* name, class_info* type);

template <class T>
void register_class(lua_State* L, const char* name)
{
    register_class(L, name, class_of<T>());
}

// Links the class tables ("__parent") and records the native conversion from T
// to its base B, along which the object readers accept a T where a B is expected.
void set_base(lua_State* L, class_info* type, const class_info* base, void* (*upcast)(void*));

template <class T, class B>
void set_base(lua_State* L)
{
    static_assert(std::is_base_of_v<B, T>, "set_base<T, B>: B must be a base of T");
    set_base(L, class_of<T>(), class_of<B>(),
             [](void* object) -> void* { return static_cast<B*>(static_cast<T*>(object)); });
}

// For a type whose objects live and go with what holds them: from now on a push
// of a T records Holder(object), and its handles are alive while that holder's
// live-set entry is the one they were pushed under (read_held checks the holder).
template <class T, const void* (*Holder)(const T*)>
void set_holder()
{
    class_of<T>()->holder = [](const void* object) { return Holder(static_cast<const T*>(object)); };
}

// Pushes the class table registered for type; false (nothing pushed) when there is none.
bool push_class_table(lua_State* L, const class_info* type);

// Member variable record: a userdata without metatable in the class table.
// get pushes the member of the object at index 1; set stores the value at index 3.
struct var_base {
    static constexpr uint32_t kMagic = 0x4B56A7B2u;
    virtual void get(lua_State* L) = 0;
    virtual void set(lua_State* L) = 0;
    uint32_t m_magic = kMagic;
};

enum member_access { read_write, read_only };

// Raises "cannot assign read-only member '<key at index 2>'".
[[noreturn]] void member_read_only_error(lua_State* L);

template <class T, class V>
struct mem_var : var_base {
    static_assert(!std::is_same_v<std::decay_t<V>, char*> &&
                      !std::is_same_v<std::decay_t<V>, const char*>,
                  "a text member would keep a pointer into a Lua string");

    mem_var(V T::*member, member_access access) : m_member(member), m_access(access) {}

    void get(lua_State* L) override { push(L, read_self<T>(L)->*m_member); }

    void set(lua_State* L) override
    {
        if (m_access == read_only)
            member_read_only_error(L);
        T* object = read_self<T>(L);
        object->*m_member = arg<V>(L, 3).get();
    }

    V T::*m_member;
    member_access m_access;
};

// Stores a member record under name in T's class table; nothing when T has none.
template <class T, class V>
void bind_member(lua_State* L, const char* name, V T::*member, member_access access = read_write)
{
    if (!push_class_table(L, class_of<T>()))
        return;
    lua_pushstring(L, name);
    new (lua_newuserdata(L, sizeof(mem_var<T, V>))) mem_var<T, V>(member, access);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

}  // namespace lua_tinker
