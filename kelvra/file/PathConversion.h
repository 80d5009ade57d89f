// Narrow program text (code page of the user's language) to and from UTF-16 for the wide
// Windows calls, and the in-place separator conversions.
#pragma once
#include <string>

namespace ks::win32 {

// UTF-16 form of a narrow path in the scratch ring, valid until the ring wraps back to it.
// A path too long for one scratch run gives an empty text (and a log line).
wchar_t* ToWidePath(std::string path);
// Narrow form of UTF-16 text in the scratch ring; null for null.
char* ToNarrow(const wchar_t* text);

void BackSlashToSlash(std::string& path);
void SlashToBackSlash(std::string& path);

// Rewrites `path` relative to `base` (both with '/'), with "../" for each folder of the base
// below the common part. False, path unchanged, when they share no leading folder.
bool RelativePath(std::string base, std::string& path);

}  // namespace ks::win32
