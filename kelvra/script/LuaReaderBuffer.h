// The handle that a file reader's GetBuffer gives scripts. It is an `unsigned char*` handle,
// so every bound function that takes a byte pointer accepts it, and it also remembers its
// reader (by the reader's live-set serial) and the buffer's size then. A function that reads
// bytes through a handle takes a reader_buffer parameter and asks bytes(count): the data only
// while that reader is still alive and still holds that buffer, and only when count bytes fit.
//
//   bool DirectFileWrite(KS_FileWriter* writer, lua_tinker::reader_buffer data, int count);
//
// A byte handle of another origin (a registry value's m_Data) reads as a reader_buffer with
// no reader, whose bytes() is always null: its function decides itself what to accept.
// Call bytes() on the thread that holds the script lock, and use the bytes before the script
// can run again (Del_FileReader runs under the same lock).
#pragma once

#include "script/LuaConvert.h"

#include <lua.h>

#include <cstdint>

namespace ks::file {
class KS_FileReader;
}

namespace lua_tinker {

struct reader_buffer {
    ks::file::KS_FileReader* reader = nullptr;  // null for a byte handle of another kind
    uint32_t serial = 0;                        // the reader's live-set serial; 0: not script-made
    unsigned char* data = nullptr;
    uint32_t size = 0;

    // The reader's buffer now (null data without one).
    static reader_buffer of(ks::file::KS_FileReader* reader);
    // data when count fits in size and the reader is alive and holds that buffer still; else null.
    const unsigned char* bytes(uint32_t count) const;
};

// Null data pushes nil.
template <>
struct pusher<reader_buffer> {
    static void push(lua_State* L, const reader_buffer& buffer);
};

// Any `unsigned char*` handle; anything else raises the object reader's error.
template <>
struct arg<reader_buffer> {
    arg(lua_State* L, int index);
    reader_buffer get() const { return m_value; }
    reader_buffer m_value;
};

}  // namespace lua_tinker
