// Text functions of the WinUtil set: separators, locale parts and charset conversion.
#include "win32/WinUtil.h"

#include "file/KS_CharsetConvManager.h"
#include "file/PathConversion.h"
#include "file/UserLocale.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace ks::win32 {

namespace {

using ks::file::KS_CharsetConverter;

constexpr int kLocaleNameUnits = 85;

// Part `index` of the system default locale name into `keep` when the name has exactly two.
const char* SystemLocalePart(size_t index, std::string& keep)
{
    wchar_t name[kLocaleNameUnits] = {};
    const int units = GetSystemDefaultLocaleName(name, kLocaleNameUnits);
    if (units > 0) {
        std::string narrow;
        WideToNarrowTruncating(narrow, name, name + (units - 1));
        std::vector<std::string> parts;
        SplitByDash(parts, narrow);
        if (parts.size() == 2)
            keep = parts[index];
    }
    return keep.c_str();
}

// The converter code of the user language's code page.
int32_t UserCharset()
{
    const std::string language = WinUtil_UserLanguage();
    if (language == "ko")
        return ks::file::CHARSET_CP949;
    if (language == "ja")
        return ks::file::CHARSET_CP932;
    if (language == "th")
        return ks::file::CHARSET_CP874;
    if (language == "zh-chs")
        return ks::file::CHARSET_CP936;
    if (language == "zh-cht")
        return ks::file::CHARSET_CP950;
    return ks::file::CHARSET_ANSI;
}

const char* Convert(const char* text, int32_t from, int32_t to, std::string& keep)
{
    if (!text)
        return nullptr;
    ks::file::KS_CharsetConvManager* manager = ks::file::KS_CharsetConvManager::GetInstance();
    KS_CharsetConverter* converter = manager ? manager->GetConverter(from, to) : nullptr;
    if (!converter)
        return nullptr;
    // No byte of either side becomes more than three on the other (one UTF-16 unit of the
    // code pages, three UTF-8 bytes at most), and the converter hands a result over only
    // whole: so it comes whole, never cut inside a character.
    const size_t length = strlen(text);
    std::vector<uint8_t> out(3 * length + 2);
    const int32_t size = converter->ConvertString(out.data(), static_cast<int32_t>(out.size()), text,
                                                  static_cast<int32_t>(length));
    keep.assign(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(size));
    return keep.c_str();
}

}  // namespace

const char* WinUtil_BackSlash_To_Slash(const char* text)
{
    static std::string keep;
    if (!text)
        return nullptr;
    keep = text;
    BackSlashToSlash(keep);
    return keep.c_str();
}

const char* WinUtil_Slash_To_BackSlash(const char* text)
{
    static std::string keep;
    if (!text)
        return nullptr;
    keep = text;
    SlashToBackSlash(keep);
    return keep.c_str();
}

const char* WinUtil_Language()
{
    static std::string keep;
    return SystemLocalePart(0, keep);
}

const char* WinUtil_Country()
{
    static std::string keep;
    return SystemLocalePart(1, keep);
}

const char* WinUtil_UserLanguage()
{
    static std::string keep;
    UserLanguageCode(keep);
    return keep.c_str();
}

const char* WinUtil_UserCountry()
{
    static std::string keep;
    UserCountryCode(keep);
    return keep.c_str();
}

const char* WinUtil_ConverterUTF8(const char* text)
{
    static std::string keep;
    return Convert(text, UserCharset(), ks::file::CHARSET_UTF8, keep);
}

const char* WinUtil_ConverterANSI(const char* text)
{
    static std::string keep;
    return Convert(text, ks::file::CHARSET_UTF8, UserCharset(), keep);
}

}  // namespace ks::win32
