// A script file as the host reads it: through the pack front (packs, embedded
// files, then disk), an MKZ container inflated, held by a pooled reader.
#pragma once

#include <cstddef>

namespace ks::file {
class KS_FileReader;
}

namespace ks::script {

class LuaScriptFile {
public:
    LuaScriptFile() : m_Reader(nullptr) {}
    ~LuaScriptFile() { Close(); }
    LuaScriptFile(const LuaScriptFile&) = delete;
    LuaScriptFile& operator=(const LuaScriptFile&) = delete;

    // False when the file cannot be read (nothing is held then).
    bool Open(const char* path);
    const char* Data() const;
    size_t Size() const;
    // Gives the reader, with its path and buffer, back to its pool under the pool's lock.
    void Close();

private:
    ks::file::KS_FileReader* m_Reader;
};

}  // namespace ks::script
