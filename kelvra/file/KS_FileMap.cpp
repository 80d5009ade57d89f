// ".sft" containers over Win32 file mappings.
#include "file/KS_FileMap.h"

#include "base/K_MemoryManager.h"
#include "base/Logger.h"
#include "file/KS_FileView.h"
#include "file/PathConversion.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace ks::file {

using ks::base::Logger;

namespace {

// Size of the directory region before RegionSize rounds it to the granularity. With a granularity
// of 65536 the region is 10,027,008 bytes, which holds (10,027,008 - 4) / 256 = 39,167 entries.
constexpr uint32_t kRegionBase = 10000000;
const char kOpen[] = "ks::file::KS_FileMap::Open";

// Reading through memcpy lets a field at any byte offset of the mapped region be loaded without an
// aligned pointer.
uint32_t GetU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);  // the container is little-endian, as is every Windows target
    return v;
}

void PutU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Splits the 64-bit offset into the high and low DWORDs that MapViewOfFile takes; that offset must
// lie on the system allocation granularity. A zero length or a missing mapping gives null here
// instead of a view of the whole mapping.
uint8_t* MapView(HANDLE mapping, uint64_t offset, uint32_t length)
{
    if (!mapping || length == 0)
        return nullptr;
    return static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE,
                                               static_cast<DWORD>(offset >> 32),
                                               static_cast<DWORD>(offset), length));
}

}  // namespace

KS_FileMap::KS_FileMap()
    : m_File(nullptr), m_Mapping(nullptr), m_Region(0), m_Alignment(0), m_MappingSize(0), m_DataEnd(0)
{
    SetAlignment(KS_FileView::Granularity());
}

KS_FileMap::~KS_FileMap() { Close(); }

// Close runs under the container lock so that it cannot interleave with a Write or Read on another
// thread; the base reset follows outside the lock.
void KS_FileMap::Reset()
{
    {
        ks::base::K_Lock::Scope hold(m_Lock);
        Close();
    }
    K_Object::Reset();
}

void KS_FileMap::SetAlignment(uint32_t granularity)
{
    // A zero granularity falls back to 65536, so the divisions in RegionSize and Write never see
    // zero.
    m_Alignment = granularity ? granularity : 65536;
    m_Region = RegionSize(m_Alignment);
}

uint32_t KS_FileMap::BlockLength(uint32_t size, uint32_t granularity)
{
    // A whole extra granule when size already is a multiple: the format's rule.
    return size + granularity - size % granularity;
}

uint32_t KS_FileMap::RegionSize(uint32_t granularity)
{
    // Example: with granularity 65536, 10,000,000 % 65536 = 38,528, so 65536 - 38,528 + 10,000,000
    // = 10,027,008, which is 153 granules; a base that is already a multiple would gain one whole
    // granule.
    return granularity - kRegionBase % granularity + kRegionBase;
}

std::string KS_FileMap::Normalised(const std::string& name)
{
    // Only backslashes change, so "a\b" and "a/b" name one entry while names that differ in letter
    // case stay apart.
    std::string n = name;
    for (char& c : n)
        if (c == '\\')
            c = '/';
    return n;
}

// Returns the map to its unopened state, except that m_Path keeps the last container's name; Open
// calls this first, so reopening drops the earlier handles.
void KS_FileMap::Close()
{
    if (m_Mapping)
        CloseHandle(static_cast<HANDLE>(m_Mapping));
    if (m_File)
        CloseHandle(static_cast<HANDLE>(m_File));
    m_Mapping = nullptr;
    m_File = nullptr;
    m_Directory.clear();
    m_MappingSize = 0;
    m_DataEnd = 0;
    m_PendingName.clear();
}

int KS_FileMap::Open(const std::string& baseName)
{
    ks::base::K_Lock::Scope hold(m_Lock);
    Close();
    // OPEN_ALWAYS creates an empty container when none exists, and share mode 0 keeps any other
    // handle from opening the file while this one holds it.
    m_Path = baseName + ".sft";
    HANDLE file = CreateFileW(ks::win32::ToWidePath(m_Path), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return OPEN_FAILED;
    m_File = file;

    LARGE_INTEGER size;
    // Offsets are 32-bit: a container past 4 GiB cannot be addressed.
    if (!GetFileSizeEx(file, &size) || static_cast<uint64_t>(size.QuadPart) > UINT32_MAX) {
        Close();
        return OPEN_FAILED;
    }
    m_MappingSize = static_cast<uint64_t>(size.QuadPart);
    // A new or short file is mapped at least a whole region long; a mapping larger than its file
    // extends the file with zero bytes, so a new container reads as a directory with a count of 0.
    if (m_MappingSize < m_Region)
        m_MappingSize = m_Region;
    m_Mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, static_cast<DWORD>(m_MappingSize >> 32),
                                   static_cast<DWORD>(m_MappingSize), nullptr);
    if (!m_Mapping) {
        Close();
        return OPEN_FAILED;
    }
    // Appends start at m_DataEnd, and right after Open that is the whole mapped length, so the
    // first new block goes behind everything already in the file.
    m_DataEnd = static_cast<uint32_t>(m_MappingSize);

    uint8_t* region = MapView(static_cast<HANDLE>(m_Mapping), 0, m_Region);
    if (!region) {
        Close();
        return OPEN_FAILED;
    }
    // The first four bytes hold the entry count. Each entry then takes 256 bytes: a NUL-padded
    // name in the first 240, the stored size at 240, a zero word at 244, the offset at 248 and the
    // reserved size at 252.
    const uint32_t count = GetU32(region);
    // A count the region cannot hold is a damaged container, not a directory to walk.
    if (count > MaxEntries()) {
        UnmapViewOfFile(region);
        Logger::Report(nullptr, kOpen, "# Damaged container %s: %u entries", m_Path.c_str(), count);
        Close();
        return OPEN_FAILED;
    }
    uint64_t live = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = region + 4 + i * kEntrySize;
        // strnlen caps the name at the 240-byte field, so a name without a NUL still ends inside
        // its entry. When two entries carry one name the later one replaces the earlier in the
        // map, but both reserved sizes are added to live.
        const size_t length = strnlen(reinterpret_cast<const char*>(e), kNameField);
        KSS_FileMapEntry& entry = m_Directory[std::string(reinterpret_cast<const char*>(e), length)];
        entry = KSS_FileMapEntry();
        entry.m_StoredSize = GetU32(e + 240);
        entry.m_Offset = GetU32(e + 248);
        entry.m_ReservedSize = GetU32(e + 252);
        live += entry.m_ReservedSize;
    }
    UnmapViewOfFile(region);
    // Reads and writes go through an entry's block unchecked: one out of place would hand out
    // the directory's or another entry's bytes, or overwrite them.
    if (const std::string* misplaced = MisplacedEntry()) {
        Logger::Report(nullptr, kOpen, "# Damaged container %s: entry %s out of place", m_Path.c_str(),
                       misplaced->c_str());
        Close();
        return OPEN_FAILED;
    }

    // Compaction is asked for when the file exceeds one and a half times the live blocks plus the
    // region. Example: a region of 10,027,008 and 1,000,000 live bytes give s = 11,027,008 and a
    // limit of 16,540,512, so a 20,000,000-byte file returns OPEN_COMPACT.
    const uint64_t s = live + m_Region;
    return s + s / 2 < m_DataEnd ? OPEN_COMPACT : OPEN_OK;
}

// The first entry, by offset, whose block starts inside the directory region, runs past the end
// of the file or overlaps the block before it; null when every block lies in its own place.
const std::string* KS_FileMap::MisplacedEntry() const
{
    struct Block {
        uint64_t m_Start, m_End;
        const std::string* m_Name;
    };
    std::vector<Block> blocks;
    blocks.reserve(m_Directory.size());
    for (const auto& item : m_Directory)
        blocks.push_back({item.second.m_Offset, uint64_t{item.second.m_Offset} + item.second.m_ReservedSize, &item.first});
    // Stable: of two blocks at one offset, the later name is the one reported.
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.m_Start < b.m_Start; });
    // The first block may not begin before the region ends, and each later block not before the
    // end of the block ahead of it in offset order.
    uint64_t previousEnd = m_Region;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const Block& block = blocks[i];
        // Two blocks at one offset are misplaced even when the first is empty; an empty block ends
        // where it starts, so the previousEnd test alone would let the pair through.
        const bool shared = i > 0 && block.m_Start == blocks[i - 1].m_Start;
        if (block.m_Start < previousEnd || shared || block.m_End > m_MappingSize)
            return block.m_Name;
        previousEnd = block.m_End;
    }
    return nullptr;
}

bool KS_FileMap::Grow(uint32_t length)
{
    // The sum is taken in 64 bits so that it can be checked against the 32-bit offset range before
    // any handle changes.
    const uint64_t size = m_MappingSize + length;
    if (size > UINT32_MAX)
        return false;
    // A larger mapping lengthens the file.
    HANDLE mapping = CreateFileMappingW(static_cast<HANDLE>(m_File), nullptr, PAGE_READWRITE,
                                        static_cast<DWORD>(size >> 32), static_cast<DWORD>(size), nullptr);
    if (!mapping)
        return false;
    // The old mapping is closed only after the new one exists, so a failed Grow leaves the
    // container mapped as before.
    CloseHandle(static_cast<HANDLE>(m_Mapping));
    m_Mapping = mapping;
    m_MappingSize = size;
    return true;
}

bool KS_FileMap::Write(const uint8_t* data, uint32_t size, const std::string& rawName)
{
    // Names are checked after normalising. An empty name, or one of 240 bytes or more, is refused
    // so that the name and its NUL fit the field; a null pointer is accepted only with size 0.
    const std::string name = Normalised(rawName);
    if (name.empty() || name.size() >= kNameField || (size > 0 && !data))
        return false;
    ks::base::K_Lock::Scope hold(m_Lock);
    if (!m_Mapping)
        return false;

    auto found = m_Directory.find(name);
    const bool existed = found != m_Directory.end();
    // The entry limit applies only to new names, since overwriting an existing entry needs no
    // further directory slot.
    if (!existed && m_Directory.size() >= MaxEntries())
        return false;
    // The entry and m_DataEnd are kept as they were, so that a failed mapping below can undo the
    // directory change.
    const KSS_FileMapEntry before = existed ? found->second : KSS_FileMapEntry();
    const uint32_t dataEndBefore = m_DataEnd;
    KSS_FileMapEntry& entry = existed ? found->second : m_Directory[name];

    // Rounded as BlockLength does, but in 64 bits. Example: alignment 65536 and size 100,000 give
    // 100,000 + 65,536 - 34,464 = 131,072; size 65,536 also gives 131,072, and size 0 gives one
    // granule.
    const uint64_t needed = static_cast<uint64_t>(size) + m_Alignment - size % m_Alignment;
    bool ok = needed <= UINT32_MAX;
    // Data whose rounded length fits the existing block is rewritten in place at the same offset.
    // Otherwise the entry gets a new block of that length, and offset 0 marks it as not yet
    // placed.
    if (ok && (!existed || needed > entry.m_ReservedSize)) {
        // A block that no longer fits is left behind as dead space.
        entry.m_ReservedSize = static_cast<uint32_t>(needed);
        entry.m_Offset = 0;
        ok = Grow(entry.m_ReservedSize);
    }
    entry.m_PendingData = data;
    entry.m_PendingSize = size;
    m_PendingName = name;

    uint8_t* view = nullptr;
    if (ok) {
        // An unplaced block is mapped at m_DataEnd, the end of the file before Grow extended it by
        // the block's length.
        const uint32_t at = entry.m_Offset ? entry.m_Offset : m_DataEnd;
        view = MapView(static_cast<HANDLE>(m_Mapping), at, entry.m_ReservedSize);
        // The offset is recorded, and m_DataEnd moved to the new end of the file, only once the
        // view exists.
        if (view && !entry.m_Offset) {
            entry.m_Offset = m_DataEnd;
            m_DataEnd = static_cast<uint32_t>(m_MappingSize);
        }
    }
    if (!view) {
        // Nothing was written: the directory keeps what it said before.
        if (existed)
            entry = before;
        else
            m_Directory.erase(name);
        m_DataEnd = dataEndBefore;  // a grown file keeps its new length as dead space
        m_PendingName.clear();
        return false;
    }
    entry.m_View = view;
    if (size)
        std::memcpy(view, entry.m_PendingData, size);
    entry.m_StoredSize = entry.m_PendingSize;
    entry.m_PendingSize = 0;
    entry.m_PendingData = nullptr;
    entry.m_View = nullptr;
    UnmapViewOfFile(view);

    // By this point the data is in the file and the in-memory entry is updated; the result is that
    // of the directory write alone.
    const bool written = WriteDirectory();
    m_PendingName.clear();
    return written;
}

// The bytes come back in a new K_MemoryManager block that the caller owns, and data and size are
// set only on success. An entry with a reserved size of 0 maps nothing and so reads false.
bool KS_FileMap::Read(const std::string& rawName, uint8_t*& data, uint32_t& size)
{
    const std::string name = Normalised(rawName);
    ks::base::K_Lock::Scope hold(m_Lock);
    if (!m_Mapping)
        return false;
    auto found = m_Directory.find(name);
    if (found == m_Directory.end())
        return false;
    const KSS_FileMapEntry& entry = found->second;
    // A damaged entry must not send the copy past its own block.
    if (entry.m_StoredSize > entry.m_ReservedSize)
        return false;
    // The whole reserved block is mapped but only the stored size is copied, and the check above
    // keeps that copy inside the view.
    const uint8_t* view = MapView(static_cast<HANDLE>(m_Mapping), entry.m_Offset, entry.m_ReservedSize);
    if (!view)
        return false;
    uint8_t* block = ks::base::K_MemoryManager::GetInstance()->Alloc(entry.m_StoredSize);
    if (block)
        std::memcpy(block, view, entry.m_StoredSize);
    UnmapViewOfFile(view);
    if (!block)
        return false;
    data = block;
    size = entry.m_StoredSize;
    return true;
}

// Applies the same bounds check as Read. The caller owns the view and gives it back through
// UnmapBlock; Compact copies blocks this way without an extra memory block.
const uint8_t* KS_FileMap::MapBlock(const KSS_FileMapEntry& entry)
{
    if (entry.m_StoredSize > entry.m_ReservedSize)
        return nullptr;
    return MapView(static_cast<HANDLE>(m_Mapping), entry.m_Offset, entry.m_ReservedSize);
}

void KS_FileMap::UnmapBlock(const uint8_t* view)
{
    if (view)
        UnmapViewOfFile(view);
}

// Only the new name is length-checked, because the old one must already be in the directory. A new
// name that already exists is overwritten and its block becomes dead space. Renaming an entry to
// its own name succeeds without rewriting the directory.
bool KS_FileMap::Rename(const std::string& oldName, const std::string& newName)
{
    const std::string from = Normalised(oldName);
    const std::string to = Normalised(newName);
    if (to.empty() || to.size() >= kNameField)
        return false;
    ks::base::K_Lock::Scope hold(m_Lock);
    auto found = m_Directory.find(from);
    if (found == m_Directory.end())
        return false;
    if (from == to)
        return true;
    KSS_FileMapEntry moved = found->second;
    // Zeroed to match the on-disk word at 244, which WriteDirectory always writes as 0.
    moved.m_Reserved = 0;
    m_Directory.erase(found);
    m_Directory[to] = moved;
    return WriteDirectory();
}

bool KS_FileMap::Has(const std::string& name)
{
    ks::base::K_Lock::Scope hold(m_Lock);
    return m_Directory.count(Normalised(name)) != 0;
}

bool KS_FileMap::Remove(const std::string& name)
{
    ks::base::K_Lock::Scope hold(m_Lock);
    // erase gives 0 when the name is absent, so removing an unknown name returns false without
    // touching the file.
    if (m_Directory.erase(Normalised(name)) == 0)
        return false;
    return WriteDirectory();
}

bool KS_FileMap::WriteDirectory()
{
    // Write, Rename and Remove call this while already holding m_Lock, and this scope takes the
    // lock a second time.
    ks::base::K_Lock::Scope hold(m_Lock);
    uint8_t* region = MapView(static_cast<HANDLE>(m_Mapping), 0, m_Region);
    if (!region)
        return false;
    // The whole directory is rewritten from the map in name order, so an entry's slot on disk can
    // move with any change.
    PutU32(region, static_cast<uint32_t>(m_Directory.size()));
    uint8_t* e = region + 4;
    for (const auto& item : m_Directory) {
        // Zeroing first leaves the name NUL-padded, as Open's strnlen expects, and clears the word
        // at 244.
        std::memset(e, 0, kEntrySize);
        std::memcpy(e, item.first.data(), item.first.size());
        PutU32(e + 240, item.second.m_StoredSize);
        PutU32(e + 244, 0);
        PutU32(e + 248, item.second.m_Offset);
        PutU32(e + 252, item.second.m_ReservedSize);
        e += kEntrySize;
    }
    UnmapViewOfFile(region);
    return true;
}

}  // namespace ks::file
