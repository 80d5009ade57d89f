// A ".sft" container: many small files in one memory-mapped file, a fixed
// directory region at the start and data blocks appended behind it.
#pragma once
#include "base/K_Lock.h"
#include "base/K_Object.h"

#include <cstdint>
#include <map>
#include <string>

namespace ks::file {

// One directory entry of a container.
struct KSS_FileMapEntry {
    uint32_t m_StoredSize = 0;
    uint32_t m_Reserved = 0;  // always 0 on disk
    uint32_t m_Offset = 0;  // 0 while the entry has no block yet
    uint32_t m_ReservedSize = 0;
    uint32_t m_PendingSize = 0;
    void* m_View = nullptr;
    const uint8_t* m_PendingData = nullptr;
};

class KS_FileMap : public ks::base::K_Object {
public:
    enum OpenResult { OPEN_FAILED = 0, OPEN_OK = 1, OPEN_COMPACT = 2 };
    static constexpr uint32_t kEntrySize = 256;
    static constexpr uint32_t kNameField = 240;  // names are at most 239 bytes

    KS_FileMap();
    ~KS_FileMap() override;
    // Closes the mapping and the file and forgets the directory.
    void Reset() override;

    // Sets the allocation granularity and, from it, the directory region.
    void SetAlignment(uint32_t granularity);
    // Opens or creates base name + ".sft". OPEN_COMPACT: the file carries so much
    // dead space that it should be copied afresh. A damaged directory (a count the region
    // cannot hold, a block inside the region, past the end or over another) is OPEN_FAILED
    // with a log line.
    int Open(const std::string& baseName);
    // Stores the bytes under the name ('\' read as '/'), in place when they fit
    // the entry's block, else in a new block at the end.
    bool Write(const uint8_t* data, uint32_t size, const std::string& name);
    // A new K_MemoryManager block with the entry's bytes.
    bool Read(const std::string& name, uint8_t*& data, uint32_t& size);
    // The data stays where it is; only the directory changes.
    bool Rename(const std::string& oldName, const std::string& newName);
    bool WriteDirectory();

    // Directory lookups and removal under the container's lock, for the file system.
    bool Has(const std::string& name);
    // The block stays in the file as dead space.
    bool Remove(const std::string& name);

    // Block length for size bytes: the next multiple of the granularity above it.
    static uint32_t BlockLength(uint32_t size, uint32_t granularity);
    // Directory region for a granularity: 10,000,000 bytes rounded up past a multiple of it.
    static uint32_t RegionSize(uint32_t granularity);

    const std::string& GetPath() const { return m_Path; }
    uint64_t GetMappingSize() const { return m_MappingSize; }
    uint32_t GetRegion() const { return m_Region; }
    uint32_t GetAlignment() const { return m_Alignment; }
    const std::map<std::string, KSS_FileMapEntry>& GetDirectory() const { return m_Directory; }
    // Maps an entry's block for reading; null when it cannot. Unmap with UnmapBlock.
    const uint8_t* MapBlock(const KSS_FileMapEntry& entry);
    static void UnmapBlock(const uint8_t* view);

private:
    void Close();
    bool Grow(uint32_t length);
    const std::string* MisplacedEntry() const;
    uint32_t MaxEntries() const { return (m_Region - 4) / kEntrySize; }
    static std::string Normalised(const std::string& name);

    std::map<std::string, KSS_FileMapEntry> m_Directory;
    std::string m_Path;
    void* m_File;  // Win32 handles, kept opaque here
    void* m_Mapping;
    uint32_t m_Region;
    uint32_t m_Alignment;
    uint64_t m_MappingSize;
    uint32_t m_DataEnd;
    ks::base::K_Lock m_Lock;
    std::string m_PendingName;
};

}  // namespace ks::file
