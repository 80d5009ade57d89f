// Record of the memory manager's blocks: one byte per heap-aligned address in a radix tree,
// read without a lock by any thread.
#pragma once
#include <atomic>
#include <cstdint>

namespace ks::base {

struct KSS_HeapFunctions;

class K_BlockMap {
public:
#if UINTPTR_MAX > 0xFFFFFFFFu
    static constexpr int kGrainShift = 4;  // the runtime heap aligns blocks to 16 bytes
    static constexpr int kAddressBits = 47;
    static constexpr int kRootBits = 11;
#else
    static constexpr int kGrainShift = 3;  // and to 8 bytes on 32-bit Windows
    static constexpr int kAddressBits = 32;
    static constexpr int kRootBits = 7;
#endif
    static constexpr int kLeafBits = 12;
    static constexpr int kInnerBits = 10;
    static constexpr int kInnerLevels = (kAddressBits - kGrainShift - kLeafBits - kRootBits) / kInnerBits;
    static_assert(kRootBits + kInnerLevels * kInnerBits + kLeafBits + kGrainShift == kAddressBits,
                  "the levels cover the address space exactly");

    // Nodes come from `heap`, which must outlive the map.
    explicit K_BlockMap(const KSS_HeapFunctions* heap);
    ~K_BlockMap();
    K_BlockMap(const K_BlockMap&) = delete;
    K_BlockMap& operator=(const K_BlockMap&) = delete;

    // Whether the map can hold an address: aligned to the grain and inside the tree's range.
    static bool Covers(uintptr_t address)
    {
        return (address & ((uintptr_t(1) << kGrainShift) - 1)) == 0 &&
               (static_cast<uint64_t>(address) >> kAddressBits) == 0;
    }

    // The code recorded for a covered address; 0 when none.
    uint8_t Get(uintptr_t address) const
    {
        const uintptr_t index = address >> kGrainShift;
        const void* node = m_Root[index >> (kLeafBits + kInnerLevels * kInnerBits)].load(std::memory_order_acquire);
        for (int level = kInnerLevels - 1; level >= 0 && node; --level) {
            const uintptr_t slot = (index >> (kLeafBits + level * kInnerBits)) & ((1u << kInnerBits) - 1);
            node = static_cast<const Inner*>(node)->m_Slots[slot].load(std::memory_order_acquire);
        }
        if (!node)
            return 0;
        return static_cast<const Leaf*>(node)->m_Codes[index & ((1u << kLeafBits) - 1)].load(
            std::memory_order_acquire);
    }

    // Records `code` for a covered address (0 erases). False when a node could not be made;
    // nothing is recorded then.
    bool Set(uintptr_t address, uint8_t code);

private:
    struct Inner {
        std::atomic<void*> m_Slots[1u << kInnerBits];
    };
    struct Leaf {
        std::atomic<uint8_t> m_Codes[1u << kLeafBits];
    };

    // The node at `slot`, made (zeroed) and published when missing and `make` is set.
    void* Child(std::atomic<void*>& slot, size_t bytes, bool make);
    void FreeNode(void* node, int level);

    const KSS_HeapFunctions* m_Heap;
    std::atomic<void*> m_Root[1u << kRootBits];
};

}  // namespace ks::base
