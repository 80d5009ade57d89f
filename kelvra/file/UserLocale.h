// The user's language and region codes from the Windows locale name, and the code page of all
// narrow program text that follows from the language.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ks::win32 {

// Splits at every "-": two dashes in a row give an empty part, a trailing dash adds nothing.
void SplitByDash(std::vector<std::string>& parts, const std::string& text);
// Keeps the low byte of every UTF-16 unit in [begin, end) (locale names are ASCII).
void WideToNarrowTruncating(std::string& out, const wchar_t* begin, const wchar_t* end);

// "ko-KR" -> "ko"; "zh-TW", "zh-HK", "zh-MO" -> "zh-cht"; other "zh-*" -> "zh-chs".
// False (out untouched) unless the name has exactly two parts.
bool LanguageCodeFromLocaleName(const std::string& localeName, std::string& out);
// "ko-KR" -> "KR"; false (out untouched) unless the name has exactly two parts.
bool CountryCodeFromLocaleName(const std::string& localeName, std::string& out);
// 950, 936, 949, 932 or 874 for "zh-cht", "zh-chs", "ko", "ja", "th"; else the ANSI code page.
uint32_t CodePageForLanguage(const std::string& languageCode);

// The same, from the user's default locale name.
bool UserLanguageCode(std::string& out);
bool UserCountryCode(std::string& out);
// Evaluated anew on every call.
uint32_t CodePageForUserLanguage();

}  // namespace ks::win32
