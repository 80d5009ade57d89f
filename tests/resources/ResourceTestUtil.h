// Reading the installer's embedded files in the tests: through the pack front from the test's own
// resources, and from the files the build embedded.
#pragma once
#include "file/KS_Json.h"

#include <string>
#include <vector>

// The string table's languages, in the file's order, and its 50 keys in order.
inline constexpr const char* kStringLanguages[] = {"ko", "en", "ja", "zh-chs", "zh-cht"};
std::vector<std::string> StringKeys();

// The files are registered (RegisterEmbeddedFiles) on first use.
std::string EmbeddedBytes(const std::string& path);
// The file the build embedded under that name; "<missing>" when there is none.
std::string DiskBytes(const std::string& name);
// Parses an embedded file as the engine reads its files (KS_Json::LoadFileName).
bool LoadEmbeddedJson(ks::file::KS_Json& json, const std::string& name);

// Value text of a member, "<missing>" when absent or a branch.
std::string Value(const ks::file::KS_Json& json, const char* name, ks::file::KSS_Branch* branch);
int IntValue(const ks::file::KS_Json& json, const char* name, ks::file::KSS_Branch* branch);
float FloatValue(const ks::file::KS_Json& json, const char* name, ks::file::KSS_Branch* branch);
