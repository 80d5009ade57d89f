// Radix tree of block codes: nodes are made on first use, published with one compare-exchange,
// and kept until the map goes, so a reader never sees a node vanish.
#include "base/K_BlockMap.h"

#include <cstring>

#include "base/K_MemoryManager.h"

namespace ks::base {

K_BlockMap::K_BlockMap(const KSS_HeapFunctions* heap) : m_Heap(heap)
{
    for (std::atomic<void*>& slot : m_Root)
        slot.store(nullptr, std::memory_order_relaxed);
}

K_BlockMap::~K_BlockMap()
{
    for (std::atomic<void*>& slot : m_Root)
        FreeNode(slot.load(std::memory_order_relaxed), kInnerLevels);
}

void K_BlockMap::FreeNode(void* node, int level)
{
    if (!node)
        return;
    if (level > 0) {
        for (std::atomic<void*>& slot : static_cast<Inner*>(node)->m_Slots)
            FreeNode(slot.load(std::memory_order_relaxed), level - 1);
    }
    m_Heap->m_Free(node);
}

void* K_BlockMap::Child(std::atomic<void*>& slot, size_t bytes, bool make)
{
    void* node = slot.load(std::memory_order_acquire);
    if (node || !make)
        return node;
    void* fresh = m_Heap->m_Alloc(bytes);
    if (!fresh)
        return nullptr;
    // Null pointers and zero codes are all-zero bytes on every Windows target.
    std::memset(fresh, 0, bytes);
    if (slot.compare_exchange_strong(node, fresh, std::memory_order_acq_rel, std::memory_order_acquire))
        return fresh;
    // Another thread published its node first.
    m_Heap->m_Free(fresh);
    return node;
}

bool K_BlockMap::Set(uintptr_t address, uint8_t code)
{
    const uintptr_t index = address >> kGrainShift;
    const bool make = code != 0;
    void* node = nullptr;
    std::atomic<void*>* slot = &m_Root[index >> (kLeafBits + kInnerLevels * kInnerBits)];
    for (int level = kInnerLevels; level >= 0; --level) {
        node = Child(*slot, level > 0 ? sizeof(Inner) : sizeof(Leaf), make);
        if (!node)
            return !make;  // erasing where nothing was recorded
        if (level > 0) {
            const uintptr_t next = (index >> (kLeafBits + (level - 1) * kInnerBits)) & ((1u << kInnerBits) - 1);
            slot = &static_cast<Inner*>(node)->m_Slots[next];
        }
    }
    static_cast<Leaf*>(node)->m_Codes[index & ((1u << kLeafBits) - 1)].store(code, std::memory_order_release);
    return true;
}

}  // namespace ks::base
