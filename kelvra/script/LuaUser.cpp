// Object userdata: telling a record of this layer from other userdata, the
// class check of the object readers, and the class table of a push.
#include "script/LuaUser.h"

namespace lua_tinker {

namespace {

const char kObjectError[] = "no class at first argument. (forgot ':' expression ?)";

// Longer than any real base chain; set_base cannot make a cycle, this is a guard.
const int kMaxBaseDepth = 32;

}  // namespace

user* to_user(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(user))
        return nullptr;
    user* record = static_cast<user*>(lua_touserdata(L, index));
    return record->m_magic == user::kMagic ? record : nullptr;
}

void object_error(lua_State* L)
{
    lua_pushstring(L, kObjectError);
    lua_error(L);
    // lua_error never returns: it unwinds to the protected call
    __builtin_unreachable();
}

void set_class_metatable(lua_State* L, const class_info* type)
{
    if (type->name[0] == '\0')
        return;
    lua_getfield(L, LUA_REGISTRYINDEX, type->name);
    if (lua_istable(L, -1))
        lua_setmetatable(L, -2);
    else
        lua_pop(L, 1);
}

const void* life_of(const void* object, const class_info* type)
{
    const void* holder = type->holder ? type->holder(object) : nullptr;
    return holder ? holder : object;
}

bool is_alive(const user* record) { return record->m_serial == 0 || live_is(record->m_life, record->m_serial); }

void* read_object(lua_State* L, int index, const class_info* want)
{
    const user* record = to_user(L, index);
    if (!record || !is_alive(record))
        object_error(L);
    if (want == class_of<void>())
        return record->m_p;
    void* object = record->m_p;
    const class_info* type = record->m_type;
    for (int depth = 0; type != want; ++depth) {
        if (!type->base || !type->upcast || depth == kMaxBaseDepth)
            object_error(L);
        object = type->upcast(object);
        type = type->base;
    }
    return object;
}

void* read_held(lua_State* L, int index, const class_info* want, const void* holder)
{
    void* object = read_object(L, index, want);
    if (to_user(L, index)->m_life != holder)
        object_error(L);
    return object;
}

void* read_value_pointer(lua_State* L, int index, const class_info* want)
{
    const user* record = to_user(L, index);
    if (!record || record->m_type != want || !record->m_p || !is_alive(record))
        object_error(L);
    return record->m_p;
}

}  // namespace lua_tinker
