// One size class: a stack of cached free blocks bounded by capacity and keep percent.
#include "base/K_Memory.h"

#include "base/K_BlockMap.h"
#include "base/K_MemoryManager.h"

namespace ks::base {

K_Memory::K_Memory(uint32_t blockSize, int32_t keepPercent, const KSS_HeapFunctions* heap, K_BlockMap* blocks)
    : m_Lock(4000),
      m_BlockSize(blockSize),
      m_CachedCount(0),
      m_Capacity(CapacityOf(blockSize)),
      m_KeepPercent(keepPercent < 0 ? 0 : keepPercent),
      m_Heap(heap),
      m_Blocks(blocks)
{
    m_Cache.reserve(static_cast<size_t>(KeepLimit()));
}

K_Memory::~K_Memory() { TrimTo(0); }

int32_t K_Memory::CapacityOf(uint32_t blockSize)
{
    if (blockSize <= 1048576u)
        return 100;
    if (blockSize < K_MemoryManager::kExactFrom)
        return 10;
    return 0;
}

void K_Memory::SetKeepPercent(int32_t percent)
{
    m_KeepPercent = percent < 0 ? 0 : percent;
    TrimTo(KeepLimit());
}

void K_Memory::TrimTo(int32_t limit)
{
    while (m_CachedCount > limit)
        FreeToHeap(Pop());
}

void K_Memory::FreeToHeap(void* block)
{
    // Unrecorded first: once freed, the address may come back from the heap to another thread.
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    if (m_Blocks && K_BlockMap::Covers(address))
        m_Blocks->Set(address, 0);
    m_Heap->m_Free(block);
}

}  // namespace ks::base
