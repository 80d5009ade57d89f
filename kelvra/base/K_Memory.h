// One size class of K_MemoryManager: its block size and its stack of cached free blocks.
#pragma once
#include <cstdint>
#include <vector>

#include "base/K_Lock.h"

namespace ks::base {

class K_BlockMap;
struct KSS_HeapFunctions;

class K_Memory {
public:
    // blocks: the manager's record, cleared for each block given back to the heap (may be null).
    K_Memory(uint32_t blockSize, int32_t keepPercent, const KSS_HeapFunctions* heap, K_BlockMap* blocks);
    // Frees every cached block.
    virtual ~K_Memory();

    // Capacity of a class: 100 up to 1 MiB, 10 below 32 MiB, none from 32 MiB.
    static int32_t CapacityOf(uint32_t blockSize);

    // How many free blocks the class may hold at its keep percent.
    int32_t KeepLimit() const
    {
        // 64-bit so that a large keep percent cannot overflow.
        return static_cast<int32_t>(static_cast<int64_t>(m_KeepPercent) * m_Capacity / 100);
    }
    // Last cached block, or null when the cache is empty. (Inline: on every Alloc and Free.)
    void* Pop()
    {
        if (m_CachedCount < 1)
            return nullptr;
        void* block = m_Cache.back();
        m_Cache.pop_back();
        --m_CachedCount;
        return block;
    }
    // Caches the block when the keep limit allows; false when the caller must free it.
    bool Push(void* block)
    {
        if (m_CachedCount >= KeepLimit())
            return false;
        m_Cache.push_back(block);
        ++m_CachedCount;
        return true;
    }
    void SetKeepPercent(int32_t percent);
    // Frees cached blocks until at most `limit` remain.
    void TrimTo(int32_t limit);
    // Unrecords a block of this class and gives it to the heap.
    void FreeToHeap(void* block);

    // Guards the cache; the manager takes it around every use from a thread.
    K_Lock m_Lock;
    std::vector<void*> m_Cache;
    uint32_t m_BlockSize;
    int32_t m_CachedCount;
    int32_t m_Capacity;
    int32_t m_KeepPercent;

private:
    const KSS_HeapFunctions* m_Heap;
    K_BlockMap* m_Blocks;
};

}  // namespace ks::base
