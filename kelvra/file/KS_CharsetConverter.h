// Text conversion between two fixed encodings, with every result remembered by its source bytes.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "base/K_Lock.h"
#include "base/K_Object.h"

namespace ks::file {

// Encoding codes of a converter pair; any other value means the system ANSI code page.
enum KS_CharsetCode : int32_t {
    CHARSET_CP949 = 0,
    CHARSET_UTF8 = 1,
    CHARSET_UTF16 = 2,  // little-endian, as Windows wide strings
    CHARSET_CP932 = 3,
    CHARSET_CP874 = 4,
    CHARSET_CP936 = 5,
    CHARSET_CP950 = 6,
    CHARSET_ANSI = 7,
};

class KS_CharsetConverter : public ks::base::K_Object {
public:
    KS_CharsetConverter();
    ~KS_CharsetConverter() override;
    void Reset() override;

    // Sets the pair and forgets every cached result.
    void SetPair(int32_t fromCode, int32_t toCode);
    int32_t GetFromCode() const { return m_FromCode; }
    int32_t GetToCode() const { return m_ToCode; }

    // Converts the `length` bytes of `text` and copies the result to `out` when it fits
    // `capacity` (out is not terminated; callers clear it). Returns the bytes written, 0 when
    // nothing fits or the pair has no UTF-8 side. Safe from several threads at once.
    // To UTF-8, a capacity of exactly (first character's bytes + 1) yields that character alone;
    // UTF-8 to UTF-16 with capacity 5 yields the first UTF-16 unit alone.
    int32_t ConvertString(uint8_t* out, int32_t capacity, const char* text, int32_t length);

    // Visible characters of a UTF-8 text: spaces after the first character and closed "<...>"
    // tags count nothing.
    static int32_t GetUTF8CharLength(const char* text);

private:
    // Whole converted form of the source bytes; empty when the pair converts nothing.
    std::string Convert(const std::string& source) const;

    int32_t m_FromCode;
    int32_t m_ToCode;
    std::map<std::string, std::string> m_Cache;
    // The main thread and the HTTP response thread both convert.
    ks::base::K_Lock m_Lock;
};

}  // namespace ks::file
