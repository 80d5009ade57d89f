// Small file helpers of the patch list and delta tests.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kstest {

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A file or a folder.
inline bool FileExists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

}  // namespace kstest
