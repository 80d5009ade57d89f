// A file opened for reading and mapped in read-only views, so its bytes are read in place.
#pragma once

#include <cstdint>

namespace ks::file {

class KS_FileView {
public:
    KS_FileView() = default;
    ~KS_FileView();
    KS_FileView(const KS_FileView&) = delete;
    KS_FileView& operator=(const KS_FileView&) = delete;

    // False when the file cannot be opened or mapped. Others may read it meanwhile, not write it.
    bool Open(const char* path);
    // Views stay valid after it; each is unmapped by Unmap.
    void Close();

    uint64_t Size() const { return m_Size; }
    // length bytes from offset, which must be a multiple of Granularity(); null when the range
    // is empty, leaves the file or cannot be mapped.
    const uint8_t* Map(uint64_t offset, uint32_t length) const;
    static void Unmap(const uint8_t* view);
    static uint32_t Granularity();

private:
    void* m_File = nullptr;  // Win32 handles, kept opaque here
    void* m_Mapping = nullptr;
    uint64_t m_Size = 0;
};

}  // namespace ks::file
