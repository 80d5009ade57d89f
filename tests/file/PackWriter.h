// Test tool: writes ".pck" fixtures of every version.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kstest {

class PackWriter {
public:
    enum : uint8_t { YAPPY = 1, CIPHER = 2 };

    struct Entry {
        std::string path;  // keyed by its path key
        std::vector<uint8_t> data;
        uint8_t flags = 0;
        // Directory fields as written, for tests that damage them.
        uint32_t offset = 0, packed = 0, unpacked = 0, pad = 0;
    };

    explicit PackWriter(float version) : m_Version(version) {}

    void Add(const std::string& path, const std::vector<uint8_t>& data, uint8_t flags = 0);
    // Encodes every entry and lays out the file; entries() then shows the fields.
    std::vector<uint8_t> Build();
    bool Write(const std::string& file);

    std::vector<Entry>& entries() { return m_Entries; }
    float version() const { return m_Version; }
    // Byte offset of a directory field of entry i in the built file.
    size_t FieldOffset(size_t i, size_t field) const;
    enum Field : size_t { KEY = 0, FLAGS = 8, OFFSET = 9, PACKED = 13, UNPACKED = 17, PAD = 21 };

    static void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
    static bool WriteFile(const std::string& file, const std::vector<uint8_t>& bytes);

private:
    size_t EntrySize() const { return m_Version >= 0.2f ? 25 : 21; }

    float m_Version;
    std::vector<Entry> m_Entries;
};

std::vector<uint8_t> Bytes(const std::string& text);

}  // namespace kstest
