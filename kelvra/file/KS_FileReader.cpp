// File readers: loading through the pack front, lines and byte reads.
#include "file/KS_FileReader.h"

#include "base/Logger.h"
#include "file/KS_FileBuffer.h"
#include "file/KS_FileBufferManager.h"
#include "file/KS_Pack.h"

#include <cstring>

namespace ks::file {

using ks::base::Logger;

KS_FileReader::KS_FileReader() : m_fileBuf(nullptr), m_pos(0) {}

KS_FileReader::~KS_FileReader() { KS_FileReader::Reset(); }

// When no pool instance exists the release is skipped, but the pointer is dropped either way.
void KS_FileReader::Reset()
{
    m_Path.clear();
    if (m_fileBuf) {
        if (KS_FileBufferManager* pool = KS_FileBufferManager::GetInstance())
            pool->Release(m_fileBuf);
        m_fileBuf = nullptr;
    }
    m_pos = 0;
}

// A reader keeps its buffer across calls to Create and takes one from the pool only when it has
// none. The path is recorded first, so later log lines name it even when loading fails.
bool KS_FileReader::Create(const char* path)
{
    m_Path = path ? path : "";
    if (!m_fileBuf) {
        KS_FileBufferManager* pool = KS_FileBufferManager::GetInstance();
        m_fileBuf = pool ? pool->New() : nullptr;
        if (!m_fileBuf)
            return false;
    }
    KS_Pack* pack = KS_Pack::GetInstance();
    if (!pack || !pack->LoadFile(m_fileBuf, path))
        return false;
    // Decompress is true for data that is plain or not owned, so this fails only on a malformed
    // MKZ container.
    return m_fileBuf->Decompress();
}

// Example: "ab\r\ncd" gives "ab", then "cd", then false with a log line. A CR is dropped anywhere
// in a line, not only before LF, and m_pos ends past the terminator.
bool KS_FileReader::ReadText(std::string& out)
{
    out.clear();
    if (IsEnd()) {
        Logger::Report(nullptr, "ks::file::KS_FileReader::ReadText", "# IsEnd()  %s",
                       m_Path.c_str());
        return false;
    }
    const uint8_t* data = m_fileBuf->m_Data;
    const uint32_t size = m_fileBuf->bufSize;
    while (m_pos < size) {
        const char c = static_cast<char>(data[m_pos++]);
        if (c == '\0' || c == '\n')
            return true;
        if (c != '\r')
            out += c;
    }
    return true;
}

bool KS_FileReader::Read(void* destination, uint32_t count)
{
    if (!m_fileBuf)
        return false;
    const uint32_t size = m_fileBuf->bufSize;
    // 64-bit sum: a count near 4 GiB must not wrap past the check.
    if (static_cast<uint64_t>(m_pos) + count > size) {
        static const char* const kFunction = "ks::file::KS_FileReader::Read";
        Logger::Report(nullptr, kFunction, "#   %s", m_Path.c_str());
        Logger::Report(nullptr, kFunction,
                       "#   m_pos [%d] + int(bufferSize) [%d] > m_fileBuf.bufSize [%d]",
                       static_cast<int>(m_pos), static_cast<int>(count), static_cast<int>(size));
        return false;
    }
    // A count of 0 copies nothing, so a null destination is accepted.
    if (count > 0)
        memcpy(destination, m_fileBuf->m_Data + m_pos, count);
    m_pos += count;
    return true;
}

bool KS_FileReader::IsEnd() const { return !m_fileBuf || m_pos >= m_fileBuf->bufSize; }

bool KS_FileReader::Seek(uint32_t position)
{
    if (!m_fileBuf)
        return false;
    // A position equal to the size is allowed and leaves the reader at its end.
    if (position <= m_fileBuf->bufSize) {
        m_pos = position;
        return true;
    }
    m_pos = m_fileBuf->bufSize;
    return false;
}

uint32_t KS_FileReader::GetSize() const { return m_fileBuf ? m_fileBuf->bufSize : 0; }

uint32_t KS_FileReader::GetLeftSize() const
{
    // With no buffer, or at or past the end, this gives 0 rather than a wrapped difference.
    if (!m_fileBuf || m_pos >= m_fileBuf->bufSize)
        return 0;
    return m_fileBuf->bufSize - m_pos;
}

uint8_t* KS_FileReader::GetBuffer() const { return m_fileBuf ? m_fileBuf->m_Data : nullptr; }

}  // namespace ks::file
