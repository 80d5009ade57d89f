/*
 * Checks the locale and path helpers against fixed tables: parsing dash-separated locale names
 * into language and country codes, the code page each language maps to, splitting text on dashes,
 * wide/narrow path conversion, separator swapping and relative paths. Each test loops over a case
 * table and tags every failure with its input, so the failing row can be read from the output. The
 * conversion results come from scratch slots whose position K_MemoryManager exposes, so the slot
 * test first advances that shared index to 0 before measuring how many slots one conversion takes.
 */
#include "base/K_MemoryManager.h"
#include "file/PathConversion.h"
#include "file/UserLocale.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

using namespace ks::win32;
using ks::base::K_MemoryManager;

namespace {

TEST(UserLocale, CodesFromLocaleNames)
{
    // Languages the table does not map fall back to the system ANSI code page, so the rows for
    // them take their expected value from the running machine.
    const uint32_t ansi = GetACP();
    struct Case {
        const char* locale;
        bool ok;
        const char* language;
        const char* country;
        uint32_t codePage;
    };
    // ok is the expected return of both parsers, and "keep" in language or country means the
    // output string must still hold its starting value after the call.
    const Case cases[] = {
        {"ko-KR", true, "ko", "KR", 949},
        {"ja-JP", true, "ja", "JP", 932},
        {"th-TH", true, "th", "TH", 874},
        {"zh-CN", true, "zh-chs", "CN", 936},
        {"zh-SG", true, "zh-chs", "SG", 936},
        {"zh-TW", true, "zh-cht", "TW", 950},
        {"zh-HK", true, "zh-cht", "HK", 950},
        {"zh-MO", true, "zh-cht", "MO", 950},
        {"en-US", true, "en", "US", ansi},
        {"de-DE", true, "de", "DE", ansi},
        // Names without exactly two parts leave the output as it was.
        {"sr-Latn-RS", false, "keep", "keep", ansi},
        {"zh-Hant-TW", false, "keep", "keep", ansi},
        {"en", false, "keep", "keep", ansi},
        {"en-", false, "keep", "keep", ansi},
        {"", false, "keep", "keep", ansi},
    };
    for (const Case& c : cases) {
        // Seeded with "keep" so that a failing parse which wrote anything shows up as a mismatch.
        std::string language = "keep", country = "keep";
        EXPECT_EQ(LanguageCodeFromLocaleName(c.locale, language), c.ok) << c.locale;
        EXPECT_EQ(CountryCodeFromLocaleName(c.locale, country), c.ok) << c.locale;
        EXPECT_EQ(language, c.language) << c.locale;
        EXPECT_EQ(country, c.country) << c.locale;
        // After a failed parse the code page of an empty language is checked, which must be the
        // ANSI fallback; for zh-CN it is the parsed "zh-chs", not "zh", that maps to 936.
        EXPECT_EQ(CodePageForLanguage(c.ok ? language : std::string()), c.codePage) << c.locale;
    }
    // Whole-string comparison: a longer code is not a prefix match.
    EXPECT_EQ(CodePageForLanguage("kor"), ansi);
    // "zh" is itself a prefix of the mapped "zh-chs" and "zh-cht", so this checks the other
    // direction of the whole-string match.
    EXPECT_EQ(CodePageForLanguage("zh"), ansi);
}

TEST(UserLocale, SplitByDash)
{
    struct Case {
        const char* text;
        std::vector<std::string> parts;
    };
    // A trailing dash yields no empty last part, while a leading or doubled dash does: "a--b"
    // gives three parts with an empty middle one.
    const Case cases[] = {
        {"", {}},
        {"ko", {"ko"}},
        {"ko-KR", {"ko", "KR"}},
        {"a--b", {"a", "", "b"}},
        {"a-", {"a"}},
        {"-a", {"", "a"}},
        {"sr-Latn-RS", {"sr", "Latn", "RS"}},
    };
    // One vector is reused for every row and starts with a stale entry, so each row also proves
    // that SplitByDash replaces its output instead of appending to it.
    std::vector<std::string> parts = {"stale"};
    for (const Case& c : cases) {
        SplitByDash(parts, c.text);
        EXPECT_EQ(parts, c.parts) << c.text;
    }
}

TEST(UserLocale, UserCodesAgreeWithTheLocaleName)
{
    // 85 is LOCALE_NAME_MAX_LENGTH, the Windows maximum for a locale name including its
    // terminator; a return of 0 means the call failed.
    wchar_t name[85] = {};
    ASSERT_GT(GetUserDefaultLocaleName(name, 85), 0);
    std::string narrow;
    WideToNarrowTruncating(narrow, name, name + wcslen(name));
    // The expected code is computed by the same parser from the same name, so the test holds
    // whatever locale the machine uses.
    std::string expected = "none", language = "none";
    const bool ok = LanguageCodeFromLocaleName(narrow, expected);
    EXPECT_EQ(UserLanguageCode(language), ok) << narrow;
    EXPECT_EQ(language, expected) << narrow;
    EXPECT_EQ(CodePageForUserLanguage(), CodePageForLanguage(ok ? expected : std::string())) << narrow;
}

TEST(PathConversion, WidePaths)
{
    struct Case {
        const char* path;
        const wchar_t* wide;
    };
    // Both separator kinds and spaces must survive unchanged in both directions.
    const Case cases[] = {
        {"", L""},
        {"/", L"/"},
        {"\\", L"\\"},
        {"C:/Quor Games/Launcher\\x.txt", L"C:/Quor Games/Launcher\\x.txt"},
    };
    for (const Case& c : cases) {
        const wchar_t* wide = ToWidePath(c.path);
        ASSERT_NE(wide, nullptr) << c.path;
        EXPECT_STREQ(wide, c.wide) << c.path;
        const char* narrow = ToNarrow(c.wide);
        ASSERT_NE(narrow, nullptr) << c.path;
        EXPECT_STREQ(narrow, c.path);
    }
    // A null wide string converts to null, not to an empty string.
    EXPECT_EQ(ToNarrow(nullptr), nullptr);
}

TEST(PathConversion, NonAsciiRoundTripInTheUserCodePage)
{
    // The byte 0xE9 and U+00E9 only correspond in code page 1252, so other user code pages skip
    // the test instead of failing it.
    if (CodePageForUserLanguage() != 1252)
        GTEST_SKIP() << "the sample is written for code page 1252";
    EXPECT_STREQ(ToWidePath("caf\xE9"), L"caf\u00E9");
    EXPECT_STREQ(ToNarrow(L"caf\u00E9"), "caf\xE9");
}

TEST(PathConversion, ScratchSlotsTaken)
{
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    struct Case {
        const char* name;
        size_t length;
        int32_t slots;
    };
    // 341 bytes fit in one slot but 342 do not, and 1,000 bytes take three; an empty path still
    // takes a slot.
    const Case cases[] = {
        {"empty path: one slot", 0, 1},
        {"341 bytes fit one slot", 341, 1},
        {"342 bytes need two", 342, 2},
        {"1,000 bytes need three", 1000, 3},
    };
    for (const Case& c : cases) {
        // Start where no wrap interferes.
        while (memory->ScratchIndex() != 0)
            memory->FormatScratch("x");
        const std::string path(c.length, 'p');
        const wchar_t* wide = ToWidePath(path);
        // Starting from index 0, the index after one conversion equals the number of slots it
        // took.
        EXPECT_EQ(memory->ScratchIndex(), c.slots) << c.name;
        // The content check shows that a result spanning several slots is still one contiguous
        // string, not cut at a slot boundary.
        EXPECT_EQ(std::wstring(wide), std::wstring(c.length, L'p')) << c.name;
    }
}

TEST(PathConversion, PathTooLongForTheRingIsEmpty)
{
    // 40,000 bytes is more than the scratch ring holds; both conversions then return an empty
    // string rather than null.
    const std::string path(40000, 'p');
    const wchar_t* wide = ToWidePath(path);
    ASSERT_NE(wide, nullptr);
    EXPECT_STREQ(wide, L"");
    const std::wstring longWide(40000, L'w');
    const char* narrow = ToNarrow(longWide.c_str());
    ASSERT_NE(narrow, nullptr);
    EXPECT_STREQ(narrow, "");
}

TEST(PathConversion, SeparatorsInPlace)
{
    struct Case {
        const char* text;
        const char* slashes;
        const char* backslashes;
    };
    // Conversion is in place and changes only separator characters; text without any comes back as
    // it was.
    const Case cases[] = {
        {"", "", ""},
        {"/", "/", "\\"},
        {"\\", "/", "\\"},
        {"C:\\a/b\\c", "C:/a/b/c", "C:\\a\\b\\c"},
        {"no separator", "no separator", "no separator"},
    };
    for (const Case& c : cases) {
        std::string a = c.text, b = c.text;
        BackSlashToSlash(a);
        SlashToBackSlash(b);
        EXPECT_EQ(a, c.slashes) << c.text;
        EXPECT_EQ(b, c.backslashes) << c.text;
    }
}

TEST(PathConversion, RelativePath)
{
    struct Case {
        const char* base;
        const char* path;
        bool ok;
        const char* result;
    };
    // On success path is replaced by its form relative to base, climbing with ".." out of base's
    // components; "AB" against base "A" is a sibling, not a child. A different drive or a relative
    // path returns false and leaves path untouched.
    const Case cases[] = {
        {"C:/A", "C:/A/x.txt", true, "x.txt"},
        {"C:/A", "C:/A", true, ""},
        {"C:/A", "C:/AB/x.txt", true, "../AB/x.txt"},
        {"C:/A/B", "C:/A/C/f.txt", true, "../C/f.txt"},
        {"C:/A/B/C", "C:/A/x.txt", true, "../../x.txt"},
        {"C:/A/B", "C:/A/Bx/y", true, "../Bx/y"},
        {"C:/A", "D:/x.txt", false, "D:/x.txt"},
        {"C:", "C:/x.txt", true, "x.txt"},
        {"C:/A", "x.txt", false, "x.txt"},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        EXPECT_EQ(RelativePath(c.base, path), c.ok) << c.base << " " << c.path;
        EXPECT_EQ(path, c.result) << c.base << " " << c.path;
    }
}

}  // namespace
