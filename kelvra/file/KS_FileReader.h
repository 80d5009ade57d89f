// A pooled cursor over one whole file: bytes and text lines.
#pragma once
#include "base/K_Object.h"

#include <cstdint>
#include <string>

namespace ks::file {

class KS_FileBuffer;

class KS_FileReader : public ks::base::K_Object {
public:
    KS_FileReader();
    ~KS_FileReader() override;
    // Empties the path and gives the buffer back to its pool.
    void Reset() override;

    void Init() { m_pos = 0; }
    // Loads the whole file through the pack front and inflates an MKZ container.
    // The read position is kept. False when the file cannot be read or its container
    // is malformed.
    bool Create(const char* path);

    // One line: LF or NUL ends it, CR is dropped, a last line without an end counts.
    // False at the end.
    bool ReadText(std::string& out);
    // count bytes, or nothing and false when fewer are left.
    bool Read(void* destination, uint32_t count);
    bool IsEnd() const;
    bool IsEOF() const { return IsEnd(); }
    // Beyond the end moves to the end and gives false.
    bool Seek(uint32_t position);

    uint32_t GetPos() const { return m_pos; }
    uint32_t GetSize() const;
    uint32_t GetLeftSize() const;
    uint8_t* GetBuffer() const;
    const char* GetFilename() const { return m_Path.c_str(); }

    std::string m_Path;
    KS_FileBuffer* m_fileBuf;
    uint32_t m_pos;
};

}  // namespace ks::file
