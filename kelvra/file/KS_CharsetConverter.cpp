// Charset converter: Windows code-page conversion, a result cache and the capacity rules.
#include "file/KS_CharsetConverter.h"

#include <windows.h>

#include <cstring>

#include "base/Logger.h"

namespace ks::file {

namespace {

// CHARSET_UTF16, CHARSET_ANSI and any unknown code fall through to the process ANSI code page;
// Convert handles UTF-16 itself without a code page.
UINT CodePageOf(int32_t code)
{
    switch (code) {
    case CHARSET_CP949:
        return 949;
    case CHARSET_UTF8:
        return CP_UTF8;
    case CHARSET_CP932:
        return 932;
    case CHARSET_CP874:
        return 874;
    case CHARSET_CP936:
        return 936;
    case CHARSET_CP950:
        return 950;
    default:
        return GetACP();
    }
}

std::wstring ToWide(UINT codePage, const std::string& text)
{
    const int n = static_cast<int>(text.size());
    // The first call only measures with a null buffer and the second fills a string of exactly
    // that many units; empty input or a failed conversion gives an empty result.
    const int units = MultiByteToWideChar(codePage, 0, text.data(), n, nullptr, 0);
    if (units <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), n, &wide[0], units);
    return wide;
}

std::string FromWide(UINT codePage, const std::wstring& wide)
{
    const int n = static_cast<int>(wide.size());
    if (n == 0)
        return {};
    const int bytes = WideCharToMultiByte(codePage, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string text(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), n, &text[0], bytes, nullptr, nullptr);
    return text;
}

// Bytes of the UTF-8 sequence that starts with `lead`; 0 for a byte that starts none.
int32_t SequenceLength(unsigned char lead, bool fourByte)
{
    // For example 0xE4 gives 3, while a continuation byte such as 0x80 gives 0; with fourByte
    // false, a 0xF0 lead also gives 0.
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if (fourByte && (lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

}  // namespace

KS_CharsetConverter::KS_CharsetConverter() : m_FromCode(CHARSET_UTF8), m_ToCode(CHARSET_UTF16) {}

KS_CharsetConverter::~KS_CharsetConverter() {}

void KS_CharsetConverter::Reset() {}

void KS_CharsetConverter::SetPair(int32_t fromCode, int32_t toCode)
{
    ks::base::K_Lock::Scope hold(m_Lock);
    m_FromCode = fromCode;
    m_ToCode = toCode;
    // Cached results belong to the old pair, so they must go.
    m_Cache.clear();
}

std::string KS_CharsetConverter::Convert(const std::string& source) const
{
    if (m_ToCode == CHARSET_UTF8) {
        std::wstring wide;
        if (m_FromCode == CHARSET_UTF16)
            wide.assign(reinterpret_cast<const wchar_t*>(source.data()), source.size() / 2);
        else
            wide = ToWide(CodePageOf(m_FromCode), source);
        return FromWide(CP_UTF8, wide);
    }
    if (m_FromCode == CHARSET_UTF8) {
        const std::wstring wide = ToWide(CP_UTF8, source);
        if (m_ToCode == CHARSET_UTF16)
            return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
        return FromWide(CodePageOf(m_ToCode), wide);
    }
    // Neither side is UTF-8, so the result is empty and ConvertString returns 0.
    return {};
}

int32_t KS_CharsetConverter::ConvertString(uint8_t* out, int32_t capacity, const char* text,
                                           int32_t length)
{
    if (!out || capacity <= 0 || !text || length <= 0)
        return 0;
    const std::string key(text, static_cast<size_t>(length));

    ks::base::K_Lock::Scope hold(m_Lock);
    auto found = m_Cache.find(key);
    if (found == m_Cache.end())
        found = m_Cache.emplace(key, Convert(key)).first;
    // The whole result is cached, so every call, hit or not, honours its own capacity.
    const std::string& result = found->second;
    const int32_t size = static_cast<int32_t>(result.size());
    if (size == 0)
        return 0;

    int32_t copy = 0;
    if (m_ToCode == CHARSET_UTF8) {
        // For a 6-byte result whose first sequence is 3 bytes: capacity 4 copies 3, capacity 8
        // copies 6, capacities 5 to 7 copy nothing. An invalid lead (first 0) skips the first
        // rule.
        const int32_t first = SequenceLength(static_cast<unsigned char>(result[0]), true);
        if (first > 0 && capacity == first + 1)
            copy = first;
        else if (capacity > first + 1 && size + 1 < capacity)
            copy = size;
    } else if (m_FromCode == CHARSET_UTF8 && m_ToCode == CHARSET_UTF16) {
        // Other capacities need two spare bytes: a 6-byte result copies only at capacity 9 or
        // more.
        if (capacity == 5)
            copy = 2;
        else if (size + 2 < capacity)
            copy = size;
    } else if (size + 1 < capacity) {
        copy = size;
    }
    memcpy(out, result.data(), static_cast<size_t>(copy));
    return copy;
}

int32_t KS_CharsetConverter::GetUTF8CharLength(const char* text)
{
    if (!text) {
        ks::base::Logger::Report(nullptr, "ks::font::KS_CharsetConverter::GetUTF8CharLength",
                                 "# c_szUTF8 is NULL!");
        return 0;
    }
    const size_t total = strlen(text);
    if (total == 0)
        return 0;

    // The first character counts whatever it is.
    int32_t count = 1;
    size_t pos = 0;
    for (;;) {
        const size_t step = static_cast<size_t>(SequenceLength(static_cast<unsigned char>(text[pos]), false));
        // Stops at a byte that starts no sequence, or when the step reaches the end of the text.
        // For "ab": 'b' is counted, then its step of 1 equals the bytes left, so the result is 2.
        if (step == 0 || step >= total - pos)
            return count;
        pos += step;
        // A space is passed without counting; its own one-byte step comes on the next round.
        if (text[pos] == ' ')
            continue;
        if (text[pos] == '<') {
            // A closed tag counts nothing; an unclosed "<" is an ordinary character.
            if (const char* close = strchr(text + pos + 1, '>')) {
                // pos lands on the '>' itself, whose one-byte step then skips it: "a<b>c" counts
                // 'a' and 'c', giving 2.
                pos = static_cast<size_t>(close - text);
                continue;
            }
        }
        ++count;
    }
}

}  // namespace ks::file
