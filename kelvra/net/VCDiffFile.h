// A disk file as a VCDIFF stream: the patch or target read in order, the source read at
// offsets, the output written once (created exclusively unless asked to overwrite). One file
// serves either in-order reads (Read) or offset reads and appends (ReadAt, Write), not both.
#pragma once
#include "net/VCDiffStreams.h"

#include <cstdint>

namespace ks::net {

class VCDiffFile : public VCDiffInput, public VCDiffOutput {
public:
    enum CreateResult { CREATED, EXISTS, FAILED };

    VCDiffFile() = default;
    ~VCDiffFile() override;
    VCDiffFile(const VCDiffFile&) = delete;
    VCDiffFile& operator=(const VCDiffFile&) = delete;

    bool OpenRead(const char* path);
    // A new empty file for reading and writing. Without overwrite an existing file is left
    // alone and gives EXISTS.
    CreateResult Create(const char* path, bool overwrite);
    void Close();

    int64_t Read(void* destination, uint32_t count) override;
    uint64_t Size() const override { return m_Size; }
    bool ReadAt(uint64_t offset, void* destination, uint32_t count) override;
    bool Write(const void* data, uint32_t count) override;

private:
    bool Seek(uint64_t offset);
    // Plain read at the descriptor's position until count bytes or the end; -1 on an error.
    int64_t ReadRaw(uint8_t* destination, uint64_t count);

    int m_Fd = -1;
    uint64_t m_Size = 0;
    uint64_t m_Position = 0;  // of the descriptor
    // Read-ahead of in-order reads.
    uint8_t* m_Buffer = nullptr;
    uint32_t m_BufferPos = 0;
    uint32_t m_BufferEnd = 0;
};

}  // namespace ks::net
