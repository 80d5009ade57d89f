// Registry data handles: byte handles that remember the record they came from.
#include "script/LuaRegistryBytes.h"

#include "script/LuaClass.h"
#include "script/LuaLiveSet.h"
#include "script/LuaUser.h"
#include "win32/KS_Registry_Win32.h"

#include <new>

namespace lua_tinker {

using ks::win32::KSS_Registry_Data;

namespace {

// A byte-handle record with its origin after it; the tag sits where a reader buffer's does.
struct registry_bytes_user : user {
    static constexpr uint32_t kTag = 0x4B52445Fu;

    explicit registry_bytes_user(const registry_bytes& bytes)
        : user(const_cast<unsigned char*>(bytes.data), class_of<unsigned char>(), 0), m_tag(kTag), m_bytes(bytes)
    {
    }

    uint32_t m_tag;
    registry_bytes m_bytes;
};

struct registry_data_var : var_base {
    void get(lua_State* L) override
    {
        const KSS_Registry_Data* record = read_self<KSS_Registry_Data>(L);
        if (!record->m_Data) {
            lua_pushnil(L);
            return;
        }
        registry_bytes bytes;
        bytes.record = record;
        bytes.serial = live_serial(record, class_of<KSS_Registry_Data>());
        bytes.data = record->m_Data;
        // No class table: a handle without methods and without "__gc".
        new (lua_newuserdata(L, sizeof(registry_bytes_user))) registry_bytes_user(bytes);
    }

    void set(lua_State* L) override { member_read_only_error(L); }
};

}  // namespace

registry_bytes registry_bytes::at(lua_State* L, int index)
{
    const user* record = to_user(L, index);
    if (record && lua_objlen(L, index) == sizeof(registry_bytes_user)) {
        const auto* handle = static_cast<const registry_bytes_user*>(record);
        if (handle->m_tag == registry_bytes_user::kTag && handle->m_type == class_of<unsigned char>())
            return handle->m_bytes;
    }
    return {};
}

const unsigned char* registry_bytes::bytes(uint32_t& count) const
{
    // Records leave the set before they are freed, on the thread that runs the script.
    if (!record || serial == 0 || !live_is(record, serial) || record->m_Data != data)
        return nullptr;
    if (count > record->m_Size)
        count = record->m_Size;
    return data;
}

void bind_registry_data(lua_State* L)
{
    if (!push_class_table(L, class_of<KSS_Registry_Data>()))
        return;
    lua_pushstring(L, "m_Data");
    new (lua_newuserdata(L, sizeof(registry_data_var))) registry_data_var();
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

}  // namespace lua_tinker
