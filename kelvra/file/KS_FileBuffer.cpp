// File buffers: ownership of the loaded block and in-place MKZ inflation.
#include "file/KS_FileBuffer.h"

#include "base/K_MemoryManager.h"
#include "base/Logger.h"
#include "file/MkzContainer.h"

namespace ks::file {

using ks::base::K_MemoryManager;

KS_FileBuffer::KS_FileBuffer() : m_Data(nullptr), bufSize(0), m_OwnsData(false) {}

KS_FileBuffer::~KS_FileBuffer() { KS_FileBuffer::Reset(); }

void KS_FileBuffer::Reset()
{
    // Only owned data is freed; borrowed memory is just forgotten.
    if (m_OwnsData && m_Data)
        K_MemoryManager::GetInstance()->Free(m_Data);
    m_Data = nullptr;
    bufSize = 0;
    m_OwnsData = false;
}

void KS_FileBuffer::Assign(uint8_t* data, uint32_t size)
{
    // The previous owned block is freed first; the new block is owned from here and is freed
    // through K_MemoryManager on the next Reset.
    Reset();
    m_Data = data;
    bufSize = size;
    m_OwnsData = true;
}

bool KS_FileBuffer::Decompress()
{
    // Data that is borrowed or not MKZ stays as it is and counts as success.
    if (!m_OwnsData || !IsMKZ(m_Data, bufSize))
        return true;
    uint8_t* inflated = nullptr;
    uint32_t size = 0;
    const char* reason = "";
    if (!InflateMKZ(m_Data, bufSize, inflated, size, reason)) {
        ks::base::Logger::Report(nullptr, "ks::file::KS_FileBuffer::Decompress",
                                 "# MKZ Decompress Failed. %s (%u bytes)", reason, bufSize);
        // The compressed block is kept and stays owned.
        return false;
    }
    // The inflated block replaces the compressed one, which Assign frees through Reset.
    Assign(inflated, size);
    return true;
}

}  // namespace ks::file
