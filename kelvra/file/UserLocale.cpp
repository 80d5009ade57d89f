// User locale: language and region codes and the code page they pick.
#include "file/UserLocale.h"

#include <windows.h>

namespace ks::win32 {

namespace {

// Buffer length in UTF-16 units for GetUserDefaultLocaleName, terminator included.
constexpr int kLocaleNameUnits = 85;

// The two parts of the user's locale name, or false.
bool UserLocaleParts(std::vector<std::string>& parts)
{
    wchar_t name[kLocaleNameUnits] = {};
    // The count returned includes the terminating null, so "ko-KR" gives 6 and the narrow copy
    // below takes name + 5; zero or less means the call failed.
    const int units = GetUserDefaultLocaleName(name, kLocaleNameUnits);
    if (units <= 0)
        return false;
    std::string narrow;
    WideToNarrowTruncating(narrow, name, name + (units - 1));
    SplitByDash(parts, narrow);
    // A name with a script part such as "zh-Hans-CN" splits into three parts and is refused here,
    // so callers of this helper may read parts[1] directly.
    return parts.size() == 2;
}

bool LanguageFromParts(const std::vector<std::string>& parts, std::string& out)
{
    if (parts.size() != 2)
        return false;
    if (parts[0] == "zh") {
        const std::string& region = parts[1];
        // Only the traditional-script regions map to "zh-cht"; any other region, including one not
        // listed, falls to "zh-chs".
        out = (region == "HK" || region == "MO" || region == "TW") ? "zh-cht" : "zh-chs";
    } else {
        out = parts[0];
    }
    return true;
}

}  // namespace

void SplitByDash(std::vector<std::string>& parts, const std::string& text)
{
    parts.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t dash = text.find('-', pos);
        if (dash == std::string::npos)
            dash = text.size();
        parts.push_back(text.substr(pos, dash - pos));
        // Stepping past the dash means a text ending in "-" stops with pos equal to its size and
        // adds no empty part; an empty text yields no parts.
        pos = dash + 1;
    }
}

void WideToNarrowTruncating(std::string& out, const wchar_t* begin, const wchar_t* end)
{
    out.clear();
    for (const wchar_t* p = begin; p < end; ++p)
        out.push_back(static_cast<char>(*p & 0xFF));
}

bool LanguageCodeFromLocaleName(const std::string& localeName, std::string& out)
{
    std::vector<std::string> parts;
    SplitByDash(parts, localeName);
    return LanguageFromParts(parts, out);
}

bool CountryCodeFromLocaleName(const std::string& localeName, std::string& out)
{
    std::vector<std::string> parts;
    SplitByDash(parts, localeName);
    if (parts.size() != 2)
        return false;
    out = parts[1];
    return true;
}

uint32_t CodePageForLanguage(const std::string& languageCode)
{
    if (languageCode == "zh-cht")
        return 950;
    if (languageCode == "zh-chs")
        return 936;
    if (languageCode == "ko")
        return 949;
    if (languageCode == "ja")
        return 932;
    if (languageCode == "th")
        return 874;
    // Also reached with an empty code, which is what CodePageForUserLanguage passes when the
    // locale name cannot be read or split in two.
    return GetACP();
}

bool UserLanguageCode(std::string& out)
{
    std::vector<std::string> parts;
    if (!UserLocaleParts(parts))
        return false;
    return LanguageFromParts(parts, out);
}

bool UserCountryCode(std::string& out)
{
    std::vector<std::string> parts;
    if (!UserLocaleParts(parts))
        return false;
    out = parts[1];
    return true;
}

uint32_t CodePageForUserLanguage()
{
    std::string language;
    UserLanguageCode(language);
    return CodePageForLanguage(language);
}

}  // namespace ks::win32
