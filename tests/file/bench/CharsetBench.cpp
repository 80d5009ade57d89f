// Per-character conversion cost of the font path (UTF-8 to UTF-16, capacity 5): the first sight
// of each character against the cached answer afterwards.
#include "file/KS_CharsetConverter.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

using ks::file::KS_CharsetConverter;

namespace {

double Now()
{
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    // Counter ticks divided by ticks per second give seconds.
    return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

// Every Hangul syllable as UTF-8 (11,172 characters).
std::vector<std::string> Syllables()
{
    std::vector<std::string> all;
    // Each syllable from U+AC00 to U+D7A3 takes 3 bytes in UTF-8, so a 4-byte buffer is enough.
    for (wchar_t c = 0xAC00; c <= 0xD7A3; ++c) {
        char utf8[4] = {};
        const int n = WideCharToMultiByte(CP_UTF8, 0, &c, 1, utf8, sizeof(utf8), nullptr, nullptr);
        all.emplace_back(utf8, static_cast<size_t>(n));
    }
    return all;
}

}  // namespace

int main()
{
    const std::vector<std::string> text = Syllables();
    KS_CharsetConverter converter;
    // The pair is set once; each call then converts one syllable into the 5-byte buffer.
    converter.SetPair(ks::file::CHARSET_UTF8, ks::file::CHARSET_UTF16);
    uint8_t out[5];
    // The results are summed and printed, so each conversion's answer is used.
    long long sum = 0;

    double start = Now();
    for (const std::string& c : text)
        sum += converter.ConvertString(out, 5, c.data(), static_cast<int32_t>(c.size()));
    // The first pass sees each syllable once; the time is divided by 11,172 characters.
    const double first = (Now() - start) / static_cast<double>(text.size());

    const int rounds = 50;
    start = Now();
    // Fifty more rounds over the same texts measure the cached answer.
    for (int r = 0; r < rounds; ++r) {
        for (const std::string& c : text)
            sum += converter.ConvertString(out, 5, c.data(), static_cast<int32_t>(c.size()));
    }
    const double cached = (Now() - start) / static_cast<double>(text.size() * rounds);

    printf("characters: %zu (checksum %lld)\n", text.size(), sum);
    printf("first conversion: %.0f ns per character\n", first * 1e9);
    printf("cached answer:    %.0f ns per character (%zu cached texts)\n", cached * 1e9, text.size());
    return 0;
}
