// Pack registration, lookup and entry decoding.
#include "file/KS_PackSystem.h"

#include "base/K_MemoryManager.h"
#include "base/Logger.h"
#include "base/PathKey.h"
#include "file/KS_FileBuffer.h"
#include "file/KS_FileSystem.h"
#include "file/KS_Pack.h"
#include "file/KS_Yappy.h"

#include <mbedtls/aes.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

namespace ks::file {

using ks::base::Logger;

// The key is a build setting (KELVRA_PACK_KEY): it must match the pack tool's.
const uint8_t KS_PackSystem::kPackKey[32] = {KELVRA_PACK_KEY_BYTES};

namespace {

constexpr const char* kReload = "ks::file::KS_PackSystem::ReloadPackByPath";
constexpr const char* kRegister = "ks::file::KS_PackSystem::_RegisterPack";
constexpr const char* kGetInfo = "ks::file::KS_PackSystem::_GetFileInfoPtr";
constexpr const char* kReadEntry = "ks::file::KS_PackSystem::ReadEntry";

constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kEntrySizeV01 = 21;
constexpr uint32_t kEntrySize = 25;
// One Yappy token of two bytes yields at most 32.
constexpr uint64_t kYappyMaxRatio = 16;

enum class Cipher { Xor, Aes, Unknown };

// Little-endian, independent of the host byte order.
uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Versions are floats in the file: equal within FLT_EPSILON.
bool IsVersion(float v, float c) { return std::fabs(v - c) <= FLT_EPSILON; }

Cipher CipherOf(float version)
{
    // XOR for 0.1 and 0.2, AES for 0.3 and 0.4; a pack of any other version still registers but
    // fails when an entry is read.
    if (IsVersion(version, 0.1f) || IsVersion(version, 0.2f))
        return Cipher::Xor;
    if (IsVersion(version, 0.3f) || IsVersion(version, 0.4f))
        return Cipher::Aes;
    return Cipher::Unknown;
}

// Header as the engine's text reader sees it: the magic is a line ended by NUL
// or LF with CRs dropped, the version and count follow it.
bool ParseHeader(const uint8_t* h, float& version, uint32_t& count)
{
    std::string magic;
    uint32_t pos = 0;
    for (; pos < kHeaderSize; ++pos) {
        const uint8_t b = h[pos];
        if (b == 0 || b == '\n') {
            ++pos;
            break;
        }
        if (b != '\r')
            magic.push_back(static_cast<char>(b));
    }
    // Example: "PCK\0" leaves pos at 4, so version and count sit at bytes 4 and 8; "PCK\r\n"
    // leaves pos at 5 and fails, since 5 + 8 exceeds 12.
    if (magic != "PCK" || pos + 8 > kHeaderSize)
        return false;
    const uint32_t bits = ReadU32(h + pos);
    // The bits are copied, not converted, so the four bytes are read as a float.
    std::memcpy(&version, &bits, sizeof version);
    count = ReadU32(h + pos + 4);
    return true;
}

// The data an entry yields must be exactly as long as its directory says.
void ReportSize(const char* packPath, uint32_t decoded, uint32_t unpacked)
{
    Logger::Report(nullptr, kReadEntry, "# Invalid unpacked size [pack : %s] [decoded : %u] != [unpacked : %u]",
                   packPath, decoded, unpacked);
}

uint8_t* NewBlock(uint64_t size)
{
    ks::base::K_MemoryManager* memory = ks::base::K_MemoryManager::GetInstance();
    // Zero and anything beyond 32 bits give null, so callers cannot allocate a wrapped size.
    if (!memory || size == 0 || size > UINT32_MAX)
        return nullptr;
    return memory->Alloc(static_cast<uint32_t>(size));
}

void FreeBlock(void* block)
{
    if (block)
        if (ks::base::K_MemoryManager* memory = ks::base::K_MemoryManager::GetInstance())
            memory->Free(block);
}

// Header and directory come through the pack front's partial read.
bool ReadFront(KS_FileBuffer& buffer, uint32_t offset, uint64_t size, const char* path)
{
    if (size > UINT32_MAX)
        return false;
    KS_Pack* front = KS_Pack::GetInstance();
    // The read goes through KS_Pack, so the pack path is resolved like any other file and read
    // from the file system, never from a pack.
    return front && front->LoadFilePartial(&buffer, offset, static_cast<uint32_t>(size), path);
}

}  // namespace

KS_PackSystem::KS_PackSystem() = default;

KS_PackSystem::~KS_PackSystem()
{
    // Prefixes go first so no node still points at a record while it is destroyed.
    m_Prefixes.Clear();
    for (KSS_PackInfo* pack : m_Packs)
        DestroyPack(pack);
    m_Packs.clear();
}

void KS_PackSystem::Init()
{
    KS_Yappy::GetTables();
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    m_Prefixes.SetAlias('\\', '/');
}

void KS_PackSystem::DestroyPack(KSS_PackInfo* pack)
{
    if (!pack)
        return;
    // Records are placement-constructed in memory manager blocks, so they are destroyed by hand
    // and freed, never deleted.
    pack->~KSS_PackInfo();
    FreeBlock(pack);
}

bool KS_PackSystem::ReloadPackByPath(const char* packPath, const char* prefix)
{
    if (!packPath || !prefix)
        return false;
    // Held for the whole call, so two registrations of one pack cannot both take the same earlier
    // record.
    std::lock_guard<std::mutex> registering(m_RegisterLock);

    KSS_PackInfo* earlier = nullptr;
    {
        std::shared_lock<std::shared_mutex> lock(m_Lock);
        for (KSS_PackInfo* pack : m_Packs)
            if (pack->m_Path == packPath) {
                earlier = pack;
                break;
            }
    }
    if (!earlier)
        Logger::Report(nullptr, kReload, " # Loaded Pack File not found. (%s)", packPath);

    // The pack is read without the lock: lookups go on meanwhile.
    KSS_PackInfo* fresh = _RegisterPack(packPath);
    if (!fresh)
        return false;

    {
        std::unique_lock<std::shared_mutex> lock(m_Lock);
        if (earlier) {
            for (auto it = m_Packs.begin(); it != m_Packs.end(); ++it)
                if (*it == earlier) {
                    m_Packs.erase(it);
                    break;
                }
            // Any other prefix that named the old record follows the replacement.
            m_Prefixes.ReplaceValue(earlier, fresh);
        }
        // An identical prefix is repointed at the new record; the earlier record has left the
        // list, so it is destroyed exactly once.
        m_Prefixes.Insert(prefix, fresh);
        m_Packs.push_back(fresh);
    }
    // Lookups copy what they need under the lock, so none still uses it.
    DestroyPack(earlier);
    return true;
}

KSS_PackInfo* KS_PackSystem::_RegisterPack(const char* packPath)
{
    if (!packPath)
        return nullptr;
    KS_FileBuffer header;
    if (!ReadFront(header, 0, kHeaderSize, packPath)) {
        Logger::Report(nullptr, kRegister, "# Failed to read header [%s]", packPath);
        return nullptr;
    }
    float version = 0.0f;
    uint32_t count = 0;
    if (!ParseHeader(header.m_Data, version, count)) {
        Logger::Report(nullptr, kRegister, "# Invalid Header [%s]", packPath);
        return nullptr;
    }

    // Sized in 64 bits: a huge count must not wrap to a small read.
    const uint32_t entrySize = version >= 0.2f ? kEntrySize : kEntrySizeV01;
    const uint64_t dirSize = static_cast<uint64_t>(count) * entrySize;
    const uint64_t fileSize = KS_FileSystem::GetFileSize(packPath);
    KS_FileBuffer dir;
    // Example: a count of 1000 with 25-byte entries needs 12 + 25000 bytes; a shorter file is
    // refused before the directory is read. An empty directory is refused too.
    if (count == 0 || kHeaderSize + dirSize > fileSize || !ReadFront(dir, kHeaderSize, dirSize, packPath)) {
        Logger::Report(nullptr, kRegister, "# Failed to read header [%s]", packPath);
        return nullptr;
    }

    void* memory = NewBlock(sizeof(KSS_PackInfo));
    if (!memory)
        return nullptr;
    KSS_PackInfo* pack = new (memory) KSS_PackInfo;
    pack->m_Path = packPath;
    pack->m_Version = version;

    // The entry furthest into the file, as the directory lists it.
    uint32_t lastOffset = 0, lastPacked = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Layout per entry: key in bytes 0-7 as two little-endian halves, flags at 8, offset at 9,
        // packed size at 13, unpacked size at 17, pad at 21.
        const uint8_t* e = dir.m_Data + static_cast<size_t>(i) * entrySize;
        const int64_t key = static_cast<int64_t>(static_cast<uint64_t>(ReadU32(e)) |
                                                 (static_cast<uint64_t>(ReadU32(e + 4)) << 32));
        // A later entry with the same key overwrites the earlier one.
        KSS_PackFileInfo& info = pack->m_Files[key];
        info.m_Pack = pack;
        info.m_Key = key;
        info.m_Flags = e[8];
        info.m_Offset = ReadU32(e + 9);
        info.m_PackedSize = ReadU32(e + 13);
        info.m_UnpackedSize = ReadU32(e + 17);
        info.m_Pad = entrySize == kEntrySize ? ReadU32(e + 21) : 0;
        // Ties keep the earlier entry; only the entry with the largest offset is compared against
        // the file size below.
        if (i == 0 || info.m_Offset > lastOffset) {
            lastOffset = info.m_Offset;
            lastPacked = info.m_PackedSize;
        }
    }

    // A pack cut short shows in its furthest entry; refuse it as a whole.
    if (static_cast<uint64_t>(lastOffset) + lastPacked > fileSize) {
        DestroyPack(pack);
        Logger::Report(nullptr, kRegister, "# _RegisterPack c_pLastFileInfo False");
        return nullptr;
    }
    return pack;
}

const KSS_PackFileInfo* KS_PackSystem::FindEntry(const char* path, bool report) const
{
    // The longest prefix picks the pack, but the key hashes the whole path as passed, prefix
    // included.
    KSS_PackInfo* pack = m_Prefixes.Find(path);
    if (!pack)
        return nullptr;
    const int64_t key = ks::base::MakePathKey(path, static_cast<int32_t>(std::strlen(path)));
    auto it = pack->m_Files.find(key);
    if (it != pack->m_Files.end())
        return &it->second;
    if (report)
        Logger::Report(nullptr, kGetInfo, "# Failed to find file in pack [pack : %s] [file : %s]",
                       pack->m_Path.c_str(), path);
    return nullptr;
}

bool KS_PackSystem::Identify(const char* path, std::string& identity) const
{
    if (!path)
        return false;
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    const KSS_PackFileInfo* found = FindEntry(path, false);
    if (!found)
        return false;
    // Example: key 42 in pack "a.pck" gives "pack:a.pck:42".
    identity = "pack:" + found->m_Pack->m_Path + ":" + std::to_string(found->m_Key);
    return true;
}

const KSS_PackFileInfo* KS_PackSystem::_GetFileInfoPtr(const char* path)
{
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    return FindEntry(path);
}

bool KS_PackSystem::LoadFile(uint8_t*& data, uint32_t& size, const char* path)
{
    if (!path)
        return false;
    // Copy the entry and its pack's path and version, so a registration that
    // replaces the pack meanwhile cannot pull them away during the read.
    KSS_PackInfo owner;
    KSS_PackFileInfo entry;
    {
        std::shared_lock<std::shared_mutex> lock(m_Lock);
        const KSS_PackFileInfo* found = FindEntry(path);
        if (!found)
            return false;
        // The copy is taken under the shared lock; after it the read needs no lock at all.
        entry = *found;
        owner.m_Path = found->m_Pack->m_Path;
        owner.m_Version = found->m_Pack->m_Version;
    }
    // ReadEntry uses only the pack's path and version, so the local copy serves in place of the
    // live record.
    entry.m_Pack = &owner;
    return ReadEntry(&entry, data, size);
}

bool KS_PackSystem::ReadEntry(const KSS_PackFileInfo* entry, uint8_t*& data, uint32_t& size)
{
    if (!entry || !entry->m_Pack)
        return false;
    const KSS_PackInfo& pack = *entry->m_Pack;
    const char* packPath = pack.m_Path.c_str();
    const Cipher cipher = CipherOf(pack.m_Version);
    if (cipher == Cipher::Unknown) {
        Logger::Report(nullptr, kReadEntry, "# Unknown pack version [pack : %s] [version : %f]", packPath,
                       static_cast<double>(pack.m_Version));
        return false;
    }
    // Checked before the read so the subtraction after deciphering cannot wrap.
    if (entry->m_Pad > entry->m_PackedSize) {
        Logger::Report(nullptr, kReadEntry, "# Invalid pad [pack : %s] [pad : %u] > [packed : %u]", packPath,
                       entry->m_Pad, entry->m_PackedSize);
        return false;
    }

    uint8_t* block = nullptr;
    // Unlike the header read, this goes straight to the file system with the recorded path,
    // without ResolvePath.
    if (!KS_FileSystem::ReadFilePartial(block, entry->m_Offset, entry->m_PackedSize, packPath)) {
        Logger::Report(nullptr, kReadEntry, "# Failed to read entry [pack : %s] [offset : %u] [packed : %u]",
                       packPath, entry->m_Offset, entry->m_PackedSize);
        return false;
    }
    uint32_t n = entry->m_PackedSize;

    // Every version deciphers first and then decodes what is left without the pad.
    if (entry->m_Flags & FLAG_CIPHER) {
        // Both ciphers work on 16-byte blocks, so a packed size that is not a multiple of 16 is
        // refused as an invalid length.
        uint8_t* plain = (n % 16 == 0) ? NewBlock(n) : nullptr;
        if (!plain || !Decipher(block, static_cast<int32_t>(n), plain, static_cast<int32_t>(n),
                                cipher == Cipher::Aes)) {
            Logger::Report(nullptr, kReadEntry, "# Invalid cipher length [pack : %s] [packed : %u]", packPath, n);
            FreeBlock(plain);
            FreeBlock(block);
            return false;
        }
        FreeBlock(block);
        block = plain;
        // Example: packed size 48 with pad 5 leaves 43 bytes for decoding; an unciphered entry
        // keeps any pad bytes in n.
        n -= entry->m_Pad;
    }

    const uint32_t unpacked = entry->m_UnpackedSize;
    if (entry->m_Flags & FLAG_YAPPY) {
        // Rejects sizes no stream of n bytes can reach, before allocating; 16 * n is computed in
        // 64 bits.
        if (unpacked > kYappyMaxRatio * n) {
            ReportSize(packPath, 0u, unpacked);
            FreeBlock(block);
            return false;
        }
        // The block has 32 bytes past the expected end; only output of exactly unpacked bytes is
        // accepted below.
        const uint64_t limit = static_cast<uint64_t>(unpacked) + 32;
        uint8_t* decoded = NewBlock(limit);
        uint8_t* reached = nullptr;
        bool ok = false;
        if (decoded) {
            // Zeroed: a match closer than 16 bytes reads what lies ahead of it.
            std::memset(decoded, 0, static_cast<size_t>(limit));
            ok = KS_Yappy::UnCompressRevised(block, block + n, decoded, decoded + limit, &reached);
        }
        // The packed block is freed whether decoding succeeded or not.
        FreeBlock(block);
        block = decoded;
        // reached marks where decoding stopped; its distance from decoded is the decoded length.
        if (ok && static_cast<uint64_t>(reached - decoded) != unpacked) {
            ReportSize(packPath, static_cast<unsigned>(reached - decoded), unpacked);
            ok = false;
        }
        if (!ok) {
            FreeBlock(block);
            return false;
        }
    } else if (unpacked > n) {
        ReportSize(packPath, n, unpacked);
        FreeBlock(block);
        return false;
    }
    data = block;
    size = unpacked;
    return true;
}

bool KS_PackSystem::Decipher(const uint8_t* source, int32_t length, uint8_t* target, int32_t targetLength, bool aes)
{
    return DecipherWithKey(kPackKey, source, length, target, targetLength, aes);
}

bool KS_PackSystem::DecipherWithKey(const uint8_t* key, const uint8_t* source, int32_t length, uint8_t* target,
                                    int32_t targetLength, bool aes)
{
    // The length must be a multiple of 16 even for XOR, which has no block structure.
    if (!key || !source || !target || length < 0 || length % 16 != 0 || targetLength < length)
        return false;
    if (!aes) {
        for (int32_t i = 0; i < length; ++i)
            target[i] = source[i] ^ key[i % 32];
        return true;
    }
    mbedtls_aes_context ctx;
    mbedtls_aes_init(&ctx);
    bool ok = mbedtls_aes_setkey_dec(&ctx, key, 256) == 0;
    // ECB: each 16-byte block is decrypted on its own, with no chaining between blocks.
    for (int32_t i = 0; ok && i < length; i += 16)
        ok = mbedtls_aes_crypt_ecb(&ctx, MBEDTLS_AES_DECRYPT, source + i, target + i) == 0;
    // The context is freed on failure as well as success.
    mbedtls_aes_free(&ctx);
    return ok;
}

}  // namespace ks::file
