// Blocks, texts, position names and name indexes of a JSON tree.
#include "file/JsonTreePool.h"

#include "base/K_LiveSet.h"
#include "file/KS_Json.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

namespace ks::file {

namespace {

// Blocks grow from one page to 64 KB. Past that they would be mapped apart from the heap and
// come back unmapped, and a parse would spend most of its time on the first touch of each page.
constexpr size_t kFirstBlockBytes = 4096;
constexpr size_t kLargestBlockBytes = size_t{64} << 10;

constexpr int32_t kSharedPositions = 10000000;
static_assert(kSharedPositions <= 99999999, "a shared name and its NUL fit kNameStride bytes");

char* AlignUp(char* at, size_t alignment)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(at);
    return reinterpret_cast<char*>((address + alignment - 1) & ~(uintptr_t{alignment} - 1));
}

// "%05d" of a number from 0 on, without a formatted print; returns its length.
size_t FormatPosition(char* out, uint32_t number)
{
    char digits[10];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number);
    size_t length = 0;
    for (size_t pad = count; pad < 5; ++pad)
        out[length++] = '0';
    while (count)
        out[length++] = digits[--count];
    out[length] = '\0';
    return length;
}

}  // namespace

// ---- Name index ----------------------------------------------------------------------------

namespace {

uint32_t Rotate(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

uint32_t MakeSeed()
{
    // The clock and where this process's data was placed: enough to keep the seed from being known.
    static const char kPlace = 0;
    const uint64_t time = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const uint64_t mixed = time ^ (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&kPlace)) << 16);
    return static_cast<uint32_t>(mixed ^ (mixed >> 32)) | 1u;
}

}  // namespace

// Murmur3's 32-bit mixing, four bytes at a time.
uint32_t JsonNameIndex::Hash(const char* name, size_t size)
{
    static const uint32_t seed = MakeSeed();
    const uint32_t c1 = 0xCC9E2D51u, c2 = 0x1B873593u;
    uint32_t hash = seed;
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        uint32_t k;
        std::memcpy(&k, name + i, 4);
        hash ^= Rotate(k * c1, 15) * c2;
        hash = Rotate(hash, 13) * 5 + 0xE6546B64u;
    }
    uint32_t k = 0;
    switch (size & 3) {
    case 3:
        k ^= static_cast<uint32_t>(static_cast<unsigned char>(name[i + 2])) << 16;
        [[fallthrough]];
    case 2:
        k ^= static_cast<uint32_t>(static_cast<unsigned char>(name[i + 1])) << 8;
        [[fallthrough]];
    case 1:
        k ^= static_cast<unsigned char>(name[i]);
        hash ^= Rotate(k * c1, 15) * c2;
        break;
    default:
        break;
    }
    hash ^= static_cast<uint32_t>(size);
    hash ^= hash >> 16;
    hash *= 0x85EBCA6Bu;
    hash ^= hash >> 13;
    hash *= 0xC2B2AE35u;
    return hash ^ (hash >> 16);
}

size_t JsonNameIndex::BytesFor(uint32_t members)
{
    uint32_t slots = 32;
    while (slots < members * uint64_t{2})
        slots *= 2;
    return offsetof(JsonNameIndex, m_Slots) + slots * sizeof(Slot);
}

JsonNameIndex* JsonNameIndex::Build(void* memory, size_t bytes, const KSS_Member* members, uint32_t count,
                                    const uint32_t* hashes)
{
    auto* index = static_cast<JsonNameIndex*>(memory);
    // The most slots the bytes hold, as a power of two.
    const size_t fit = (bytes - offsetof(JsonNameIndex, m_Slots)) / sizeof(Slot);
    uint32_t slots = 1;
    while (slots * uint64_t{2} <= fit)
        slots *= 2;
    index->m_Mask = slots - 1;
    index->m_Count = 0;
    for (uint32_t i = 0; i <= index->m_Mask; ++i)
        index->m_Slots[i] = Slot{0, -1};
    for (uint32_t i = 0; i < count; ++i) {
        if (hashes)
            index->Enter(members, static_cast<int32_t>(i), hashes[i]);
        else
            index->Enter(members, static_cast<int32_t>(i));
    }
    return index;
}

int32_t JsonNameIndex::Find(const KSS_Member* members, const char* name, size_t size, uint32_t hash) const
{
    for (uint32_t i = hash & m_Mask;; i = (i + 1) & m_Mask) {
        const Slot& slot = m_Slots[i];
        if (slot.m_Position < 0)
            return -1;
        if (slot.m_Hash == hash && members[slot.m_Position].m_Key.Equals(name, size))
            return slot.m_Position;
    }
}

bool JsonNameIndex::Enter(const KSS_Member* members, int32_t position)
{
    const KSS_Text& key = members[position].m_Key;
    return Enter(members, position, Hash(key.data(), key.size()));
}

bool JsonNameIndex::Enter(const KSS_Member* members, int32_t position, uint32_t hash)
{
    if ((m_Count + uint64_t{1}) * 2 > m_Mask + uint64_t{1})
        return false;
    const std::string_view key = members[position].m_Key;
    for (uint32_t i = hash & m_Mask;; i = (i + 1) & m_Mask) {
        Slot& slot = m_Slots[i];
        if (slot.m_Position < 0) {
            slot = Slot{hash, position};
            ++m_Count;
            return true;
        }
        if (slot.m_Hash == hash && members[slot.m_Position].m_Key == key) {
            slot.m_Position = position;
            return true;
        }
    }
}

// ---- Pool ----------------------------------------------------------------------------------

char* JsonTreePool::Cut(Cursor& cursor, size_t bytes, size_t alignment)
{
    if (bytes > SIZE_MAX / 2)
        return nullptr;
    const size_t need = bytes + alignment;
    const bool own = need > kLargestBlockBytes / 4;
    // A large request gets a block of its own; the cursor keeps the room it has.
    size_t size = own ? need : std::max(need, m_NextBlock ? m_NextBlock : kFirstBlockBytes);
    Block* block = TakeSpare(need);
    if (block) {
        size = block->m_Size;
    } else {
        void* memory = ::operator new(sizeof(Block) + size, std::nothrow);
        if (!memory)
            return nullptr;
        block = new (memory) Block{nullptr, size};
    }
    block->m_Next = m_Blocks;
    m_Blocks = block;
    char* start = reinterpret_cast<char*>(block + 1);
    char* at = AlignUp(start, alignment);
    if (!own) {
        m_NextBlock = std::min(std::max(size, m_NextBlock) * 2, kLargestBlockBytes);
        cursor.m_At = at + bytes;
        cursor.m_End = start + size;
    }
    return at;
}

// The smallest of the first few spare blocks that holds `need` bytes, or null. The spares come
// in the order the last tree took them, so the next tree finds its sizes near the front.
JsonTreePool::Block* JsonTreePool::TakeSpare(size_t need)
{
    Block** best = nullptr;
    int looked = 0;
    for (Block** at = &m_Spares; *at && looked < 8; at = &(*at)->m_Next, ++looked)
        if ((*at)->m_Size >= need && (!best || (*at)->m_Size < (*best)->m_Size))
            best = at;
    if (!best)
        return nullptr;
    Block* block = *best;
    *best = block->m_Next;
    return block;
}

void JsonTreePool::GiveBack(void* record, size_t bytes)
{
    if (static_cast<char*>(record) + bytes == m_Records.m_At)
        m_Records.m_At = static_cast<char*>(record);
}

const char* JsonTreePool::MakePositionName(int32_t position)
{
    if (position < 0 || position >= kSharedPositions) {
        // Rare: counts a script changed, or lists of ten million members. A text of its own.
        char text[32];
        const int length = std::snprintf(text, sizeof(text), "%05d", position);
        return CopyText(text, static_cast<size_t>(length));
    }
    const uint32_t chunk = static_cast<uint32_t>(position) / kChunkNames;
    if (chunk >= m_ChunkSlots) {
        const uint32_t slots = std::max({chunk + 1, m_ChunkSlots * 2, 16u});
        auto** chunks = static_cast<char**>(Record(slots * sizeof(char*)));
        if (!chunks)
            return nullptr;
        std::fill(chunks, chunks + slots, nullptr);
        if (m_ChunkSlots)
            std::memcpy(chunks, m_Chunks, m_ChunkSlots * sizeof(char*));
        m_Chunks = chunks;
        m_ChunkSlots = slots;
    }
    if (!m_Chunks[chunk]) {
        char* names = Text(kChunkNames * kNameStride);
        if (!names)
            return nullptr;
        for (uint32_t i = 0; i < kChunkNames; ++i)
            FormatPosition(names + i * kNameStride, chunk * kChunkNames + i);
        m_Chunks[chunk] = names;
    }
    return m_Chunks[chunk] + (static_cast<uint32_t>(position) % kChunkNames) * kNameStride;
}

JsonTreePool::Name* JsonTreePool::FindName(const KSS_Branch* branch)
{
    for (uint32_t i = 0; i < m_NameCount; ++i)
        if (m_Names[i].m_Branch == branch)
            return &m_Names[i];
    return nullptr;
}

JsonTreePool::Name* JsonTreePool::AddName(const KSS_Branch* branch)
{
    if (m_NameCount == m_NameSlots) {
        const uint32_t slots = std::max(m_NameSlots * 2, 8u);
        auto* names = static_cast<Name*>(Record(slots * sizeof(Name)));
        if (!names)
            return nullptr;
        if (m_NameCount)
            std::memcpy(static_cast<void*>(names), m_Names, m_NameCount * sizeof(Name));
        m_Names = names;
        m_NameSlots = slots;
    }
    Name& name = m_Names[m_NameCount++];
    name = Name{branch, nullptr, 0};
    return &name;
}

namespace {

template <class Block>
Block* Reversed(Block* first)
{
    Block* reversed = nullptr;
    while (first) {
        Block* next = first->m_Next;
        first->m_Next = reversed;
        reversed = first;
        first = next;
    }
    return reversed;
}

// Oldest first, where a chain allows: the heap frees a run of blocks in the order it handed
// them out far faster.
template <class Block>
void FreeInOrder(Block* first)
{
    while (first) {
        Block* next = first->m_Next;
        ::operator delete(first);
        first = next;
    }
}

}  // namespace

void JsonTreePool::Recycle()
{
    // The blocks become spares oldest first, the order the next tree will ask for their sizes in.
    Block* spares = Reversed(m_Blocks);
    m_Blocks = nullptr;
    Release();
    m_Spares = spares;
}

void JsonTreePool::ReleaseSpares()
{
    FreeInOrder(m_Spares);
    m_Spares = nullptr;
}

bool JsonTreePool::Holds(const void* at) const
{
    const char* byte = static_cast<const char*>(at);
    for (const Block* block = m_Blocks; block; block = block->m_Next) {
        const char* start = reinterpret_cast<const char*>(block + 1);
        if (byte >= start && byte < start + block->m_Size)
            return true;
    }
    return false;
}

JsonTreePool::JsonTreePool() { ks::base::K_LiveSet::Enter(this); }

JsonTreePool::~JsonTreePool()
{
    ks::base::K_LiveSet::Leave(this);
    FreeBlocks();
}

void JsonTreePool::Release()
{
    // A new tree from here on.
    ks::base::K_LiveSet::Enter(this);
    FreeBlocks();
}

void JsonTreePool::FreeBlocks()
{
    FreeInOrder(Reversed(m_Blocks));
    m_Blocks = nullptr;
    ReleaseSpares();
    m_Records = Cursor();
    m_Texts = Cursor();
    m_NextBlock = 0;
    m_Chunks = nullptr;
    m_ChunkSlots = 0;
    m_Names = nullptr;
    m_NameCount = 0;
    m_NameSlots = 0;
}

}  // namespace ks::file
