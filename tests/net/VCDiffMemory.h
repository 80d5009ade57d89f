// VCDIFF streams over memory, for decoding and encoding without files.
#pragma once
#include "net/VCDiffStreams.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace kstest {

// Stands in for files on both VCDIFF sides: MemoryInput hands out a borrowed string in order, each
// Read advancing a cursor, while MemoryOutput appends to its own string and can read back any
// range already written, which is also how a source is read.
class MemoryInput : public ks::net::VCDiffInput {
public:
    explicit MemoryInput(const std::string& bytes) : m_Bytes(bytes) {}
    int64_t Read(void* destination, uint32_t count) override
    {
        // Clamps to the bytes left, so a read at the end returns 0 and m_Pos never passes the
        // size.
        const size_t n = std::min<size_t>(count, m_Bytes.size() - m_Pos);
        memcpy(destination, m_Bytes.data() + m_Pos, n);
        m_Pos += n;
        return static_cast<int64_t>(n);
    }

private:
    // Only a reference: the string passed in must outlive this input.
    const std::string& m_Bytes;
    size_t m_Pos = 0;
};

class MemoryOutput : public ks::net::VCDiffOutput {
public:
    explicit MemoryOutput(std::string initial = std::string()) : m_Bytes(std::move(initial)) {}
    uint64_t Size() const override { return m_Bytes.size(); }
    bool ReadAt(uint64_t offset, void* destination, uint32_t count) override
    {
        // Compares count with the bytes after offset rather than adding, so offset plus count
        // cannot wrap; with 10 bytes, offset 8 and count 3 fail.
        if (offset > m_Bytes.size() || count > m_Bytes.size() - offset)
            return false;
        memcpy(destination, m_Bytes.data() + offset, count);
        return true;
    }
    bool Write(const void* data, uint32_t count) override
    {
        m_Bytes.append(static_cast<const char*>(data), count);
        return true;
    }
    const std::string& Bytes() const { return m_Bytes; }

private:
    std::string m_Bytes;
};

// A source is an output that is only read.
using MemorySource = MemoryOutput;

}  // namespace kstest
