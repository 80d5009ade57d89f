/*
 * Checks that KS_CharsetConverter converts text between code pages, UTF-8 and UTF-16 within an
 * output capacity, and that KS_CharsetConvManager hands out one converter per pair. The Convert
 * helper builds a new converter for every call and fills the buffer past the capacity with a
 * marker byte. It then rejects any result that changed bytes beyond the length it reported, so
 * each case checks both the text and its bounds. Later tests reuse one converter to check that
 * cached results still respect the capacity and that two threads can share it.
 */
#include "file/KS_CharsetConverter.h"
#include "file/KS_CharsetConvManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace ks::file;

namespace {

// The same two characters in UTF-8 and in one code page.
struct Sample {
    const char* name;
    int32_t code;
    std::string utf8;
    std::string native;
};

// Each sample holds the same characters in UTF-8 and in one code page; the capacity cases depend
// only on the two lengths.
const Sample kSamples[] = {
    {"Korean 949", CHARSET_CP949, "\xEA\xB0\x80\xEB\x82\x98", "\xB0\xA1\xB3\xAA"},
    {"Japanese 932", CHARSET_CP932, "\xE6\x97\xA5\xE6\x9C\xAC", "\x93\xFA\x96\x7B"},
    {"Simplified Chinese 936", CHARSET_CP936, "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},
    {"Traditional Chinese 950", CHARSET_CP950, "\xE4\xB8\xAD\xE6\x96\x87", "\xA4\xA4\xA4\xE5"},
    {"Thai 874", CHARSET_CP874, "\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2", "\xE4\xB7\xC2"},
};

// A fresh converter per call, so that no earlier result answers from the cache.
std::string Convert(int32_t from, int32_t to, const std::string& text, int32_t capacity)
{
    KS_CharsetConverter converter;
    converter.SetPair(from, to);
    // 16 spare bytes of 0xCC beyond the capacity catch any write past it.
    std::vector<uint8_t> out(static_cast<size_t>(capacity) + 16, 0xCC);
    const int32_t n = converter.ConvertString(out.data(), capacity, text.data(),
                                              static_cast<int32_t>(text.size()));
    // Nothing past the reported bytes is touched.
    for (size_t i = static_cast<size_t>(n > 0 ? n : 0); i < out.size(); ++i) {
        if (out[i] != 0xCC)
            return "wrote past its result";
    }
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n > 0 ? n : 0));
}

// The cases use these first three bytes as the first character of each sample.
std::string FirstCharacter(const std::string& utf8) { return utf8.substr(0, 3); }

TEST(CharsetConverter, CodePageToUtf8Capacities)
{
    for (const Sample& s : kSamples) {
        const int32_t n = static_cast<int32_t>(s.utf8.size());
        struct Case {
            const char* name;
            int32_t capacity;
            std::string result;
        };
        // For text of n UTF-8 bytes, capacity n + 1 gives nothing and n + 2 gives all of it, while
        // one character fits in its bytes + 1. Capacity 3 is below one character and gives
        // nothing.
        const Case cases[] = {
            {"too small", 3, ""},
            {"first character exactly (its bytes + 1)", 4, FirstCharacter(s.utf8)},
            {"whole text without room for a 0", n + 1, ""},
            {"whole text exactly", n + 2, s.utf8},
            {"ample", 2048, s.utf8},
        };
        for (const Case& c : cases)
            EXPECT_EQ(Convert(s.code, CHARSET_UTF8, s.native, c.capacity), c.result) << s.name << ", " << c.name;
    }
}

TEST(CharsetConverter, Utf8ToCodePageCapacities)
{
    for (const Sample& s : kSamples) {
        const int32_t n = static_cast<int32_t>(s.native.size());
        // Converting from UTF-8 follows the same rule: code-page text of n bytes needs capacity n
        // + 2.
        EXPECT_EQ(Convert(CHARSET_UTF8, s.code, s.utf8, n), "") << s.name << ", too small";
        EXPECT_EQ(Convert(CHARSET_UTF8, s.code, s.utf8, n + 1), "") << s.name << ", no room for a 0";
        EXPECT_EQ(Convert(CHARSET_UTF8, s.code, s.utf8, n + 2), s.native) << s.name << ", exact";
        EXPECT_EQ(Convert(CHARSET_UTF8, s.code, s.utf8, 2048), s.native) << s.name << ", ample";
    }
}

TEST(CharsetConverter, Utf16BothWays)
{
    const std::string ga = "\xEA\xB0\x80", gana = "\xEA\xB0\x80\xEB\x82\x98";
    const std::string ga16("\x00\xAC", 2), gana16("\x00\xAC\x98\xB0", 4);
    struct Case {
        const char* name;
        int32_t from, to;
        std::string text;
        int32_t capacity;
        std::string result;
    };
    // Two syllables are 6 UTF-8 bytes and 4 UTF-16 bytes. Capacity 5 fits one 2-byte unit, 6 gives
    // nothing and 7 fits both. The other way, the 6 UTF-8 bytes need more than 7, and capacity 4
    // fits the first 3-byte character.
    const Case cases[] = {
        {"one syllable, capacity 5", CHARSET_UTF8, CHARSET_UTF16, ga, 5, ga16},
        {"two syllables, capacity 5: first unit only", CHARSET_UTF8, CHARSET_UTF16, gana, 5, ga16},
        {"two syllables, no room for a wide 0", CHARSET_UTF8, CHARSET_UTF16, gana, 6, ""},
        {"two syllables, exact", CHARSET_UTF8, CHARSET_UTF16, gana, 7, gana16},
        {"two syllables, too small", CHARSET_UTF8, CHARSET_UTF16, gana, 3, ""},
        {"wide to UTF-8, ample", CHARSET_UTF16, CHARSET_UTF8, gana16, 2048, gana},
        {"wide to UTF-8, first character", CHARSET_UTF16, CHARSET_UTF8, gana16, 4, ga},
        {"wide to UTF-8, too small", CHARSET_UTF16, CHARSET_UTF8, gana16, 7, ""},
        {"ASCII to wide", CHARSET_UTF8, CHARSET_UTF16, "ab", 2048, std::string("a\0b\0", 4)},
        {"ASCII first character", CHARSET_UTF16, CHARSET_UTF8, std::string("a\0b\0", 4), 2, "a"},
        {"odd wide byte count drops the half unit", CHARSET_UTF16, CHARSET_UTF8, std::string("a\0b", 3), 64, "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Convert(c.from, c.to, c.text, c.capacity), c.result) << c.name;
}

TEST(CharsetConverter, FourByteCharactersConvert)
{
    // A surrogate pair of 4 UTF-16 bytes becomes one 4-byte UTF-8 character; capacity 5 fits it
    // and stops before the following "a".
    const std::string smile16("\x3D\xD8\x00\xDE", 4), smile = "\xF0\x9F\x98\x80";
    EXPECT_EQ(Convert(CHARSET_UTF16, CHARSET_UTF8, smile16, 2048), smile);
    EXPECT_EQ(Convert(CHARSET_UTF16, CHARSET_UTF8, smile16 + std::string("a\0", 2), 5), smile);
    EXPECT_EQ(Convert(CHARSET_UTF8, CHARSET_UTF16, smile + "a", 2048), smile16 + std::string("a\0", 2));
}

TEST(CharsetConverter, PairsWithoutUtf8ConvertNothing)
{
    // In both pairs neither side is UTF-8, and the result is empty.
    EXPECT_EQ(Convert(CHARSET_CP949, CHARSET_CP932, "\xB0\xA1", 2048), "");
    EXPECT_EQ(Convert(CHARSET_UTF16, CHARSET_CP949, std::string("\x00\xAC", 2), 2048), "");
}

TEST(CharsetConverter, ReadsExactlyTheGivenBytes)
{
    KS_CharsetConverter converter;
    converter.SetPair(CHARSET_UTF8, CHARSET_UTF16);
    // No terminating 0 after the three bytes.
    const char unterminated[3] = {'\xEA', '\xB0', '\x80'};
    uint8_t out[64] = {};
    // The given length, not a terminating 0, limits the input: three bytes give one 2-byte unit.
    EXPECT_EQ(converter.ConvertString(out, 64, unterminated, 3), 2);
    EXPECT_EQ(memcmp(out, "\x00\xAC", 2), 0);

    // The same bytes under two lengths are two texts.
    const char* gana = "\xEA\xB0\x80\xEB\x82\x98";
    EXPECT_EQ(converter.ConvertString(out, 64, gana, 3), 2);
    EXPECT_EQ(converter.ConvertString(out, 64, gana, 6), 4);
    // A length of 0 or -1, a null output or a null input each give 0.
    EXPECT_EQ(converter.ConvertString(out, 64, gana, 0), 0);
    EXPECT_EQ(converter.ConvertString(out, 64, gana, -1), 0);
    EXPECT_EQ(converter.ConvertString(nullptr, 64, gana, 6), 0);
    EXPECT_EQ(converter.ConvertString(out, 64, nullptr, 6), 0);
}

TEST(CharsetConverter, CacheHitHonoursTheNewCapacity)
{
    const char* gana = "\xEA\xB0\x80\xEB\x82\x98";
    KS_CharsetConverter converter;
    converter.SetPair(CHARSET_UTF8, CHARSET_UTF16);
    uint8_t out[64] = {};
    // The first call caches the text's result, but each repeat must still cut it to the new
    // capacity: 5 gives 2 bytes, 64 gives all 4, 6 gives none.
    EXPECT_EQ(converter.ConvertString(out, 5, gana, 6), 2);
    EXPECT_EQ(converter.ConvertString(out, 64, gana, 6), 4);
    EXPECT_EQ(memcmp(out, "\x00\xAC\x98\xB0", 4), 0);
    EXPECT_EQ(converter.ConvertString(out, 6, gana, 6), 0);
    EXPECT_EQ(converter.ConvertString(out, 5, gana, 6), 2);

    // A new pair forgets what the old one produced.
    converter.SetPair(CHARSET_UTF8, CHARSET_CP949);
    // After SetPair the same input is converted again, this time into 4 bytes of code-page text.
    EXPECT_EQ(converter.ConvertString(out, 64, gana, 6), 4);
    EXPECT_EQ(memcmp(out, "\xB0\xA1\xB3\xAA", 4), 0);
}

TEST(CharsetConverter, TwoThreadsShareOneConverter)
{
    KS_CharsetConverter converter;
    converter.SetPair(CHARSET_CP949, CHARSET_UTF8);
    // Each thread converts its own texts: "가" followed by a number, many of them new to the cache.
    auto work = [&converter](int base, bool* ok) {
        for (int i = 0; i < 3000; ++i) {
            // Bases 0 and 500 with i % 1000 make the two threads' numbers overlap from 500 to 999,
            // so both read and add the same cache entries; each text comes up three times in 3000
            // rounds.
            const std::string text = "\xB0\xA1" + std::to_string(base + i % 1000);
            uint8_t out[64] = {};
            const int32_t n = converter.ConvertString(out, 64, text.data(), static_cast<int32_t>(text.size()));
            const std::string expected = "\xEA\xB0\x80" + std::to_string(base + i % 1000);
            if (std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)) != expected)
                *ok = false;
        }
    };
    bool ok1 = true, ok2 = true;
    std::thread a(work, 0, &ok1), b(work, 500, &ok2);
    a.join();
    b.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

TEST(CharsetConverter, Utf8CharLength)
{
    struct Case {
        const char* text;
        int32_t count;
    };
    const Case cases[] = {
        {"", 0},
        {"a", 1},
        {"a b", 2},
        {"a<b>c", 2},
        {"<b>c", 4},  // a tag at the very start is counted as characters
        {"\xEA\xB0\x80 \xEB\x82\x98", 2},
        {"a<color=#FF0000>red</color>!", 5},
        {" a", 2},      // the first character counts even as a space
        {"ab   ", 2},
        {"a<b", 3},     // an unclosed "<" is an ordinary character
        {"a<<b>c", 2},  // the tag runs from the first "<" to the first ">"
        {"a>b", 3},
        {"a\x80z", 2},  // a stray continuation byte counts, then ends the count
    };
    // Spaces after the first character are not counted ("a b" and "ab   " give 2), and a closed
    // tag after it is skipped, so the colour markup case counts a, r, e, d and "!".
    for (const Case& c : cases)
        EXPECT_EQ(KS_CharsetConverter::GetUTF8CharLength(c.text), c.count) << c.text;
    // Null counts as 0.
    EXPECT_EQ(KS_CharsetConverter::GetUTF8CharLength(nullptr), 0);
}

TEST(CharsetConvManager, OneConverterPerPair)
{
    KS_CharsetConvManager* manager = KS_CharsetConvManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    KS_CharsetConverter* koToUtf8 = manager->GetConverter(CHARSET_CP949, CHARSET_UTF8);
    ASSERT_NE(koToUtf8, nullptr);
    EXPECT_EQ(koToUtf8->GetFromCode(), CHARSET_CP949);
    EXPECT_EQ(koToUtf8->GetToCode(), CHARSET_UTF8);
    // Asking again for the same pair returns the same converter, and the count checked below shows
    // the repeat adds no reference.
    EXPECT_EQ(manager->GetConverter(CHARSET_CP949, CHARSET_UTF8), koToUtf8);

    KS_CharsetConverter* reverse = manager->GetConverter(CHARSET_UTF8, CHARSET_CP949);
    ASSERT_NE(reverse, nullptr);
    EXPECT_NE(reverse, koToUtf8);
    EXPECT_EQ(manager->Find(koToUtf8->m_ID), koToUtf8);
    EXPECT_EQ(koToUtf8->m_RefCount, 1);

    uint8_t out[2048] = {};
    EXPECT_EQ(koToUtf8->ConvertString(out, 2048, "\xB0\xA1\xB3\xAA", 4), 6);
    EXPECT_EQ(memcmp(out, "\xEA\xB0\x80\xEB\x82\x98", 6), 0);
}

TEST(CharsetConvManager, ThreadsAskingForOnePairGetOneConverter)
{
    KS_CharsetConvManager* manager = KS_CharsetConvManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    // The manager is shared by every test, so growth is measured from the live count before the
    // threads start.
    const size_t before = manager->m_Live.size();
    KS_CharsetConverter* seen[2][200] = {};
    // Ten to-codes, 100 to 109, make ten pairs that both threads ask for. Each slot must hold the
    // same converter in both threads, and only ten are added.
    auto ask = [manager, &seen](int t) {
        for (int i = 0; i < 200; ++i)
            seen[t][i] = manager->GetConverter(CHARSET_CP932, 100 + i % 10);
    };
    std::thread a(ask, 0), b(ask, 1);
    a.join();
    b.join();
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(seen[0][i], seen[1][i]) << i;
    EXPECT_EQ(manager->m_Live.size(), before + 10);
}

}  // namespace
