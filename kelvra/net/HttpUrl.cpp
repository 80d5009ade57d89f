// URL joining and percent-encoding.
#include "net/HttpUrl.h"

#include <cctype>
#include <cstring>

namespace ks::net {

namespace {

bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix) {
        if (std::tolower(static_cast<unsigned char>(*text)) != *prefix)
            return false;
    }
    return true;
}

bool IsUnreserved(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '~' ||
           c == '-' || c == '_' || c == '.';
}

}  // namespace

bool HTTP_JoinUrl(std::string& out, bool& https, const char* url, const char* api)
{
    if (!url || std::strlen(url) < 6)
        return false;
    if (StartsWithNoCase(url, "http")) {
        out = url;
        https = StartsWithNoCase(url, "https");
    } else {
        out = "http://";
        out += url;
        https = false;
    }
    if (api && *api) {
        // out holds at least 6 characters here, so back() is defined.
        if (out.back() != '/')
            out += '/';
        out += api;
    }
    return true;
}

bool HoldsLineBreakOrNul(std::string_view text)
{
    // The length 3 puts the NUL in the set; the literal alone would end at its first NUL.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

const char* HTTP_URLEncode(const char* text)
{
    static const char kHex[] = "0123456789ABCDEF";
    static std::string buffer;
    if (!text)
        return nullptr;
    buffer.clear();
    // Bytes are read as unsigned so that values from 0x80 up index kHex correctly: a space becomes
    // "%20", byte 0xE9 becomes "%E9".
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (IsUnreserved(*p)) {
            buffer += static_cast<char>(*p);
        } else {
            buffer += '%';
            buffer += kHex[*p >> 4];
            buffer += kHex[*p & 15];
        }
    }
    return buffer.c_str();
}

}  // namespace ks::net
