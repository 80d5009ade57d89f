// Registered ".pck" packs: directories by path key, prefix routing, entry decoding.
#pragma once
#include "base/Singleton.h"
#include "file/KS_PrefixTable.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace ks::file {

struct KSS_PackInfo;

// One directory entry of a registered pack.
struct KSS_PackFileInfo {
    KSS_PackInfo* m_Pack = nullptr;
    int64_t m_Key = 0;
    uint32_t m_Offset = 0;
    uint32_t m_PackedSize = 0;
    uint32_t m_UnpackedSize = 0;
    uint32_t m_Pad = 0;  // 0 before version 0.2
    uint8_t m_Flags = 0;
};

// One registered pack file.
struct KSS_PackInfo {
    std::string m_Path;
    float m_Version = 0.0f;
    std::map<int64_t, KSS_PackFileInfo> m_Files;
};

class KS_PackSystem : public ks::base::Singleton<KS_PackSystem> {
public:
    enum : uint8_t { FLAG_YAPPY = 1, FLAG_CIPHER = 2 };

    // The pack format's key, shared with the tool that writes packs: a repeating
    // XOR key for versions 0.1 and 0.2, the AES-256 key for 0.3 and 0.4.
    static const uint8_t kPackKey[32];

    KS_PackSystem();
    ~KS_PackSystem() override;
    KS_PackSystem(const KS_PackSystem&) = delete;
    KS_PackSystem& operator=(const KS_PackSystem&) = delete;

    // Builds the Yappy tables and makes '\' an alias of '/' for prefixes.
    void Init();

    // Registers the pack (again) and sends paths under the prefix to it. Safe to
    // call from a worker thread while other threads load files.
    bool ReloadPackByPath(const char* packPath, const char* prefix);
    // Reads and checks the header and directory; the record is the caller's.
    KSS_PackInfo* _RegisterPack(const char* packPath);
    // The entry stays valid until its pack is registered again.
    const KSS_PackFileInfo* _GetFileInfoPtr(const char* path);

    // A text naming the pack entry LoadFile would read for the path, the same for every path
    // that finds it; false (and no log line) when the packs have none.
    bool Identify(const char* path, std::string& identity) const;
    // On success data is a new block from the memory manager that the caller owns.
    bool LoadFile(uint8_t*& data, uint32_t& size, const char* path);
    bool ReadEntry(const KSS_PackFileInfo* entry, uint8_t*& data, uint32_t& size);

    static bool Decipher(const uint8_t* source, int32_t length, uint8_t* target, int32_t targetLength,
                         bool aes);
    // As Decipher with another 32-byte key.
    static bool DecipherWithKey(const uint8_t* key, const uint8_t* source, int32_t length, uint8_t* target,
                                int32_t targetLength, bool aes);

    static void DestroyPack(KSS_PackInfo* pack);

private:
    // The entry under the path; report: a path under a prefix but not in its pack is logged.
    const KSS_PackFileInfo* FindEntry(const char* path, bool report = true) const;

    // Guards the prefix table and the pack list: lookups share it, a
    // registration takes it alone only to swap its record in.
    mutable std::shared_mutex m_Lock;
    // Serialises registrations, so the earlier record seen stays the one replaced.
    std::mutex m_RegisterLock;
    KS_PrefixTable m_Prefixes;
    std::vector<KSS_PackInfo*> m_Packs;
};

}  // namespace ks::file
