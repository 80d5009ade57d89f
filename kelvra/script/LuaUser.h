// Engine objects in scripts: the per-type class record (name slot and base link),
// the user record inside every object userdata, and the object transport in both
// directions (push_ptr, push_value, read_object, read_self, read_value).
#pragma once

#include "script/LuaLiveSet.h"

#include <lua.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace lua_tinker {

// One per native type that the layer binds or pushes; `T`, `const T`, `T*` and
// `T&` share it. Its address is the type tag every user record carries, so a
// type needs no definition to have one: forward declarations are enough.
struct class_info {
    // Script class name: empty until register_class<T> fills it; push_ptr<T>
    // finds the class table in the registry by this text.
    char name[256];
    // Set by set_base<T, B>: B's record and the native T* -> B* conversion.
    const class_info* base;
    void* (*upcast)(void* object);
    // Set by set_holder<T>, for a type whose objects live and go with what holds them (a
    // branch with its JSON tree): the holder, whose live-set entry the object's handles follow.
    const void* (*holder)(const void* object);
};

template <class T>
using bare_t = std::remove_cv_t<std::remove_pointer_t<std::remove_cv_t<std::remove_reference_t<T>>>>;

template <class T>
struct class_slot {
    static class_info info;
};
template <class T>
class_info class_slot<T>::info = {};

template <class T>
class_info* class_of()
{
    return &class_slot<bare_t<T>>::info;
}

template <class T>
char* class_name_slot()
{
    return class_of<T>()->name;
}

// Payload of every object userdata. `m_magic` tells a record of this layer from
// any other userdata (member records keep a different value at the same place);
// the record names the native type the object was pushed as; `m_serial` is the
// live-set serial of `m_life` when it was pushed, 0 for one outside the set.
// `m_life` is the object itself, or the holder of an object that goes with it.
struct user {
    static constexpr uint32_t kMagic = 0x4B55D5E1u;

    user(void* object, const class_info* type, uint32_t serial, const void* life = nullptr)
        : m_magic(kMagic), m_serial(serial), m_p(object), m_type(type), m_life(life ? life : object)
    {
    }
    virtual ~user() {}

    uint32_t m_magic;
    uint32_t m_serial;
    void* m_p;
    const class_info* m_type;
    const void* m_life;
};

// Refers to an engine object without owning it.
template <class T>
struct ptr2user : user {
    ptr2user(T* object, uint32_t serial, const void* life = nullptr)
        : user(const_cast<bare_t<T>*>(object), class_of<T>(), serial, life)
    {
    }
};

// What the handles of object follow in the live set: its type's holder, or itself.
const void* life_of(const void* object, const class_info* type);

// Whether the record's object is still there: in the set as when it was pushed,
// or outside the set from the start.
bool is_alive(const user* record);

// Owns a copy of a value, which lives inside the userdata and goes with it.
template <class T>
struct val2user : user {
    explicit val2user(const T& value) : user(nullptr, class_of<T>(), 0), m_value(value)
    {
        m_p = &m_value;
    }
    T m_value;
};

// The record at a stack index, or null when the value is not a live record of
// this layer (nil, a light userdata, another kind of userdata, a collected one).
user* to_user(lua_State* L, int index);

// Raises "no class at first argument. (forgot ':' expression ?)".
[[noreturn]] void object_error(lua_State* L);

// Gives the userdata on top the class table registered under type's name, if any.
void set_class_metatable(lua_State* L, const class_info* type);

// The object pointer of the record at index, converted to `want`: a record of
// that type, of a type whose set_base chain reaches it (converted along it), or
// any record when want is the record of void. Raises object_error otherwise, and
// for an object of the live set that is gone.
void* read_object(lua_State* L, int index, const class_info* want);
// As read_object, for an object that goes with its holder: the record must also
// have been pushed under that holder.
void* read_held(lua_State* L, int index, const class_info* want, const void* holder);
// A copy source for a structure passed by value: only a record of exactly `want`.
void* read_value_pointer(lua_State* L, int index, const class_info* want);

// Null pushes nil; otherwise a new userdata referring to p, with T's class table
// as metatable when T is registered, none when it is not (an opaque handle).
template <class T>
void push_ptr(lua_State* L, T* p)
{
    if (!p) {
        lua_pushnil(L);
        return;
    }
    const void* life = life_of(p, class_of<T>());
    new (lua_newuserdata(L, sizeof(ptr2user<T>))) ptr2user<T>(p, live_serial(life), life);
    set_class_metatable(L, class_of<T>());
}

// A new userdata holding a copy of value. Only values whose copy needs no
// destructor: a handle without class table has no "__gc".
template <class T>
void push_value(lua_State* L, const T& value)
{
    static_assert(std::is_trivially_destructible_v<T>, "push_value copies plain values only");
    new (lua_newuserdata(L, sizeof(val2user<T>))) val2user<T>(value);
    set_class_metatable(L, class_of<T>());
}

template <class T>
T* read_object(lua_State* L, int index)
{
    return static_cast<T*>(read_object(L, index, class_of<T>()));
}

// The object of a method call: index 1.
template <class T>
T* read_self(lua_State* L)
{
    return read_object<T>(L, 1);
}

template <class T>
T* read_held(lua_State* L, int index, const void* holder)
{
    return static_cast<T*>(read_held(L, index, class_of<T>(), holder));
}

template <class T>
T read_value(lua_State* L, int index)
{
    return *static_cast<const T*>(read_value_pointer(L, index, class_of<T>()));
}

}  // namespace lua_tinker
