// The byte streams the VCDIFF coder works on: the patch read in order, the source read at any
// offset, and the output, which a VCD_TARGET window also reads back.
#pragma once
#include <cstdint>

namespace ks::net {

class VCDiffInput {
public:
    virtual ~VCDiffInput() = default;
    // Up to count bytes; the number read, 0 at the end, -1 on a read error.
    virtual int64_t Read(void* destination, uint32_t count) = 0;
};

class VCDiffSource {
public:
    virtual ~VCDiffSource() = default;
    virtual uint64_t Size() const = 0;
    // Exactly count bytes from offset, or false.
    virtual bool ReadAt(uint64_t offset, void* destination, uint32_t count) = 0;
};

// Size and ReadAt cover what has been written so far.
class VCDiffOutput : public VCDiffSource {
public:
    virtual bool Write(const void* data, uint32_t count) = 0;
};

}  // namespace ks::net
