// The whole content of one file, as the pack front loaded it; pooled.
#pragma once
#include "base/K_Object.h"

#include <cstdint>

namespace ks::file {

class KS_FileBuffer : public ks::base::K_Object {
public:
    KS_FileBuffer();
    ~KS_FileBuffer() override;
    // Gives an owned block back and empties the buffer.
    void Reset() override;

    // Takes a K_MemoryManager block as the content, freeing what the buffer owned before.
    void Assign(uint8_t* data, uint32_t size);
    // Inflates an owned MKZ container in place. Data without the magic, or not owned,
    // is left alone (true); a malformed container stays as it was and gives false.
    bool Decompress();

    uint8_t* m_Data;
    uint32_t bufSize;
    bool m_OwnsData;
};

}  // namespace ks::file
