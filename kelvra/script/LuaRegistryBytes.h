// The handle that a KSS_Registry_Data record's m_Data gives scripts. It is an `unsigned char*`
// handle, so every bound function that takes a byte pointer accepts it, and it also remembers
// its record (by the record's live-set serial). Add_Value_Data copies through it only while
// that record is still in the live set and still holds that block, and no further than the
// record's m_Size.
#pragma once

#include <lua.h>

#include <cstdint>

namespace ks::win32 {
struct KSS_Registry_Data;
}

namespace lua_tinker {

struct registry_bytes {
    const ks::win32::KSS_Registry_Data* record = nullptr;  // null for a byte handle of another kind
    uint32_t serial = 0;
    const unsigned char* data = nullptr;

    // The handle at index, or an empty one when the value is not a record's m_Data.
    static registry_bytes at(lua_State* L, int index);
    // data while the record is live and holds it, count then capped at the record's m_Size;
    // null otherwise.
    const unsigned char* bytes(uint32_t& count) const;
};

// Binds KSS_Registry_Data's read-only member m_Data, pushed as this handle (nil for a record
// without data).
void bind_registry_data(lua_State* L);

}  // namespace lua_tinker
