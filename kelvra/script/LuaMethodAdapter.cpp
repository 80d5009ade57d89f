// Free functions and natives stored in class tables.
#include "script/LuaMethodAdapter.h"

namespace lua_tinker {

namespace detail {

void set_class_function(lua_State* L, const class_info* type, const char* name, lua_CFunction fn,
                        void* upvalue)
{
    if (!push_class_table(L, type))
        return;
    lua_pushstring(L, name);
    if (upvalue) {
        lua_pushlightuserdata(L, upvalue);
        lua_pushcclosure(L, fn, 1);
    } else {
        lua_pushcfunction(L, fn);
    }
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

}  // namespace detail

}  // namespace lua_tinker
