// Size-class allocator with cached free blocks, and the scratch ring of 1 KB slots.
#include "base/K_MemoryManager.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/K_Memory.h"

namespace ks::base {

namespace {

const uint8_t kDeBruijnLog2[32] = {0,  9,  1,  10, 13, 21, 2,  29, 11, 14, 16,
                                   18, 22, 25, 3,  30, 8,  12, 20, 28, 15, 17,
                                   24, 7,  19, 27, 23, 6,  26, 5,  4,  31};

const uint32_t kLiveInitialSlots = 1024;

void* RuntimeAlloc(size_t size) { return std::malloc(size); }
void* RuntimeRealloc(void* block, size_t size) { return std::realloc(block, size); }
void RuntimeFree(void* block) { std::free(block); }

INIT_ONCE g_InstanceOnce = INIT_ONCE_STATIC_INIT;
std::atomic<K_MemoryManager*> g_Instance{nullptr};

BOOL CALLBACK MakeInstance(PINIT_ONCE, PVOID, PVOID*)
{
    // Plain heap memory: the manager cannot allocate itself.
    g_Instance.store(new (std::nothrow) K_MemoryManager(), std::memory_order_release);
    return TRUE;
}

inline uint32_t HashAddress(uintptr_t key)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> 32);
}

inline uint32_t Log2(uint32_t powerOfTwo)
{
    return static_cast<uint32_t>(__builtin_ctz(powerOfTwo));
}

}  // namespace

K_MemoryManager::K_MemoryManager(const KSS_HeapFunctions* heap)
    : m_Heap(heap ? *heap : KSS_HeapFunctions{RuntimeAlloc, RuntimeRealloc, RuntimeFree}),
      m_Lock(4000),
      m_Live(nullptr),
      m_LiveMask(0),
      m_LiveCount(0),
      m_PowerClasses(),
      m_Scratch(static_cast<uint8_t*>(m_Heap.m_Alloc(kScratchBytes))),
      m_ScratchIndex(0),
      m_KeepPercent(100)
{
    m_Live = static_cast<LiveSlot*>(m_Heap.m_Alloc(kLiveInitialSlots * sizeof(LiveSlot)));
    if (m_Live) {
        std::memset(m_Live, 0, kLiveInitialSlots * sizeof(LiveSlot));
        m_LiveMask = kLiveInitialSlots - 1;
    }
}

K_MemoryManager::~K_MemoryManager()
{
    m_Lock.Enter();
    // Live blocks stay with their owners until the process ends.
    m_Heap.m_Free(m_Live);
    m_Live = nullptr;
    m_LiveMask = 0;
    m_LiveCount = 0;
    for (K_Memory*& sizeClass : m_PowerClasses) {
        delete sizeClass;
        sizeClass = nullptr;
    }
    for (auto& entry : m_ExactClasses)
        delete entry.second;
    m_ExactClasses.clear();
    m_Heap.m_Free(m_Scratch);
    m_Scratch = nullptr;
    m_Lock.Leave();
}

K_MemoryManager* K_MemoryManager::GetInstance()
{
    // Every engine allocation asks for the manager: skip the guard once it is made.
    if (K_MemoryManager* instance = g_Instance.load(std::memory_order_acquire))
        return instance;
    if (!InitOnceExecuteOnce(&g_InstanceOnce, MakeInstance, nullptr, nullptr))
        std::abort();
    return g_Instance.load(std::memory_order_acquire);
}

void K_MemoryManager::DeleteInstance()
{
    // The guard is spent, so GetInstance answers null from here on.
    K_MemoryManager* instance = g_Instance.exchange(nullptr, std::memory_order_acq_rel);
    if (!instance)
        return;
    instance->ReleaseCachedBlocks();
    delete instance;
}

uint32_t K_MemoryManager::SizeClass(uint32_t size)
{
    if (size >= kExactFrom)
        return size;
    uint32_t bits = size;
    bits |= bits >> 1;
    bits |= bits >> 2;
    bits |= bits >> 4;
    bits |= bits >> 8;
    bits |= bits >> 16;
    const uint32_t log = kDeBruijnLog2[(bits * 0x07C4ACDDu) >> 27];
    const uint32_t sizeClass = size == (1u << log) ? size : 1u << (log + 1);
    return sizeClass < kMinClass ? kMinClass : sizeClass;
}

K_Memory* K_MemoryManager::FindClass(uint32_t classSize)
{
    if (classSize <= kExactFrom)
        return m_PowerClasses[Log2(classSize) - 4];
    auto it = m_ExactClasses.find(classSize);
    return it == m_ExactClasses.end() ? nullptr : it->second;
}

K_Memory* K_MemoryManager::FindOrMakeClass(uint32_t classSize)
{
    K_Memory* sizeClass = FindClass(classSize);
    if (sizeClass)
        return sizeClass;
    sizeClass = new (std::nothrow) K_Memory(classSize, m_KeepPercent, &m_Heap);
    if (!sizeClass)
        return nullptr;
    if (classSize <= kExactFrom)
        m_PowerClasses[Log2(classSize) - 4] = sizeClass;
    else
        m_ExactClasses[classSize] = sizeClass;
    return sizeClass;
}

K_MemoryManager::LiveSlot* K_MemoryManager::LiveFind(uintptr_t key)
{
    if (!m_Live || key == 0)
        return nullptr;
    for (uint32_t i = HashAddress(key) & m_LiveMask;; i = (i + 1) & m_LiveMask) {
        if (m_Live[i].m_Key == key)
            return &m_Live[i];
        if (m_Live[i].m_Key == 0)
            return nullptr;
    }
}

bool K_MemoryManager::LiveGrow()
{
    const uint32_t oldSlots = m_Live ? m_LiveMask + 1 : 0;
    const uint32_t newSlots = oldSlots ? oldSlots * 2 : kLiveInitialSlots;
    LiveSlot* table = static_cast<LiveSlot*>(m_Heap.m_Alloc(newSlots * sizeof(LiveSlot)));
    if (!table)
        return false;
    std::memset(table, 0, newSlots * sizeof(LiveSlot));
    const uint32_t mask = newSlots - 1;
    for (uint32_t n = 0; n < oldSlots; ++n) {
        if (m_Live[n].m_Key == 0)
            continue;
        uint32_t i = HashAddress(m_Live[n].m_Key) & mask;
        while (table[i].m_Key != 0)
            i = (i + 1) & mask;
        table[i] = m_Live[n];
    }
    m_Heap.m_Free(m_Live);
    m_Live = table;
    m_LiveMask = mask;
    return true;
}

bool K_MemoryManager::LiveInsert(uintptr_t key, K_Memory* sizeClass)
{
    // Kept at most half full so that probe runs stay short.
    if (!m_Live || (m_LiveCount + 1) * 2 > m_LiveMask + 1) {
        if (!LiveGrow())
            return false;
    }
    uint32_t i = HashAddress(key) & m_LiveMask;
    while (m_Live[i].m_Key != 0 && m_Live[i].m_Key != key)
        i = (i + 1) & m_LiveMask;
    if (m_Live[i].m_Key == 0)
        ++m_LiveCount;
    m_Live[i].m_Key = key;
    m_Live[i].m_Class = sizeClass;
    return true;
}

void K_MemoryManager::LiveErase(LiveSlot* slot)
{
    // Backward-shift deletion: later entries of the probe run move up, so no tombstones.
    uint32_t hole = static_cast<uint32_t>(slot - m_Live);
    uint32_t i = hole;
    for (;;) {
        i = (i + 1) & m_LiveMask;
        if (m_Live[i].m_Key == 0)
            break;
        const uint32_t home = HashAddress(m_Live[i].m_Key) & m_LiveMask;
        // The entry may move into the hole unless its home lies cyclically in (hole, i].
        const bool stays = hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
        if (!stays) {
            m_Live[hole] = m_Live[i];
            hole = i;
        }
    }
    m_Live[hole].m_Key = 0;
    m_Live[hole].m_Class = nullptr;
    --m_LiveCount;
}

uint8_t* K_MemoryManager::Alloc(uint32_t size)
{
    const uint32_t classSize = SizeClass(size);
    void* block = nullptr;
    K_Memory* sizeClass = nullptr;
    {
        K_Lock::Scope hold(m_Lock);
        sizeClass = FindOrMakeClass(classSize);
        if (!sizeClass)
            return nullptr;
        block = sizeClass->Pop();
        // A block the table cannot record is still a heap block: Free hands it to the heap.
        if (block)
            LiveInsert(reinterpret_cast<uintptr_t>(block), sizeClass);
    }
    if (!block) {
        block = m_Heap.m_Alloc(classSize);
        if (!block)
            return nullptr;
        K_Lock::Scope hold(m_Lock);
        LiveInsert(reinterpret_cast<uintptr_t>(block), sizeClass);
    }
    uint8_t* bytes = static_cast<uint8_t*>(block);
    // Terminates a text of `size` characters for free.
    if (size < classSize)
        bytes[size] = 0;
    return bytes;
}

void* K_MemoryManager::Free(void* block)
{
    if (!block)
        return nullptr;
    bool toHeap = true;
    {
        K_Lock::Scope hold(m_Lock);
        if (LiveSlot* slot = LiveFind(reinterpret_cast<uintptr_t>(block))) {
            K_Memory* sizeClass = slot->m_Class;
            LiveErase(slot);
            toHeap = !sizeClass->Push(block);
        }
    }
    if (toHeap)
        m_Heap.m_Free(block);
    return nullptr;
}

uint8_t* K_MemoryManager::Realloc(void* block, uint32_t size)
{
    if (!block)
        return Alloc(size);
    const uintptr_t key = reinterpret_cast<uintptr_t>(block);
    const uint32_t classSize = SizeClass(size);
    K_Memory* oldClass = nullptr;
    K_Memory* newClass = nullptr;
    {
        K_Lock::Scope hold(m_Lock);
        LiveSlot* slot = LiveFind(key);
        if (slot) {
            oldClass = slot->m_Class;
            if (size < kExactFrom && oldClass->m_BlockSize == classSize)
                return static_cast<uint8_t*>(block);
            newClass = FindOrMakeClass(classSize);
            if (!newClass)
                return nullptr;
            // Unrecorded while the heap moves it: once moved, its old address may be handed
            // to another thread and recorded for that thread's block.
            LiveErase(slot);
        }
    }
    if (!oldClass)
        return static_cast<uint8_t*>(m_Heap.m_Realloc(block, size));
    // Copied outside the lock: only the owner of the block may touch it meanwhile.
    void* moved = m_Heap.m_Realloc(block, classSize);
    K_Lock::Scope hold(m_Lock);
    if (!moved) {
        LiveInsert(key, oldClass);
        return nullptr;
    }
    LiveInsert(reinterpret_cast<uintptr_t>(moved), newClass);
    return static_cast<uint8_t*>(moved);
}

void K_MemoryManager::SetKeepPercent(int32_t percent)
{
    K_Lock::Scope hold(m_Lock);
    m_KeepPercent = percent;
    const int32_t keep = percent < 0 ? 0 : percent;
    for (K_Memory* sizeClass : m_PowerClasses) {
        if (sizeClass)
            sizeClass->SetKeepPercent(keep);
    }
    for (auto& entry : m_ExactClasses)
        entry.second->SetKeepPercent(keep);
}

void K_MemoryManager::ReleaseCachedBlocks()
{
    K_Lock::Scope hold(m_Lock);
    for (K_Memory* sizeClass : m_PowerClasses) {
        if (sizeClass)
            sizeClass->TrimTo(0);
    }
    for (auto& entry : m_ExactClasses)
        entry.second->TrimTo(0);
}

uint8_t* K_MemoryManager::TakeScratch(uint32_t slots)
{
    if (!m_Scratch || slots > kScratchMaxRun)
        return nullptr;
    int32_t start;
    {
        K_Lock::Scope hold(m_Lock);
        start = m_ScratchIndex;
        m_ScratchIndex += static_cast<int32_t>(slots);
        if (m_ScratchIndex > static_cast<int32_t>(kScratchLastStart))
            m_ScratchIndex = 0;
    }
    return m_Scratch + static_cast<size_t>(start) * kScratchSlot;
}

uint8_t* K_MemoryManager::ReserveScratch(uint32_t bytes)
{
    const uint32_t slots = bytes == 0 ? 1 : ((bytes - 1) >> 10) + 1;
    return TakeScratch(slots);
}

char* K_MemoryManager::FormatScratchV(const char* format, va_list args)
{
    char* slot = reinterpret_cast<char*>(TakeScratch(1));
    if (!slot)
        return nullptr;
    if (!format) {
        slot[0] = 0;
        return slot;
    }
    const int written = std::vsnprintf(slot, kScratchSlot - 1, format, args);
    // Whatever the runtime's formatter does on overflow, the text ends inside the slot.
    if (written >= 0 && written < static_cast<int>(kScratchSlot - 2))
        slot[written] = 0;
    slot[kScratchSlot - 2] = 0;
    return slot;
}

char* K_MemoryManager::FormatScratch(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char* text = FormatScratchV(format, args);
    va_end(args);
    return text;
}

void K_MemoryManager::FormatScratchString(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const char* text = FormatScratchV(format, args);
    va_end(args);
    out.assign(text ? text : "");
}

uint32_t K_MemoryManager::BlockClass(const void* block)
{
    K_Lock::Scope hold(m_Lock);
    LiveSlot* slot = LiveFind(reinterpret_cast<uintptr_t>(block));
    return slot ? slot->m_Class->m_BlockSize : 0;
}

int32_t K_MemoryManager::CachedCount(uint32_t classSize)
{
    K_Lock::Scope hold(m_Lock);
    const K_Memory* sizeClass = FindClass(SizeClass(classSize));
    return sizeClass ? sizeClass->m_CachedCount : -1;
}

int32_t K_MemoryManager::Capacity(uint32_t classSize)
{
    K_Lock::Scope hold(m_Lock);
    const K_Memory* sizeClass = FindClass(SizeClass(classSize));
    return sizeClass ? sizeClass->m_Capacity : -1;
}

int32_t K_MemoryManager::ScratchIndex()
{
    K_Lock::Scope hold(m_Lock);
    return m_ScratchIndex;
}

}  // namespace ks::base
