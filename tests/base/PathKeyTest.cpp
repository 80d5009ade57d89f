/*
 * Checks MakePathKey against fixed 64-bit keys. Upper and lower ASCII case give the same key, as
 * do '/' and '\\'. Bytes above 0x7F are not folded. Only the given length is read. The low 32 bits
 * come from MakePathKeyLow, whose top byte holds the length modulo 256: "abc" gives 0x03, and
 * "Data/UI/main_ui_0.png" (21 bytes) gives 0x15.
 */
#include "base/PathKey.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using ks::base::MakePathKey;
using ks::base::MakePathKeyLow;

namespace {

struct KeyCase {
    const char* name;
    std::string text;
    uint64_t key;
};

// Narrows the size to int32_t and returns the key as signed, so comparisons with the table cast it
// back to uint64_t.
int64_t Key(const std::string& s) { return MakePathKey(s.data(), static_cast<int32_t>(s.size())); }

TEST(PathKey, KnownValues)
{
    const KeyCase cases[] = {
        {"lower", "abc", 0xDEE980AD03000123ull},
        {"upper", "ABC", 0xDEE980AD03000123ull},
        {"backslash", "a\\b", 0xE28C4AA703000123ull},
        {"slash", "a/b", 0xE28C4AA703000123ull},
        {"empty", "", 0},
        {"latin1 e-acute is -23", "\xE9", 0xAF6AC02A00FFFFE9ull},
        {"utf8 e-acute", "\xC3\xA9", 0x1A65202601FFFF86ull},
        {"upper E-acute not folded", "\xC9", 0xA38EF00A00FFFFC9ull},
        {"length 256 wraps the top byte", std::string(256, 'x'), 0xE787A50000007800ull},
        {"mixed path", "Data/UI/main_ui_0.png", 0x821BC37D15000834ull},
        {"mixed path, other case and separators", "data\\ui\\MAIN_UI_0.PNG", 0x821BC37D15000834ull},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(static_cast<uint64_t>(Key(c.text)), c.key) << c.name;
}

TEST(PathKey, LowWordDependsOnLengthAndFirstByteOnly)
{
    EXPECT_EQ(MakePathKeyLow("abc", 3), 0x03000123u);
    EXPECT_EQ(MakePathKeyLow("axy", 3), MakePathKeyLow("abc", 3));
    // The low words match, so these keys differ only in their high word.
    EXPECT_NE(Key("axy"), Key("abc"));
    EXPECT_EQ(MakePathKeyLow("", 0), 0u);
    // Length 256 puts 0 in the top byte, like the empty text, but its key is not 0.
    const std::string s(256, 'x');
    EXPECT_EQ(MakePathKeyLow(s.data(), 256) >> 24, 0u);
    EXPECT_NE(Key(s), 0);
}

TEST(PathKey, ReadsOnlyTheGivenLength)
{
    const char text[] = "abcdef";
    // Only 3 of the 6 bytes are passed, and the result must match the key of "abc": bytes past the
    // length don't count.
    EXPECT_EQ(MakePathKey(text, 3), Key("abc"));
}

}  // namespace
