// The engine allocator: power-of-two size classes with cached free blocks, and the scratch ring.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "base/K_Lock.h"

namespace ks::base {

class K_Memory;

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
    // Forgets live blocks (they go with the process), frees cached ones and the scratch ring.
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
    // Sets the share of each class's capacity that may stay cached and trims every class now.
    void SetKeepPercent(int32_t percent);
    // Frees every cached block; the classes stay.
    void ReleaseCachedBlocks();

    // printf into the next scratch slot: at most 1,022 characters and the terminating 0.
    char* FormatScratch(const char* format, ...);
    char* FormatScratchV(const char* format, va_list args);
    void FormatScratchString(std::string& out, const char* format, ...);
    // A run of whole consecutive slots for `bytes` bytes (0 counts as 1); null above 100 slots.
    uint8_t* ReserveScratch(uint32_t bytes);

    // Inspection: the class size of a live block (0 when not live); cached blocks and capacity
    // of a class (-1 when the class was never made); the next scratch slot.
    uint32_t BlockClass(const void* block);
    int32_t CachedCount(uint32_t classSize);
    int32_t Capacity(uint32_t classSize);
    int32_t ScratchIndex();
    int32_t KeepPercent() const { return m_KeepPercent; }
    const uint8_t* ScratchBuffer() const { return m_Scratch; }

private:
    struct LiveSlot {
        uintptr_t m_Key;  // 0: empty
        K_Memory* m_Class;
    };

    K_Memory* FindClass(uint32_t classSize);
    K_Memory* FindOrMakeClass(uint32_t classSize);
    LiveSlot* LiveFind(uintptr_t key);
    bool LiveInsert(uintptr_t key, K_Memory* sizeClass);
    void LiveErase(LiveSlot* slot);
    bool LiveGrow();
    uint8_t* TakeScratch(uint32_t slots);

    KSS_HeapFunctions m_Heap;
    K_Lock m_Lock;
    // Live blocks: open-addressed table from address to class (no allocation per block).
    LiveSlot* m_Live;
    uint32_t m_LiveMask;
    uint32_t m_LiveCount;
    // Power-of-two classes by log2 - 4 (16 B .. 32 MiB); exact classes above 32 MiB.
    K_Memory* m_PowerClasses[22];
    std::map<uint32_t, K_Memory*> m_ExactClasses;
    uint8_t* m_Scratch;
    int32_t m_ScratchIndex;
    int32_t m_KeepPercent;
};

}  // namespace ks::base
