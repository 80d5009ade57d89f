// A scratch folder under the system temp folder, removed with everything in it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ks::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Narrow path with '/' separators.
    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }
    // Writes bytes to name (folders must exist) and returns the full path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

private:
    std::string m_Path;
};

// The working folder is `path` while this lives, for paths relative to it.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& path);
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::string m_Previous;
};

// Repeatable pseudo-random bytes that zlib cannot shrink.
std::vector<uint8_t> NoiseBytes(size_t count, uint32_t seed = 1);

}  // namespace ks::test
