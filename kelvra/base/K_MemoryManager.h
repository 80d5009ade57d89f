// The engine allocator: power-of-two size classes with cached free blocks, and the scratch ring.
// Each thread keeps a few freed blocks of the small classes for itself, in front of the shared
// classes, so that threads allocating at once seldom meet on a lock.
#pragma once
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "base/K_BlockMap.h"
#include "base/K_Lock.h"

namespace ks::base {

class K_Memory;
struct KSS_ThreadBin;
struct KSS_ThreadCache;

// The runtime heap beneath the manager; replaceable so that a refusing heap can be tested.
struct KSS_HeapFunctions {
    void* (*m_Alloc)(size_t size);
    void* (*m_Realloc)(void* block, size_t size);
    void (*m_Free)(void* block);
};

class K_MemoryManager {
public:
    static constexpr uint32_t kMinClass = 16;
    static constexpr uint32_t kExactFrom = 33554432;  // 32 MiB: classes from here are exact sizes
    static constexpr uint32_t kScratchSlot = 1024;
    static constexpr uint32_t kScratchSlots = 1000;
    static constexpr uint32_t kScratchLastStart = 900;  // runs start at slots 0..900
    static constexpr uint32_t kScratchMaxRun = 100;     // slots one reservation may take
    static constexpr uint32_t kScratchBytes = kScratchSlot * kScratchSlots;

    // heap: null means the C runtime's malloc, realloc and free.
    explicit K_MemoryManager(const KSS_HeapFunctions* heap = nullptr);
    // Forgets live blocks (they go with the process), frees cached ones (also those that
    // threads still hold) and the scratch ring.
    virtual ~K_MemoryManager();
    K_MemoryManager(const K_MemoryManager&) = delete;
    K_MemoryManager& operator=(const K_MemoryManager&) = delete;

    // The process-wide manager, made on the first call; null once DeleteInstance has run.
    static K_MemoryManager* GetInstance();
    // Shutdown: frees cached blocks and deletes the process-wide manager.
    static void DeleteInstance();

    // Class of a request: the next power of two from 16, or the size itself from 32 MiB.
    static uint32_t SizeClass(uint32_t size);

    // A block of at least `size` bytes; a byte 0 is written at `size` when the class is larger.
    // Null when the heap refuses.
    uint8_t* Alloc(uint32_t size);
    // Null is ignored; a block this manager did not hand out goes to the heap's free. Returns null.
    void* Free(void* block);
    // Null block: Alloc. On refusal returns null and the old block stays valid and recorded.
    uint8_t* Realloc(void* block, uint32_t size);
    // Sets the share of each class's capacity that may stay cached and trims every class now,
    // the blocks that threads hold included.
    void SetKeepPercent(int32_t percent);
    // Frees every cached block, the threads' included; the classes stay.
    void ReleaseCachedBlocks();

    // printf into the next scratch slot: at most 1,022 characters and the terminating 0.
    char* FormatScratch(const char* format, ...);
    char* FormatScratchV(const char* format, va_list args);
    void FormatScratchString(std::string& out, const char* format, ...);
    // A run of whole consecutive slots for `bytes` bytes (0 counts as 1); null above 100 slots.
    uint8_t* ReserveScratch(uint32_t bytes);

    // Inspection: the class size of a live block (0 when not live); cached blocks and capacity
    // of a class (-1 when the class was never made); the next scratch slot. BlockClass and
    // CachedCount first hand every thread's cached blocks to the shared classes.
    uint32_t BlockClass(const void* block);
    int32_t CachedCount(uint32_t classSize);
    int32_t Capacity(uint32_t classSize);
    int32_t ScratchIndex();
    int32_t KeepPercent() const { return m_KeepPercent.load(std::memory_order_relaxed); }
    const uint8_t* ScratchBuffer() const { return m_Scratch; }

private:
    struct LiveSlot {
        uintptr_t m_Key;  // 0: empty
        K_Memory* m_Class;
    };

    K_Memory* FindClass(uint32_t classSize);
    K_Memory* FindOrMakeClass(uint32_t classSize);
    // Live record: power classes in the block map, the rest in the locked side table.
    bool Record(void* block, K_Memory* sizeClass);
    void Unrecord(void* block);
    // The class of a live block, or null when the manager did not hand it out.
    K_Memory* LiveClass(uintptr_t key);
    // A cached block of the class (the thread's own first), or null.
    void* TakeCached(K_Memory* sizeClass);
    // Caches a block that stopped being live, or gives it back to the heap.
    void Cache(K_Memory* sizeClass, void* block);
    void GiveToClass(K_Memory* sizeClass, void* const* blocks, int32_t count);
    void Refill(KSS_ThreadBin& bin, K_Memory* sizeClass);

    // The calling thread's cache for this manager; null when it has none (then every step
    // goes to the shared classes).
    KSS_ThreadCache* CurrentCache();
    KSS_ThreadCache* FindCache();
    void SetCaps(KSS_ThreadCache* cache);
    // Under the caches lock: a thread's cached blocks to the shared classes.
    void DrainCache(KSS_ThreadCache* cache);
    void FlushThreadCaches();
    void Unlink(KSS_ThreadCache* cache);
    // Runs on a thread that ends (a fiber-local storage callback).
    static void __stdcall OnThreadEnd(void* record);

    LiveSlot* LiveFind(uintptr_t key);
    bool LiveInsert(uintptr_t key, K_Memory* sizeClass);
    void LiveErase(LiveSlot* slot);
    bool LiveGrow();
    uint8_t* TakeScratch(uint32_t slots);

    KSS_HeapFunctions m_Heap;
    // Every block of a power class the manager holds (live or cached), by address.
    K_BlockMap m_Blocks;
    const uint64_t m_Serial;  // tells this manager's thread caches from those of a former one
    std::atomic<int32_t> m_KeepPercent;
    KSS_ThreadCache* m_Caches;  // the threads' caches, under the caches lock
    // Guards class making, the exact classes and the side table.
    K_Lock m_Lock;
    // Live blocks outside the block map (exact classes, addresses it cannot hold): an
    // open-addressed table from address to class (no allocation per block).
    LiveSlot* m_Live;
    uint32_t m_LiveMask;
    uint32_t m_LiveCount;
    // Power-of-two classes by log2 - 4 (16 B .. 32 MiB); exact classes above 32 MiB.
    std::atomic<K_Memory*> m_PowerClasses[22];
    std::map<uint32_t, K_Memory*> m_ExactClasses;
    uint8_t* m_Scratch;
    // On a cache line of its own: every FormatScratch writes it.
    char m_ScratchPad[64];
    std::atomic<int32_t> m_ScratchIndex;
    char m_ScratchPadAfter[64];
};

}  // namespace ks::base
