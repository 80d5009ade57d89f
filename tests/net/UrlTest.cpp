// Joining a request URL, and percent-encoding file names for download URLs.
#include "net/HttpUrl.h"

#include <gtest/gtest.h>

#include <string>

using ks::net::HTTP_JoinUrl;
using ks::net::HTTP_URLEncode;

TEST(HttpUrl, JoinRules)
{
    struct Case {
        const char* url;
        const char* api;
        bool ok;
        const char* joined;
        bool https;
    };
    const Case cases[] = {
        {"12345", "api", false, "", false},  // fewer than 6 characters
        {nullptr, "api", false, "", false},
        {"123456", nullptr, true, "http://123456", false},
        {"127.0.0.1:80/x", "", true, "http://127.0.0.1:80/x", false},  // no scheme: http put in front
        {"https://h.example/base", "api/v", true, "https://h.example/base/api/v", true},
        {"https://h.example/base/", "api/v", true, "https://h.example/base/api/v", true},  // one "/"
        {"https://h.example/base/", "", true, "https://h.example/base/", true},            // empty api
        {"https://h.example/base", nullptr, true, "https://h.example/base", true},
        {"HTTPS://H.EXAMPLE/", "a", true, "HTTPS://H.EXAMPLE/a", true},  // the scheme ignores case
        {"Http://h.example", "a", true, "Http://h.example/a", false},
        {"ftp://h.example/x", "", true, "http://ftp://h.example/x", false},
    };
    for (const Case& c : cases) {
        // Preset, so a refused join can be shown to leave the output untouched.
        std::string out = "unchanged";
        bool https = false;
        EXPECT_EQ(HTTP_JoinUrl(out, https, c.url, c.api), c.ok) << (c.url ? c.url : "(null)");
        if (!c.ok) {
            EXPECT_EQ(out, "unchanged");
            continue;
        }
        EXPECT_EQ(out, c.joined) << c.url;
        EXPECT_EQ(https, c.https) << c.url;
    }
}

TEST(HttpUrl, EncodeKeepsOnlyTheUnreservedBytes)
{
    const struct {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"a b/c.txt", "a%20b%2Fc.txt"},
        {"~-_.", "~-_."},
        {"", ""},
        {"AZaz09", "AZaz09"},
        {"%+?&=#:\\", "%25%2B%3F%26%3D%23%3A%5C"},
        {"\xEC\x95\x88\x7F", "%EC%95%88%7F"},  // each byte of UTF-8 on its own, upper-case digits
        {"Launcher/bin/x.exe", "Launcher%2Fbin%2Fx.exe"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(HTTP_URLEncode(c.text), c.encoded) << c.text;
    // A null text gives a null result, not an empty string.
    EXPECT_EQ(HTTP_URLEncode(nullptr), nullptr);
}

TEST(HttpUrl, EncodeGrowsForLongTexts)
{
    // Each "/" becomes the 3 characters "%2F", so 100000 input bytes give 300000 output bytes.
    const std::string text(100000, '/');
    std::string expected;
    for (size_t i = 0; i < text.size(); ++i)
        expected += "%2F";
    // Copied into a std::string before the next call, because the returned pointer refers to a
    // buffer the following call reuses.
    EXPECT_EQ(std::string(HTTP_URLEncode(text.c_str())), expected);
    EXPECT_STREQ(HTTP_URLEncode("x y"), "x%20y");  // the buffer is reused, not appended to
}
