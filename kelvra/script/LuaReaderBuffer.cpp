// Reader-buffer handles: pushed as byte handles that remember their reader and size.
#include "script/LuaReaderBuffer.h"

#include "file/KS_FileReader.h"
#include "script/LuaLiveSet.h"
#include "script/LuaUser.h"

#include <new>

namespace lua_tinker {

namespace {

// A byte-handle record with the buffer's origin after it.
struct reader_buffer_user : user {
    static constexpr uint32_t kTag = 0x4B52425Fu;

    explicit reader_buffer_user(const reader_buffer& buffer)
        : user(buffer.data, class_of<unsigned char>(), 0), m_tag(kTag), m_buffer(buffer)
    {
    }

    uint32_t m_tag;
    reader_buffer m_buffer;
};

}  // namespace

reader_buffer reader_buffer::of(ks::file::KS_FileReader* reader)
{
    reader_buffer buffer;
    if (!reader)
        return buffer;
    buffer.reader = reader;
    buffer.serial = live_serial(reader, class_of<ks::file::KS_FileReader>());
    buffer.data = reader->GetBuffer();
    buffer.size = buffer.data ? reader->GetSize() : 0;
    return buffer;
}

const unsigned char* reader_buffer::bytes(uint32_t count) const
{
    if (!reader || serial == 0 || !data || count > size)
        return nullptr;
    struct Check {
        const reader_buffer* buffer;
        uint32_t count;
        bool holds;
    } check{this, count, false};
    // Under the set's lock: a reader that has gone back to its pool is out of the set.
    live_run(
        reader, serial,
        [](void* context) {
            Check& c = *static_cast<Check*>(context);
            c.holds = c.buffer->reader->GetBuffer() == c.buffer->data && c.count <= c.buffer->reader->GetSize();
        },
        &check);
    return check.holds ? data : nullptr;
}

void pusher<reader_buffer>::push(lua_State* L, const reader_buffer& buffer)
{
    if (!buffer.data) {
        lua_pushnil(L);
        return;
    }
    // No class table: a handle without methods and without "__gc".
    new (lua_newuserdata(L, sizeof(reader_buffer_user))) reader_buffer_user(buffer);
}

arg<reader_buffer>::arg(lua_State* L, int index)
{
    m_value.data = read_object<unsigned char>(L, index);
    const user* record = to_user(L, index);
    if (lua_objlen(L, index) == sizeof(reader_buffer_user)) {
        const auto* handle = static_cast<const reader_buffer_user*>(record);
        if (handle->m_tag == reader_buffer_user::kTag && handle->m_type == class_of<unsigned char>())
            m_value = handle->m_buffer;
    }
}

}  // namespace lua_tinker
