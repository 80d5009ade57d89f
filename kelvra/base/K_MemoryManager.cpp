// Size-class allocator with per-thread caches of small freed blocks in front of the shared
// classes, and the scratch ring of 1 KB slots.
#include "base/K_MemoryManager.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/K_Memory.h"

extern "C" __declspec(dllimport) BOOLEAN NTAPI RtlDllShutdownInProgress(void);

namespace ks::base {

namespace {

const uint8_t kDeBruijnLog2[32] = {0,  9,  1,  10, 13, 21, 2,  29, 11, 14, 16,
                                   18, 22, 25, 3,  30, 8,  12, 20, 28, 15, 17,
                                   24, 7,  19, 27, 23, 6,  26, 5,  4,  31};

const uint32_t kLiveInitialSlots = 1024;

// Classes 16 B .. 32 KiB are cached per thread: at most 32 blocks and 32 KiB of each class.
const uint32_t kThreadClasses = 12;
const uint32_t kThreadClassMax = K_MemoryManager::kMinClass << (kThreadClasses - 1);
const int32_t kThreadBinMax = 32;
const uint32_t kThreadBinBytes = 32768;

// Block map codes: log2 of the class - 3 for power classes (1..22); this one for blocks whose
// class is in the side table.
const uint8_t kSideCode = 0xFF;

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

// How many blocks move between a thread and its class at once.
inline int32_t Batch(int32_t cap) { return cap > 1 ? cap / 2 : 1; }

}  // namespace

struct KSS_ThreadBin {
    int32_t m_Count;
    int32_t m_Cap;  // 0: every block goes to the class
    void* m_Blocks[kThreadBinMax];
};

// One thread's cached blocks for one manager. The thread takes its lock for every step; other
// threads take it only to flush the cache, so it is almost never contended.
struct KSS_ThreadCache {
    char m_PadFront[64];  // no cache line shared with another thread's data
    std::atomic<uint32_t> m_Busy;
    uint64_t m_Serial;
    K_MemoryManager* m_Manager;  // null once the manager is gone; under the caches lock
    KSS_ThreadCache* m_Prev;     // in the manager's list, under the caches lock
    KSS_ThreadCache* m_Next;
    KSS_ThreadCache* m_ThreadNext;  // in the owning thread's list
    KSS_ThreadBin m_Bins[kThreadClasses];
    char m_PadBack[64];

    void Lock()
    {
        while (m_Busy.exchange(1, std::memory_order_acquire) != 0) {
            for (int spins = 0; m_Busy.load(std::memory_order_relaxed) != 0; ++spins) {
                if (spins < 100)
                    YieldProcessor();
                else
                    SwitchToThread();
            }
        }
    }
    void Unlock() { m_Busy.store(0, std::memory_order_release); }
};

namespace {

// A thread's caches, one per manager it used. Found through thread-local storage; the
// fiber-local copy of the pointer brings it to OnThreadEnd when the thread ends.
struct ThreadRecord {
    uint64_t m_LastSerial;  // the manager of m_LastCache
    KSS_ThreadCache* m_LastCache;
    KSS_ThreadCache* m_Caches;  // linked by m_ThreadNext
    bool m_Ended;
};

// What a thread finds after its caches were given back: it keeps no cache from then on.
ThreadRecord g_EndedRecord = {0, nullptr, nullptr, true};

INIT_ONCE g_SlotsOnce = INIT_ONCE_STATIC_INIT;
DWORD g_TlsIndex = TLS_OUT_OF_INDEXES;
DWORD g_FlsIndex = FLS_OUT_OF_INDEXES;
// Every manager's list of caches and each cache's manager pointer. Taken before a cache lock.
SRWLOCK g_CachesLock = SRWLOCK_INIT;
std::atomic<uint64_t> g_NextSerial{1};

BOOL CALLBACK MakeSlots(PINIT_ONCE, PVOID onThreadEnd, PVOID*)
{
    g_TlsIndex = TlsAlloc();
    g_FlsIndex = FlsAlloc(reinterpret_cast<PFLS_CALLBACK_FUNCTION>(onThreadEnd));
    // Without both, threads keep no caches.
    return TRUE;
}

class CachesScope {
public:
    CachesScope() { AcquireSRWLockExclusive(&g_CachesLock); }
    ~CachesScope() { ReleaseSRWLockExclusive(&g_CachesLock); }
    CachesScope(const CachesScope&) = delete;
    CachesScope& operator=(const CachesScope&) = delete;
};

// GCC 12 takes the segment-relative read in NtCurrentTeb for an access at address 0x30.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
inline ThreadRecord* CurrentRecord()
{
    // Read from the thread's own block as TlsGetValue reads it, which would also clear the
    // thread's last error (a caller may still mean to read it) and costs a call on every step.
    if (g_TlsIndex < TLS_MINIMUM_AVAILABLE)
        return static_cast<ThreadRecord*>(NtCurrentTeb()->TlsSlots[g_TlsIndex]);
    const DWORD error = GetLastError();
    ThreadRecord* record = static_cast<ThreadRecord*>(TlsGetValue(g_TlsIndex));
    SetLastError(error);
    return record;
}
#pragma GCC diagnostic pop

}  // namespace

K_MemoryManager::K_MemoryManager(const KSS_HeapFunctions* heap)
    : m_Heap(heap ? *heap : KSS_HeapFunctions{RuntimeAlloc, RuntimeRealloc, RuntimeFree}),
      m_Blocks(&m_Heap),
      m_Serial(g_NextSerial.fetch_add(1)),
      m_KeepPercent(100),
      m_Caches(nullptr),
      m_Lock(4000),
      m_Live(nullptr),
      m_LiveMask(0),
      m_LiveCount(0),
      m_Scratch(static_cast<uint8_t*>(m_Heap.m_Alloc(kScratchBytes))),
      m_ScratchPad(),
      m_ScratchIndex(0),
      m_ScratchPadAfter()
{
    for (std::atomic<K_Memory*>& slot : m_PowerClasses)
        slot.store(nullptr, std::memory_order_relaxed);
    InitOnceExecuteOnce(&g_SlotsOnce, MakeSlots, reinterpret_cast<PVOID>(&K_MemoryManager::OnThreadEnd),
                        nullptr);
}

K_MemoryManager::~K_MemoryManager()
{
    {
        // Threads that still hold caches of this manager keep only their emptied shells, which
        // they delete themselves.
        CachesScope caches;
        for (KSS_ThreadCache* cache = m_Caches; cache;) {
            KSS_ThreadCache* next = cache->m_Next;
            cache->Lock();
            for (KSS_ThreadBin& bin : cache->m_Bins) {
                while (bin.m_Count > 0)
                    m_Heap.m_Free(bin.m_Blocks[--bin.m_Count]);
                bin.m_Cap = 0;
            }
            cache->m_Manager = nullptr;
            cache->m_Prev = cache->m_Next = nullptr;
            cache->Unlock();
            cache = next;
        }
        m_Caches = nullptr;
    }
    m_Lock.Enter();
    // Live blocks stay with their owners until the process ends.
    m_Heap.m_Free(m_Live);
    m_Live = nullptr;
    m_LiveMask = 0;
    m_LiveCount = 0;
    for (std::atomic<K_Memory*>& slot : m_PowerClasses)
        delete slot.exchange(nullptr);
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
        return m_PowerClasses[Log2(classSize) - 4].load(std::memory_order_acquire);
    K_Lock::Scope hold(m_Lock);
    auto it = m_ExactClasses.find(classSize);
    return it == m_ExactClasses.end() ? nullptr : it->second;
}

K_Memory* K_MemoryManager::FindOrMakeClass(uint32_t classSize)
{
    if (K_Memory* sizeClass = FindClass(classSize))
        return sizeClass;
    // Made under the lock, so that SetKeepPercent sees every class and each gets the share.
    K_Lock::Scope hold(m_Lock);
    K_Memory* sizeClass = FindClass(classSize);
    if (sizeClass)
        return sizeClass;
    sizeClass = new (std::nothrow) K_Memory(classSize, m_KeepPercent.load(), &m_Heap, &m_Blocks);
    if (!sizeClass)
        return nullptr;
    if (classSize <= kExactFrom)
        m_PowerClasses[Log2(classSize) - 4].store(sizeClass, std::memory_order_release);
    else
        m_ExactClasses[classSize] = sizeClass;
    return sizeClass;
}

bool K_MemoryManager::Record(void* block, K_Memory* sizeClass)
{
    const uintptr_t key = reinterpret_cast<uintptr_t>(block);
    const bool covered = K_BlockMap::Covers(key);
    if (covered && sizeClass->m_BlockSize <= kExactFrom)
        return m_Blocks.Set(key, static_cast<uint8_t>(Log2(sizeClass->m_BlockSize) - 3));
    K_Lock::Scope hold(m_Lock);
    if (!LiveInsert(key, sizeClass))
        return false;
    if (covered && !m_Blocks.Set(key, kSideCode)) {
        LiveErase(LiveFind(key));
        return false;
    }
    return true;
}

void K_MemoryManager::Unrecord(void* block)
{
    const uintptr_t key = reinterpret_cast<uintptr_t>(block);
    const bool covered = K_BlockMap::Covers(key);
    if (covered && m_Blocks.Get(key) != kSideCode) {
        m_Blocks.Set(key, 0);
        return;
    }
    K_Lock::Scope hold(m_Lock);
    if (LiveSlot* slot = LiveFind(key))
        LiveErase(slot);
    if (covered)
        m_Blocks.Set(key, 0);
}

K_Memory* K_MemoryManager::LiveClass(uintptr_t key)
{
    if (K_BlockMap::Covers(key)) {
        const uint8_t code = m_Blocks.Get(key);
        if (code == 0)
            return nullptr;
        if (code != kSideCode)
            return m_PowerClasses[code - 1].load(std::memory_order_acquire);
    }
    K_Lock::Scope hold(m_Lock);
    LiveSlot* slot = LiveFind(key);
    return slot ? slot->m_Class : nullptr;
}

KSS_ThreadCache* K_MemoryManager::CurrentCache()
{
    const ThreadRecord* record = CurrentRecord();
    if (record && record->m_LastSerial == m_Serial)
        return record->m_LastCache;
    return FindCache();
}

KSS_ThreadCache* K_MemoryManager::FindCache()
{
    if (g_TlsIndex == TLS_OUT_OF_INDEXES || g_FlsIndex == FLS_OUT_OF_INDEXES)
        return nullptr;
    const DWORD error = GetLastError();
    ThreadRecord* record = static_cast<ThreadRecord*>(TlsGetValue(g_TlsIndex));
    if (!record) {
        record = new (std::nothrow) ThreadRecord{0, nullptr, nullptr, false};
        // Without the fiber-local value the caches would not come back when the thread ends.
        if (record && !FlsSetValue(g_FlsIndex, record)) {
            delete record;
            record = nullptr;
        }
        if (record)
            TlsSetValue(g_TlsIndex, record);
    }
    KSS_ThreadCache* found = nullptr;
    if (record && !record->m_Ended) {
        CachesScope caches;
        for (KSS_ThreadCache** link = &record->m_Caches; *link;) {
            KSS_ThreadCache* cache = *link;
            if (!cache->m_Manager) {
                // Its manager was deleted, which emptied it.
                *link = cache->m_ThreadNext;
                delete cache;
                continue;
            }
            if (cache->m_Serial == m_Serial)
                found = cache;
            link = &cache->m_ThreadNext;
        }
        if (!found && (found = new (std::nothrow) KSS_ThreadCache())) {
            found->m_Serial = m_Serial;
            found->m_Manager = this;
            SetCaps(found);
            found->m_Next = m_Caches;
            if (m_Caches)
                m_Caches->m_Prev = found;
            m_Caches = found;
            found->m_ThreadNext = record->m_Caches;
            record->m_Caches = found;
        }
        record->m_LastSerial = found ? m_Serial : 0;
        record->m_LastCache = found;
    }
    SetLastError(error);
    return found;
}

void K_MemoryManager::SetCaps(KSS_ThreadCache* cache)
{
    // A share of 0 (or less) keeps nothing anywhere. Otherwise a thread keeps its few blocks
    // whatever the share: what a class may keep bounds the shared cache, which is where
    // CachedCount and the inspection calls see every cached block.
    const bool keep = m_KeepPercent.load() > 0;
    for (uint32_t i = 0; i < kThreadClasses; ++i) {
        const uint32_t classSize = kMinClass << i;
        const uint32_t byBytes = std::max<uint32_t>(1, kThreadBinBytes / classSize);
        cache->m_Bins[i].m_Cap = keep ? static_cast<int32_t>(std::min<uint32_t>(kThreadBinMax, byBytes)) : 0;
    }
}

void K_MemoryManager::DrainCache(KSS_ThreadCache* cache)
{
    cache->Lock();
    for (uint32_t i = 0; i < kThreadClasses; ++i) {
        KSS_ThreadBin& bin = cache->m_Bins[i];
        // Oldest first, as if the thread had freed them into the class.
        if (bin.m_Count > 0)
            GiveToClass(m_PowerClasses[i].load(std::memory_order_acquire), bin.m_Blocks, bin.m_Count);
        bin.m_Count = 0;
    }
    SetCaps(cache);
    cache->Unlock();
}

void K_MemoryManager::FlushThreadCaches()
{
    CachesScope caches;
    for (KSS_ThreadCache* cache = m_Caches; cache; cache = cache->m_Next)
        DrainCache(cache);
}

void K_MemoryManager::Unlink(KSS_ThreadCache* cache)
{
    if (cache->m_Prev)
        cache->m_Prev->m_Next = cache->m_Next;
    else
        m_Caches = cache->m_Next;
    if (cache->m_Next)
        cache->m_Next->m_Prev = cache->m_Prev;
    cache->m_Prev = cache->m_Next = nullptr;
}

void __stdcall K_MemoryManager::OnThreadEnd(void* data)
{
    ThreadRecord* record = static_cast<ThreadRecord*>(data);
    // At process exit the other threads were stopped wherever they were, perhaps holding the
    // caches lock; the memory goes with the process.
    if (!record || record->m_Ended || RtlDllShutdownInProgress())
        return;
    {
        CachesScope caches;
        for (KSS_ThreadCache* cache = record->m_Caches; cache;) {
            KSS_ThreadCache* next = cache->m_ThreadNext;
            if (K_MemoryManager* manager = cache->m_Manager) {
                manager->DrainCache(cache);
                manager->Unlink(cache);
            }
            delete cache;
            cache = next;
        }
    }
    // What the thread still frees after this (later exit callbacks) goes to the classes.
    TlsSetValue(g_TlsIndex, &g_EndedRecord);
    delete record;
}

void K_MemoryManager::GiveToClass(K_Memory* sizeClass, void* const* blocks, int32_t count)
{
    K_Lock::Scope hold(sizeClass->m_Lock);
    for (int32_t i = 0; i < count; ++i) {
        if (!sizeClass->Push(blocks[i]))
            sizeClass->FreeToHeap(blocks[i]);
    }
}

void K_MemoryManager::Refill(KSS_ThreadBin& bin, K_Memory* sizeClass)
{
    K_Lock::Scope hold(sizeClass->m_Lock);
    const int32_t count = std::min(Batch(bin.m_Cap), sizeClass->m_CachedCount);
    // The class's last freed block ends on top of the thread's stack.
    for (int32_t i = count - 1; i >= 0; --i)
        bin.m_Blocks[i] = sizeClass->Pop();
    bin.m_Count = count;
}

void* K_MemoryManager::TakeCached(K_Memory* sizeClass)
{
    if (sizeClass->m_BlockSize <= kThreadClassMax) {
        if (KSS_ThreadCache* cache = CurrentCache()) {
            KSS_ThreadBin& bin = cache->m_Bins[Log2(sizeClass->m_BlockSize) - 4];
            cache->Lock();
            if (bin.m_Cap > 0) {
                if (bin.m_Count == 0)
                    Refill(bin, sizeClass);
                void* block = bin.m_Count > 0 ? bin.m_Blocks[--bin.m_Count] : nullptr;
                cache->Unlock();
                return block;
            }
            cache->Unlock();
        }
    }
    K_Lock::Scope hold(sizeClass->m_Lock);
    return sizeClass->Pop();
}

void K_MemoryManager::Cache(K_Memory* sizeClass, void* block)
{
    if (sizeClass->m_BlockSize <= kThreadClassMax) {
        if (KSS_ThreadCache* cache = CurrentCache()) {
            KSS_ThreadBin& bin = cache->m_Bins[Log2(sizeClass->m_BlockSize) - 4];
            cache->Lock();
            if (bin.m_Cap > 0) {
                if (bin.m_Count >= bin.m_Cap) {
                    // Full: its older half goes to the class.
                    const int32_t batch = Batch(bin.m_Cap);
                    GiveToClass(sizeClass, bin.m_Blocks, batch);
                    bin.m_Count -= batch;
                    std::memmove(bin.m_Blocks, bin.m_Blocks + batch, bin.m_Count * sizeof(void*));
                }
                bin.m_Blocks[bin.m_Count++] = block;
                cache->Unlock();
                return;
            }
            cache->Unlock();
        }
    }
    GiveToClass(sizeClass, &block, 1);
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
    K_Memory* sizeClass = FindOrMakeClass(classSize);
    if (!sizeClass)
        return nullptr;
    void* block = TakeCached(sizeClass);
    if (block) {
        // The side table lists live blocks only: a cached block it holds joins it again.
        if (!K_BlockMap::Covers(reinterpret_cast<uintptr_t>(block)))
            Record(block, sizeClass);
    } else {
        block = m_Heap.m_Alloc(classSize);
        if (!block)
            return nullptr;
        // A block the record cannot hold is still a heap block: Free hands it to the heap.
        Record(block, sizeClass);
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
    const uintptr_t key = reinterpret_cast<uintptr_t>(block);
    K_Memory* sizeClass = LiveClass(key);
    if (!sizeClass) {
        m_Heap.m_Free(block);
        return nullptr;
    }
    // The block map keeps a power-class block while it is cached; the side table lists live
    // blocks only.
    if (!K_BlockMap::Covers(key) || sizeClass->m_BlockSize > kExactFrom)
        Unrecord(block);
    Cache(sizeClass, block);
    return nullptr;
}

uint8_t* K_MemoryManager::Realloc(void* block, uint32_t size)
{
    if (!block)
        return Alloc(size);
    K_Memory* oldClass = LiveClass(reinterpret_cast<uintptr_t>(block));
    if (!oldClass)
        return static_cast<uint8_t*>(m_Heap.m_Realloc(block, size));
    const uint32_t classSize = SizeClass(size);
    if (size < kExactFrom && oldClass->m_BlockSize == classSize)
        return static_cast<uint8_t*>(block);
    K_Memory* newClass = FindOrMakeClass(classSize);
    if (!newClass)
        return nullptr;
    // Unrecorded while the heap moves it: once moved, its old address may be handed to another
    // thread and recorded for that thread's block. Only the owner of the block may touch it
    // meanwhile.
    Unrecord(block);
    void* moved = m_Heap.m_Realloc(block, classSize);
    if (!moved) {
        Record(block, oldClass);
        return nullptr;
    }
    Record(moved, newClass);
    return static_cast<uint8_t*>(moved);
}

void K_MemoryManager::SetKeepPercent(int32_t percent)
{
    CachesScope caches;
    m_KeepPercent.store(percent);
    const int32_t keep = percent < 0 ? 0 : percent;
    {
        K_Lock::Scope hold(m_Lock);
        for (std::atomic<K_Memory*>& slot : m_PowerClasses) {
            if (K_Memory* sizeClass = slot.load()) {
                K_Lock::Scope holdClass(sizeClass->m_Lock);
                sizeClass->SetKeepPercent(keep);
            }
        }
        for (auto& entry : m_ExactClasses)
            entry.second->SetKeepPercent(keep);
    }
    // What the threads hold goes to the classes within the new share; their caps follow it.
    for (KSS_ThreadCache* cache = m_Caches; cache; cache = cache->m_Next)
        DrainCache(cache);
}

void K_MemoryManager::ReleaseCachedBlocks()
{
    CachesScope caches;
    for (KSS_ThreadCache* cache = m_Caches; cache; cache = cache->m_Next)
        DrainCache(cache);
    K_Lock::Scope hold(m_Lock);
    for (std::atomic<K_Memory*>& slot : m_PowerClasses) {
        if (K_Memory* sizeClass = slot.load()) {
            K_Lock::Scope holdClass(sizeClass->m_Lock);
            sizeClass->TrimTo(0);
        }
    }
    for (auto& entry : m_ExactClasses)
        entry.second->TrimTo(0);
}

uint8_t* K_MemoryManager::TakeScratch(uint32_t slots)
{
    if (!m_Scratch || slots > kScratchMaxRun)
        return nullptr;
    int32_t start = m_ScratchIndex.load(std::memory_order_relaxed);
    int32_t next;
    do {
        next = start + static_cast<int32_t>(slots);
        if (next > static_cast<int32_t>(kScratchLastStart))
            next = 0;
    } while (!m_ScratchIndex.compare_exchange_weak(start, next, std::memory_order_relaxed));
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
    FlushThreadCaches();
    K_Memory* sizeClass = LiveClass(reinterpret_cast<uintptr_t>(block));
    if (!sizeClass)
        return 0;
    // The block map also holds cached blocks: one in its class's cache is not live.
    K_Lock::Scope hold(sizeClass->m_Lock);
    const bool cached =
        std::find(sizeClass->m_Cache.begin(), sizeClass->m_Cache.end(), block) != sizeClass->m_Cache.end();
    return cached ? 0 : sizeClass->m_BlockSize;
}

int32_t K_MemoryManager::CachedCount(uint32_t classSize)
{
    FlushThreadCaches();
    K_Memory* sizeClass = FindClass(SizeClass(classSize));
    if (!sizeClass)
        return -1;
    K_Lock::Scope hold(sizeClass->m_Lock);
    return sizeClass->m_CachedCount;
}

int32_t K_MemoryManager::Capacity(uint32_t classSize)
{
    const K_Memory* sizeClass = FindClass(SizeClass(classSize));
    return sizeClass ? sizeClass->m_Capacity : -1;
}

int32_t K_MemoryManager::ScratchIndex() { return m_ScratchIndex.load(std::memory_order_relaxed); }

}  // namespace ks::base
