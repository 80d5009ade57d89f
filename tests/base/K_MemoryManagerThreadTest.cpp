// K_MemoryManager under several threads: blocks crossing threads, threads that end with cached
// blocks, a manager deleted while threads still hold its blocks, and threads racing.
#include "base/K_MemoryManager.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/K_Thread.h"

using ks::base::K_MemoryManager;
using ks::base::K_Thread;
using ks::base::KSS_HeapFunctions;

namespace {

// A heap that knows every block it handed out: freeing a block twice, or one it never made,
// counts as an error, and what is still out at the end is a leak. In odd mode its blocks start
// half an alignment step past malloc's, where the manager's block map cannot hold them.
struct TrackingHeap {
    // Guards `out` only; the heap functions may be called from any test thread at once.
    std::mutex lock;
    // Maps each handed-out address, the shifted one the caller sees, to its requested size;
    // TrackedRealloc reads the size to know how much to copy, and the entries left at the end are
    // the leaks.
    std::unordered_map<uintptr_t, size_t> out;
    // Counts successful TrackedAlloc calls, those made inside TrackedRealloc included; tests take
    // a snapshot and compare it later to show that requests were served from a cache without
    // reaching the heap.
    std::atomic<int> allocs{0};
    // Counts frees or reallocs of an address not in `out`.
    std::atomic<int> errors{0};
    // Bytes added to both malloc's size and its address: 0 in aligned mode, sizeof(void*) in odd
    // mode.
    size_t offset = 0;

    // Called from SetUp before the manager exists, so each test starts with no blocks and zero
    // counters. Example on a 64-bit build in odd mode: offset is 8, so if malloc returns 0x1000
    // the caller gets 0x1008.
    void Clear(bool odd)
    {
        std::lock_guard<std::mutex> hold(lock);
        out.clear();
        allocs = 0;
        errors = 0;
        offset = odd ? sizeof(void*) : 0;
    }
    size_t Outstanding()
    {
        std::lock_guard<std::mutex> hold(lock);
        return out.size();
    }
};
TrackingHeap g_Heap;

// Over-allocates by the offset so the shifted block still has `size` usable bytes. When malloc
// fails, nothing is recorded or counted.
void* TrackedAlloc(size_t size)
{
    uint8_t* raw = static_cast<uint8_t*>(std::malloc(size + g_Heap.offset));
    if (!raw)
        return nullptr;
    uint8_t* block = raw + g_Heap.offset;
    {
        std::lock_guard<std::mutex> hold(g_Heap.lock);
        // Keyed by the shifted address, so TrackedFree looks up exactly what it is given before
        // undoing the shift.
        g_Heap.out[reinterpret_cast<uintptr_t>(block)] = size;
    }
    ++g_Heap.allocs;
    return block;
}

// Ignores null. An unknown address only bumps `errors` and never reaches free, so a double free is
// counted instead of corrupting the C heap.
void TrackedFree(void* block)
{
    if (!block)
        return;
    {
        std::lock_guard<std::mutex> hold(g_Heap.lock);
        auto it = g_Heap.out.find(reinterpret_cast<uintptr_t>(block));
        if (it == g_Heap.out.end()) {
            ++g_Heap.errors;
            return;
        }
        g_Heap.out.erase(it);
    }
    // Undoes the shift so free gets the exact pointer malloc returned.
    std::free(static_cast<uint8_t*>(block) - g_Heap.offset);
}

// Null behaves as an allocation. Otherwise the block is always moved: a new tracked block, a copy
// of the smaller size, then a free of the old one. An unknown block bumps `errors` and returns
// null; a failed allocation returns null with the old block still recorded.
void* TrackedRealloc(void* block, size_t size)
{
    if (!block)
        return TrackedAlloc(size);
    size_t old;
    {
        std::lock_guard<std::mutex> hold(g_Heap.lock);
        auto it = g_Heap.out.find(reinterpret_cast<uintptr_t>(block));
        if (it == g_Heap.out.end()) {
            ++g_Heap.errors;
            return nullptr;
        }
        old = it->second;
    }
    void* fresh = TrackedAlloc(size);
    if (!fresh)
        return nullptr;
    // Example: growing a 40-byte block to 100 copies 40 bytes, and shrinking it to 15 copies 15.
    std::memcpy(fresh, block, std::min(old, size));
    TrackedFree(block);
    return fresh;
}

// Order is alloc, realloc, free; every manager in these tests is built on it.
const KSS_HeapFunctions kTrackedHeap = {TrackedAlloc, TrackedRealloc, TrackedFree};

// Runs `body` on a thread of the given kind and waits (bounded) until the thread is gone, its
// exit callbacks included.
enum class ThreadKind { Std, Engine, Plain };

// Lets the caller wait on a thread whichever API started it: the thread publishes a waitable
// handle to itself before it runs the body.
struct Job {
    std::function<void()> body;
    // Stays null until Run publishes it; RunOnThread polls it to learn that the thread started.
    std::atomic<HANDLE> self{nullptr};

    void Run()
    {
        HANDLE handle = nullptr;
        // GetCurrentThread gives a pseudo-handle that means "this thread" wherever it is used, so
        // a real handle with SYNCHRONIZE access is duplicated for the caller to wait on.
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &handle, SYNCHRONIZE,
                        FALSE, 0);
        // Published before the body runs; RunOnThread closes it.
        self = handle;
        body();
    }
};

// Runs the body once as a K_Thread step.
bool EngineStep(void* context)
{
    static_cast<Job*>(context)->Run();
    return false;  // ends the thread, which deletes its object
}

DWORD WINAPI PlainProc(void* context)
{
    static_cast<Job*>(context)->Run();
    return 0;
}

::testing::AssertionResult RunOnThread(ThreadKind kind, std::function<void()> body)
{
    // `job` lives on this frame, and every path that reports success first waits for the thread's
    // handle to be signalled.
    Job job;
    job.body = std::move(body);
    if (kind == ThreadKind::Std) {
        // Detached, because the wait below goes through the published handle, not join.
        std::thread(&Job::Run, &job).detach();
    } else if (kind == ThreadKind::Engine) {
        // On a successful start the object is not deleted here; EngineStep's false return ends the
        // thread.
        K_Thread* thread = new K_Thread(EngineStep, &job);
        if (!thread->Start()) {
            delete thread;
            return ::testing::AssertionFailure() << "engine thread not started";
        }
    } else {
        HANDLE handle = CreateThread(nullptr, 0, PlainProc, &job, 0, nullptr);
        if (!handle)
            return ::testing::AssertionFailure() << "thread not created";
        // Closed at once; only the handle the thread duplicated for itself is waited on.
        CloseHandle(handle);
    }
    // Up to 10000 sleeps of one millisecond for the thread to publish its handle.
    for (int i = 0; i < 10000 && !job.self.load(); ++i)
        Sleep(1);
    HANDLE self = job.self.load();
    if (!self)
        return ::testing::AssertionFailure() << "thread did not start";
    // A thread handle is signalled only after the thread has fully exited, thread-detach
    // processing included, so any per-thread cleanup hooked there has run by the time this
    // returns.
    const DWORD waited = WaitForSingleObject(self, 10000);
    CloseHandle(self);
    if (waited != WAIT_OBJECT_0)
        return ::testing::AssertionFailure() << "thread did not end";
    return ::testing::AssertionSuccess();
}

// Parameterized by odd mode. TearDown deletes the manager before its checks, so any block still
// cached at that point has to be returned by the destructor for the leak check to pass.
class MemoryThreads : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // Must come before construction so that allocations the constructor makes are tracked too.
        g_Heap.Clear(GetParam());
        m_Memory = new K_MemoryManager(&kTrackedHeap);
    }
    void TearDown() override
    {
        delete m_Memory;
        EXPECT_EQ(g_Heap.errors.load(), 0) << "a block was freed twice, or one the heap never made";
        EXPECT_EQ(g_Heap.Outstanding(), 0u) << "blocks leaked";
    }
    K_MemoryManager* m_Memory = nullptr;
};

// Runs every test twice: false gives malloc-aligned addresses, true the shifted ones.
INSTANTIATE_TEST_SUITE_P(Addresses, MemoryThreads, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OutsideTheBlockMap" : "Aligned";
                         });

TEST_P(MemoryThreads, LiveRecordCachingAndReuse)
{
    // Each request paired with the class BlockClass should report: the next power of two for most,
    // e.g. 17 gives 32 and 5000 gives 8192, and the size itself for 40000000.
    const struct {
        uint32_t request;
        uint32_t sizeClass;
    } cases[] = {{17, 32}, {100, 128}, {5000, 8192}, {70000, 131072}, {40000000, 40000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        uint8_t* block = m_Memory->Alloc(c.request);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(m_Memory->BlockClass(block), c.sizeClass);
        m_Memory->Free(block);
        // A freed block is reported as 0, the same value a block the manager does not know gets.
        EXPECT_EQ(m_Memory->BlockClass(block), 0u);
        // Classes at or above kExactFrom are expected to go straight back to the heap, so their
        // cache count is 0 and reuse is not checked.
        const bool cached = c.sizeClass < K_MemoryManager::kExactFrom;
        EXPECT_EQ(m_Memory->CachedCount(c.request), cached ? 1 : 0);
        // Snapshot taken so the second Alloc can be shown to leave the heap alone.
        const int allocs = g_Heap.allocs;
        uint8_t* again = m_Memory->Alloc(c.request);
        if (cached) {
            EXPECT_EQ(again, block) << "the cached block comes back";
            EXPECT_EQ(g_Heap.allocs, allocs);
        }
        EXPECT_EQ(m_Memory->BlockClass(again), c.sizeClass);
        // Example: class 32 is reallocated to 64 bytes; the expected class comes from SizeClass,
        // not from the table.
        uint8_t* moved = m_Memory->Realloc(again, c.sizeClass * 2);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(m_Memory->BlockClass(moved), K_MemoryManager::SizeClass(c.sizeClass * 2));
        m_Memory->Free(moved);
    }
    // A foreign block goes to the heap, whatever its address.
    void* foreign = TrackedAlloc(24);
    EXPECT_EQ(m_Memory->BlockClass(foreign), 0u);
    // `errors` stays 0 only if this block reached TrackedFree exactly once with its address
    // unchanged.
    m_Memory->Free(foreign);
    EXPECT_EQ(g_Heap.errors.load(), 0);
    m_Memory->ReleaseCachedBlocks();
}

TEST_P(MemoryThreads, BlocksFreedOnAnotherThreadAreCachedThereAndReused)
{
    const int kBlocks = 20;
    std::vector<uint8_t*> blocks;
    // Only allocates, and tags each block with its index; this thread has ended before the second
    // one starts.
    ASSERT_TRUE(RunOnThread(ThreadKind::Std, [&] {
        for (int i = 0; i < kBlocks; ++i) {
            blocks.push_back(m_Memory->Alloc(40));
            std::memset(blocks.back(), i, 40);
        }
    }));
    // Snapshot taken after the first thread is gone, so only the second thread's heap use is
    // compared.
    const int allocs = g_Heap.allocs;
    std::vector<uint8_t*> reused;
    int wrong = 0;
    ASSERT_TRUE(RunOnThread(ThreadKind::Std, [&] {
        for (int i = 0; i < kBlocks; ++i) {
            wrong += m_Memory->BlockClass(blocks[i]) != 64u;
            // The last byte still holds the first thread's tag.
            wrong += blocks[i][39] != i;
            m_Memory->Free(blocks[i]);
        }
        for (int i = 0; i < kBlocks; ++i)
            reused.push_back(m_Memory->Alloc(50));
        for (uint8_t* block : reused)
            m_Memory->Free(block);
    }));
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(g_Heap.allocs, allocs) << "the freeing thread reuses the blocks it was given";
    // Compared as sets: which block comes back first is not checked.
    EXPECT_EQ(std::set<uint8_t*>(reused.begin(), reused.end()), std::set<uint8_t*>(blocks.begin(), blocks.end()));
    // The freeing thread has ended, yet all twenty still count as cached in class 64.
    EXPECT_EQ(m_Memory->CachedCount(64), kBlocks);
    m_Memory->ReleaseCachedBlocks();
}

TEST_P(MemoryThreads, AnEndingThreadGivesItsCachedBlocksBack)
{
    const struct {
        ThreadKind kind;
        const char* name;
    } kinds[] = {{ThreadKind::Std, "std::thread"}, {ThreadKind::Engine, "K_Thread"}, {ThreadKind::Plain, "CreateThread"}};
    // Three sizes in three different power-of-two classes.
    const uint32_t kSizes[] = {16, 200, 3000};
    const int kBlocks = 6;
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        // Nothing cached anywhere, this thread included.
        m_Memory->ReleaseCachedBlocks();
        // The addresses the thread freed, one set per size; the main thread must get exactly these
        // back.
        std::set<uint8_t*> freed[3];
        // For each size the thread allocates six blocks and frees all six, so it ends holding six
        // cached blocks of each class.
        ASSERT_TRUE(RunOnThread(k.kind, [&] {
            for (int s = 0; s < 3; ++s) {
                std::vector<uint8_t*> mine;
                for (int i = 0; i < kBlocks; ++i)
                    mine.push_back(m_Memory->Alloc(kSizes[s]));
                for (uint8_t* block : mine) {
                    freed[s].insert(block);
                    m_Memory->Free(block);
                }
            }
        }));
        // Without asking the manager to flush anything, this thread now gets exactly those blocks,
        // each once, and the heap is not asked.
        const int allocs = g_Heap.allocs;
        for (int s = 0; s < 3; ++s) {
            std::vector<uint8_t*> again;
            for (int i = 0; i < kBlocks; ++i) {
                again.push_back(m_Memory->Alloc(kSizes[s]));
                // Each block is filled with its own index plus one, so a block handed out twice in
                // this loop keeps only the later fill and fails the check below.
                std::memset(again.back(), i + 1, kSizes[s]);
            }
            EXPECT_EQ(std::set<uint8_t*>(again.begin(), again.end()), freed[s]) << kSizes[s];
            for (int i = 0; i < kBlocks; ++i) {
                EXPECT_EQ(again[i][kSizes[s] - 1], i + 1) << "a block handed out twice";
                m_Memory->Free(again[i]);
            }
        }
        // Not one of the 18 requests reached the heap.
        EXPECT_EQ(g_Heap.allocs, allocs);
    }
    m_Memory->ReleaseCachedBlocks();
}

TEST_P(MemoryThreads, InspectionSeesAndTrimsWhatOtherThreadsHold)
{
    const int kBlocks = 25;
    std::vector<uint8_t*> blocks;
    // Both are manual-reset and start unset: `freedEvent` says the holder's blocks are cached,
    // `goOn` lets it continue once the main thread has trimmed that cache.
    HANDLE freedEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE goOn = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> reusedWrong{0};
    // Fills its own cache with 25 blocks of class 64, then stays alive while the main thread
    // inspects and trims that cache.
    std::thread holder([&] {
        for (int i = 0; i < kBlocks; ++i)
            blocks.push_back(m_Memory->Alloc(64));
        for (uint8_t* block : blocks)
            m_Memory->Free(block);
        SetEvent(freedEvent);
        WaitForSingleObject(goOn, 10000);
        // The thread's cache was emptied under it: it still works.
        uint8_t* block = m_Memory->Alloc(64);
        reusedWrong += m_Memory->BlockClass(block) != 64u;
        m_Memory->Free(block);
    });
    ASSERT_EQ(WaitForSingleObject(freedEvent, 10000), WAIT_OBJECT_0);
    // The count includes blocks cached by a thread that is still running.
    EXPECT_EQ(m_Memory->CachedCount(64), kBlocks);
    for (uint8_t* block : blocks)
        EXPECT_EQ(m_Memory->BlockClass(block), 0u) << "a block cached by another thread is not live";
    const size_t out = g_Heap.Outstanding();
    // Afterwards the test expects exactly 10 blocks to stay cached and the other 15 to have gone
    // back to the heap.
    m_Memory->SetKeepPercent(10);
    EXPECT_EQ(m_Memory->CachedCount(64), 10);
    // The heap's outstanding count fell by 25 - 10 = 15.
    EXPECT_EQ(out - g_Heap.Outstanding(), size_t(kBlocks - 10));
    m_Memory->ReleaseCachedBlocks();
    EXPECT_EQ(m_Memory->CachedCount(64), 0);
    // The holder now allocates from its emptied cache.
    SetEvent(goOn);
    holder.join();
    EXPECT_EQ(reusedWrong.load(), 0);
    CloseHandle(freedEvent);
    CloseHandle(goOn);
    m_Memory->ReleaseCachedBlocks();
}

TEST_P(MemoryThreads, ADeletedManagerTakesBackWhatLiveThreadsHold)
{
    HANDLE freedEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE goOn = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The replacement manager, published to the holder only after the old one is deleted.
    std::atomic<K_MemoryManager*> next{nullptr};
    std::atomic<int> wrong{0};
    std::thread holder([&] {
        std::vector<uint8_t*> mine;
        for (int i = 0; i < 10; ++i)
            mine.push_back(m_Memory->Alloc(static_cast<uint32_t>(16 << (i % 4))));
        for (uint8_t* block : mine)
            m_Memory->Free(block);
        SetEvent(freedEvent);
        WaitForSingleObject(goOn, 10000);
        // A new manager, perhaps at the old one's address: the old cache is not taken for it.
        K_MemoryManager* memory = next.load();
        mine.clear();
        for (int i = 0; i < 10; ++i) {
            // 100 bytes are class 128, the same class as two blocks the holder cached for the
            // deleted manager; the new manager must give out blocks of its own.
            mine.push_back(memory->Alloc(100));
            wrong += memory->BlockClass(mine.back()) != 128u;
        }
        for (uint8_t* block : mine)
            memory->Free(block);
    });
    ASSERT_EQ(WaitForSingleObject(freedEvent, 10000), WAIT_OBJECT_0);
    // Deleted while the holder still runs with its cache full.
    delete m_Memory;
    m_Memory = nullptr;
    // Zero outstanding means the blocks in the holder's cache went back to the heap along with
    // everything else.
    EXPECT_EQ(g_Heap.Outstanding(), 0u) << "the blocks the thread held went back to the heap";
    m_Memory = new K_MemoryManager(&kTrackedHeap);
    next = m_Memory;
    SetEvent(goOn);
    holder.join();
    EXPECT_EQ(wrong.load(), 0);
    // After the holder ends, its ten class-128 blocks count as cached by the new manager, and
    // TearDown's delete returns them.
    EXPECT_EQ(m_Memory->CachedCount(100), 10) << "the ended thread's blocks";
    CloseHandle(freedEvent);
    CloseHandle(goOn);
}

TEST_P(MemoryThreads, AllocAndFreeLeaveTheThreadsLastError)
{
    std::vector<DWORD> seen;
    // A plain thread, so the first Alloc sets up that thread's cache.
    ASSERT_TRUE(RunOnThread(ThreadKind::Plain, [&] {
        // The first call of a thread sets its cache up.
        SetLastError(12345);
        uint8_t* block = m_Memory->Alloc(30);
        seen.push_back(GetLastError());
        m_Memory->Free(block);
        seen.push_back(GetLastError());
        block = m_Memory->Alloc(30);
        seen.push_back(GetLastError());
        m_Memory->Free(block);
    }));
    // The value set before the first Alloc is still there after the first Alloc, the Free and the
    // second Alloc.
    EXPECT_EQ(seen, std::vector<DWORD>(3, 12345));
    m_Memory->ReleaseCachedBlocks();
}

// Addresses live at once, to catch a block handed to two owners.
class LiveSet {
public:
    // Returns false when the address is already held, which means two owners have it at once.
    bool Add(const void* block)
    {
        Shard& shard = ShardOf(block);
        std::lock_guard<std::mutex> hold(shard.lock);
        return shard.blocks.insert(block).second;
    }
    // Erasing an address that is not held does nothing.
    void Remove(const void* block)
    {
        Shard& shard = ShardOf(block);
        std::lock_guard<std::mutex> hold(shard.lock);
        shard.blocks.erase(block);
    }

private:
    // Sixteen independently locked sets, so racing threads seldom wait on the same lock.
    struct Shard {
        std::mutex lock;
        std::unordered_set<const void*> blocks;
    };
    // Drops the low four bits, then takes one of 16 shards; e.g. 0x1230 >> 4 is 0x123 (291), and
    // 291 % 16 is 3.
    Shard& ShardOf(const void* block) { return m_Shards[(reinterpret_cast<uintptr_t>(block) >> 4) % 16]; }
    Shard m_Shards[16];
};

// A block, the bytes its owner may touch, and the byte the owner wrote into all of them.
struct Owned {
    uint8_t* block;
    uint32_t size;
    uint8_t fill;
};

// True when every byte equals the fill; a size of 0 is always intact.
bool Intact(const Owned& owned)
{
    for (uint32_t i = 0; i < owned.size; ++i) {
        if (owned.block[i] != owned.fill)
            return false;
    }
    return true;
}

TEST_P(MemoryThreads, RacingThreadsKeepEveryBlockTheirOwn)
{
    const int kWorkers = 8;
    const int kSteps = 3000;
    // Includes 0 and sizes on both sides of a class boundary (15, 16, 17), up to 70000.
    const uint32_t kSizes[] = {0, 1, 15, 16, 17, 40, 64, 100, 255, 1000, 3000, 5000, 20000, 40000, 70000};
    LiveSet live;
    std::mutex mailboxLock;
    std::vector<Owned> mailbox;
    std::atomic<int> corrupt{0};
    std::atomic<int> doubled{0};
    std::atomic<int> refused{0};
    // The inspector keeps going until this reaches 0.
    std::atomic<int> running{kWorkers};

    // A null block is counted as refused and not kept. Otherwise it is entered in the live set and
    // filled, so a write by another owner shows up in a later Intact check.
    auto adopt = [&](Owned owned) {
        if (!owned.block) {
            ++refused;
            return false;
        }
        doubled += !live.Add(owned.block);
        std::memset(owned.block, owned.fill, owned.size);
        return true;
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < kWorkers; ++t) {
        workers.emplace_back([&, t] {
            // A different seed per thread; `next` is a linear congruential step that returns the
            // top 24 bits.
            uint32_t seed = 2654435761u * (t + 1);
            auto next = [&seed] {
                seed = seed * 1664525u + 1013904223u;
                return seed >> 8;
            };
            std::vector<Owned> mine;
            for (int step = 0; step < kSteps; ++step) {
                // roll 0-39 allocates, 40-59 frees, 60-74 reallocates, 75-89 posts to the mailbox,
                // 90-99 takes from it; an empty `mine` always allocates.
                const uint32_t roll = next() % 100;
                // Fill is 1 to 255 and never 0, so a block zeroed behind its owner's back fails
                // Intact.
                const uint8_t fill = static_cast<uint8_t>(1 + next() % 255);
                if (roll < 40 || mine.empty()) {
                    const uint32_t size = kSizes[next() % std::size(kSizes)];
                    Owned owned{m_Memory->Alloc(size), size, fill};
                    if (adopt(owned))
                        mine.push_back(owned);
                    continue;
                }
                const size_t pick = next() % mine.size();
                Owned owned = mine[pick];
                // Checked before any action, so damage done while the block sat idle is caught.
                corrupt += !Intact(owned);
                if (roll < 60) {
                    // Removed before Free: once freed, another thread may get the same address
                    // from Alloc, and its Add must not count that as doubled.
                    live.Remove(owned.block);
                    m_Memory->Free(owned.block);
                    mine.erase(mine.begin() + pick);
                } else if (roll < 75) {
                    const uint32_t size = kSizes[next() % std::size(kSizes)];
                    // Removed before Realloc for the same reason, which also lets a block moved in
                    // place be added again; it is re-added below if Realloc fails.
                    live.Remove(owned.block);
                    uint8_t* moved = m_Memory->Realloc(owned.block, size);
                    if (!moved) {
                        // The old block stays the thread's.
                        ++refused;
                        live.Add(owned.block);
                        continue;
                    }
                    // Only the prefix both sizes share keeps the old fill; e.g. 100 bytes
                    // reallocated to 15 checks 15 bytes.
                    corrupt += !Intact(Owned{moved, std::min(size, owned.size), owned.fill});
                    mine[pick] = Owned{moved, size, fill};
                    adopt(mine[pick]);
                } else if (roll < 90) {
                    // The block leaves `mine` but stays in the live set; whichever thread takes it
                    // becomes its owner, so blocks get freed on threads other than the one that
                    // allocated them.
                    std::lock_guard<std::mutex> hold(mailboxLock);
                    mailbox.push_back(owned);
                    mine.erase(mine.begin() + pick);
                } else {
                    std::lock_guard<std::mutex> hold(mailboxLock);
                    if (!mailbox.empty()) {
                        mine.push_back(mailbox.back());
                        mailbox.pop_back();
                    }
                }
            }
            // Every block this thread still holds is checked and freed before the thread ends.
            for (const Owned& owned : mine) {
                corrupt += !Intact(owned);
                live.Remove(owned.block);
                m_Memory->Free(owned.block);
            }
            --running;
        });
    }
    // Meanwhile the inspection calls flush and trim the caches under the workers.
    std::thread inspector([&] {
        // Cycles through 100, 10, 0 and 100 percent while the workers run.
        const int keeps[] = {100, 10, 0, 100};
        for (int i = 0; running.load() > 0; ++i) {
            m_Memory->SetKeepPercent(keeps[i % 4]);
            // Called only for what it does to the other threads' caches; the result is ignored.
            m_Memory->CachedCount(64);
            {
                std::lock_guard<std::mutex> hold(mailboxLock);
                if (!mailbox.empty())
                    corrupt += m_Memory->BlockClass(mailbox.back().block) == 0;
            }
            // Every eighth round also releases all cached blocks.
            if (i % 8 == 7)
                m_Memory->ReleaseCachedBlocks();
            std::this_thread::yield();
        }
    });
    for (auto& worker : workers)
        worker.join();
    inspector.join();
    // Every worker has been joined, so the leftover mailbox blocks are checked and freed without
    // the lock.
    for (const Owned& owned : mailbox) {
        corrupt += !Intact(owned);
        m_Memory->Free(owned.block);
    }
    EXPECT_EQ(corrupt.load(), 0);
    EXPECT_EQ(doubled.load(), 0) << "a block was handed to two owners";
    // Every Alloc and Realloc returned a block.
    EXPECT_EQ(refused.load(), 0);
    m_Memory->ReleaseCachedBlocks();
}

}  // namespace
