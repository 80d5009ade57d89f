// Memory of one JSON tree: records and texts cut from blocks that all go at once, the position
// names its lists share, the names of renamed branches, and name indexes of large branches.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ks::file {

struct KSS_Branch;
struct KSS_Member;

// Positions of a branch's members by name, the latest member of a name winning: open addressing
// over the names' hashes, at most half full. Compares names against the members themselves.
struct JsonNameIndex {
    struct Slot {
        uint32_t m_Hash;
        int32_t m_Position;  // -1: free
    };
    uint32_t m_Mask;  // slots - 1
    uint32_t m_Count;
    Slot m_Slots[1];  // m_Mask + 1 of them

    // Seeded once per process, so that text cannot be made to pile its names onto one slot.
    static uint32_t Hash(const char* name, size_t size);
    // Bytes of an index with room for `members` names.
    static size_t BytesFor(uint32_t members);
    // Lays an index over the memory and enters the first `count` members; `hashes`, when given,
    // are their names' hashes.
    static JsonNameIndex* Build(void* memory, size_t bytes, const KSS_Member* members, uint32_t count,
                                const uint32_t* hashes = nullptr);
    int32_t Find(const KSS_Member* members, const char* name, size_t size, uint32_t hash) const;
    // Enters the member at `position`, whose name has that hash; false when the index is too full.
    bool Enter(const KSS_Member* members, int32_t position, uint32_t hash);
    bool Enter(const KSS_Member* members, int32_t position);
};

// A pool is in the live set (K_LiveSet) while it exists, with a new serial each time it is
// emptied: the serial stands for the tree it holds, so a handle on a branch of a tree that has
// gone is told apart from one of the tree now in the pool.
class JsonTreePool {
public:
    JsonTreePool();
    JsonTreePool(const JsonTreePool&) = delete;
    JsonTreePool& operator=(const JsonTreePool&) = delete;
    ~JsonTreePool();

    // Pointer-aligned room for records, and byte-aligned room for texts; null when the heap refuses.
    void* Record(size_t bytes) { return Take(m_Records, bytes, alignof(void*)); }
    char* Text(size_t bytes) { return Take(m_Texts, bytes, 1); }
    // A NUL-terminated copy of the bytes; null when the heap refuses.
    const char* CopyText(const char* data, size_t size)
    {
        char* text = Take(m_Texts, size + 1, 1);
        if (!text)
            return nullptr;
        // Most texts of a tree are short: two overlapping moves copy them without a call.
        if (size >= 8 && size <= 16) {
            uint64_t head, tail;
            std::memcpy(&head, data, 8);
            std::memcpy(&tail, data + size - 8, 8);
            std::memcpy(text, &head, 8);
            std::memcpy(text + size - 8, &tail, 8);
        } else if (size >= 4 && size < 8) {
            uint32_t head, tail;
            std::memcpy(&head, data, 4);
            std::memcpy(&tail, data + size - 4, 4);
            std::memcpy(text, &head, 4);
            std::memcpy(text + size - 4, &tail, 4);
        } else if (size < 4) {
            for (size_t i = 0; i < size; ++i)
                text[i] = data[i];
        } else {
            std::memcpy(text, data, size);
        }
        text[size] = '\0';
        return text;
    }
    // Takes a record back when it is the latest one cut (a list that grew at the end of the pool).
    void GiveBack(void* record, size_t bytes);

    // "%05d" of a position: one text per position and pool, shared by every list of the tree.
    // Null when the heap refuses.
    const char* PositionName(int32_t position)
    {
        const uint32_t chunk = static_cast<uint32_t>(position) / kChunkNames;
        if (position >= 0 && chunk < m_ChunkSlots && m_Chunks[chunk])
            return m_Chunks[chunk] + (static_cast<uint32_t>(position) % kChunkNames) * kNameStride;
        return MakePositionName(position);
    }

    // The name a branch was renamed to: one entry per renamed branch, with room a later name
    // may reuse.
    struct Name {
        const KSS_Branch* m_Branch;
        char* m_Text;
        uint32_t m_Capacity;
    };
    Name* FindName(const KSS_Branch* branch);
    // Null when the heap refuses.
    Name* AddName(const KSS_Branch* branch);

    // Frees every block: the whole tree at once.
    void Release();
    // Empties the pool but keeps its blocks for the next tree, which takes them before the heap's.
    void Recycle();
    // Frees the blocks the tree after a Recycle did not take.
    void ReleaseSpares();
    // Whether the bytes at `at` lie in one of the pool's blocks.
    bool Holds(const void* at) const;

private:
    // Shared position names come in chunks of kChunkNames, each name kNameStride bytes from the next.
    static constexpr uint32_t kChunkNames = 1024;
    static constexpr size_t kNameStride = 8;

    struct Block {
        Block* m_Next;
        size_t m_Size;  // bytes after the header
    };
    struct Cursor {
        char* m_At = nullptr;
        char* m_End = nullptr;
    };
    char* Take(Cursor& cursor, size_t bytes, size_t alignment)
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(cursor.m_At);
        char* at = reinterpret_cast<char*>((address + alignment - 1) & ~(uintptr_t{alignment} - 1));
        if (cursor.m_At && at <= cursor.m_End && bytes <= static_cast<size_t>(cursor.m_End - at)) {
            cursor.m_At = at + bytes;
            return at;
        }
        return Cut(cursor, bytes, alignment);
    }
    const char* MakePositionName(int32_t position);
    Block* TakeSpare(size_t need);
    void FreeBlocks();
    // A new block for the cursor, or one of its own for a large request.
    char* Cut(Cursor& cursor, size_t bytes, size_t alignment);

    Block* m_Blocks = nullptr;  // newest first
    Block* m_Spares = nullptr;  // oldest first
    Cursor m_Records;
    Cursor m_Texts;
    size_t m_NextBlock = 0;
    char** m_Chunks = nullptr;
    uint32_t m_ChunkSlots = 0;
    Name* m_Names = nullptr;
    uint32_t m_NameCount = 0;
    uint32_t m_NameSlots = 0;
};

}  // namespace ks::file
