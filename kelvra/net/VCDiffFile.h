// A patch file read at offsets (wide paths, binary mode, 64-bit offsets).
#pragma once

#include <cstdint>

namespace ks::net {

class VCDiffFile {
public:
    VCDiffFile() = default;
    ~VCDiffFile();
    VCDiffFile(const VCDiffFile&) = delete;
    VCDiffFile& operator=(const VCDiffFile&) = delete;

    bool OpenRead(const char* path);
    void Close();

    uint64_t Size() const { return m_Size; }
    // count bytes from offset; the number read (short only at the end), -1 on an error.
    int64_t ReadAt(uint64_t offset, void* destination, uint32_t count);

private:
    int m_Fd = -1;
    uint64_t m_Size = 0;
};

}  // namespace ks::net
