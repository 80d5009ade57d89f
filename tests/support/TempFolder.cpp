// Scratch folders and fixture bytes for the tests.
#include "support/TempFolder.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <fstream>

namespace ks::test {

TempFolder::TempFolder()
{
    // Process id and this atomic counter keep folder names apart, both across running processes
    // and within one run.
    static std::atomic<int> serial{0};
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    char name[MAX_PATH * 2];
    snprintf(name, sizeof(name), "%sks_test_%lu_%d", base, GetCurrentProcessId(), serial++);
    m_Path = name;
    for (char& c : m_Path)
        if (c == '\\')
            c = '/';
    // The folder is emptied first, so a test finds no files left by an earlier run with the same
    // name; both calls throw on failure.
    std::filesystem::remove_all(m_Path);
    std::filesystem::create_directories(m_Path);
}

TempFolder::~TempFolder()
{
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
}

WorkingFolder::WorkingFolder(const std::string& path)
{
    char previous[MAX_PATH];
    // A result of MAX_PATH or more is the size the path would need, so the buffer was too small
    // and nothing is recorded; the destructor then leaves the working folder as it is.
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, previous);
    if (length > 0 && length < MAX_PATH)
        m_Previous = previous;
    SetCurrentDirectoryA(path.c_str());
}

WorkingFolder::~WorkingFolder()
{
    if (!m_Previous.empty())
        SetCurrentDirectoryA(m_Previous.c_str());
}

std::string TempFolder::Write(const std::string& name, const std::string& bytes) const
{
    const std::string path = File(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string TempFolder::Write(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    return Write(name, std::string(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> NoiseBytes(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    // Seed 0 starts the state at 1; each byte is the top byte of one xorshift step with shifts 13,
    // 17 and 5.
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

}  // namespace ks::test
