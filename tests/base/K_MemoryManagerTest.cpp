/*
 * Checks K_MemoryManager on top of a counting guard heap. The manager rounds requests up to size
 * classes, caches freed blocks per class up to a share of each class's capacity, and tracks every
 * live block's class. It also hands out a ring of 1024-byte scratch slots. Each test builds its
 * own manager over kGuardHeap, which writes a size header, fill bytes and trailing guard bytes
 * into every heap block. TearDown deletes the manager and then expects that no guard was
 * overwritten. The last test uses the process-wide instance instead.
 */
#include "base/K_MemoryManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

using ks::base::K_MemoryManager;
using ks::base::KSS_HeapFunctions;

namespace {

// A heap that fills new blocks with 0xAB, puts guard bytes after each block, counts calls,
// and can be told to refuse.
const size_t kHeader = 16;
// Guard bytes follow each block's usable bytes; CheckGuard looks at them when the block is freed.
const size_t kGuard = 16;
const uint8_t kFill = 0xAB;
const uint8_t kGuardByte = 0xCD;

// The counters are atomic because the thread test calls the heap from four threads at once; parked
// and afterMove are used only from one thread.
struct GuardHeapState {
    std::atomic<int> allocs{0};
    std::atomic<int> reallocs{0};
    std::atomic<int> frees{0};
    std::atomic<int> guardBreaks{0};
    std::atomic<bool> refuse{false};
    // When set, realloc keeps the old block aside, runs this (as another thread would run
    // between the move and the manager's next step), and hands the old block to the next alloc.
    void (*afterMove)() = nullptr;
    uint8_t* parked = nullptr;

    void Clear()
    {
        allocs = reallocs = frees = guardBreaks = 0;
        refuse = false;
        afterMove = nullptr;
        parked = nullptr;
    }
};
GuardHeapState g_Heap;

// Reads the block size from the header and counts one break per block, however many guard bytes
// were overwritten.
void CheckGuard(uint8_t* raw)
{
    size_t size;
    std::memcpy(&size, raw, sizeof(size));
    for (size_t i = 0; i < kGuard; ++i) {
        if (raw[kHeader + size + i] != kGuardByte) {
            ++g_Heap.guardBreaks;
            return;
        }
    }
}

// A parked block is handed out again under its old recorded size, not the requested one, so the
// next alloc returns the old address. New bytes are filled with 0xAB so tests can tell bytes the
// manager wrote, such as a terminating 0, from untouched ones.
void* GuardAlloc(size_t size)
{
    if (g_Heap.refuse)
        return nullptr;
    uint8_t* raw = g_Heap.parked;
    g_Heap.parked = nullptr;
    if (raw)
        std::memcpy(&size, raw, sizeof(size));
    else
        raw = static_cast<uint8_t*>(std::malloc(kHeader + size + kGuard));
    if (!raw)
        return nullptr;
    ++g_Heap.allocs;
    std::memcpy(raw, &size, sizeof(size));
    std::memset(raw + kHeader, kFill, size);
    std::memset(raw + kHeader + size, kGuardByte, kGuard);
    return raw + kHeader;
}

void GuardFree(void* block)
{
    if (!block)
        return;
    uint8_t* raw = static_cast<uint8_t*>(block) - kHeader;
    CheckGuard(raw);
    ++g_Heap.frees;
    std::free(raw);
}

// Every realloc moves to a fresh block and copies the smaller of the old and new sizes. The inner
// GuardAlloc and GuardFree are taken back out of the counters, so one call counts only as a
// realloc.
void* GuardRealloc(void* block, size_t size)
{
    if (!block)
        return GuardAlloc(size);
    if (g_Heap.refuse)
        return nullptr;
    ++g_Heap.reallocs;
    uint8_t* raw = static_cast<uint8_t*>(block) - kHeader;
    size_t old;
    std::memcpy(&old, raw, sizeof(old));
    // Always moves, so that callers who keep the old address are caught.
    uint8_t* fresh = static_cast<uint8_t*>(GuardAlloc(size));
    if (!fresh)
        return nullptr;
    --g_Heap.allocs;
    std::memcpy(fresh, block, old < size ? old : size);
    // With afterMove set, the old block is parked instead of freed, and the callback runs while
    // the manager still holds the old address.
    if (g_Heap.afterMove) {
        g_Heap.parked = raw;
        g_Heap.afterMove();
        return fresh;
    }
    GuardFree(block);
    --g_Heap.frees;
    return fresh;
}

// The table is given in the order alloc, realloc, free.
const KSS_HeapFunctions kGuardHeap = {GuardAlloc, GuardRealloc, GuardFree};

class MemoryManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Heap.Clear();
        m_Memory = new K_MemoryManager(&kGuardHeap);
    }
    void TearDown() override
    {
        delete m_Memory;
        EXPECT_EQ(g_Heap.guardBreaks, 0) << "a write ran past a heap block";
    }
    K_MemoryManager* m_Memory = nullptr;
};

// Below 32 MiB a request rounds up to the next power of two, with 16 the smallest class. From 32
// MiB up the class is the request itself: 1000 becomes 1024, 33554431 becomes 33554432, and
// 33554433 stays 33554433.
TEST(MemorySizeClass, PowersOfTwoFrom16ExactFrom32MiB)
{
    const struct {
        uint32_t request;
        uint32_t sizeClass;
    } cases[] = {
        {0, 16},
        {1, 16},
        {15, 16},
        {16, 16},
        {17, 32},
        {32, 32},
        {33, 64},
        {1000, 1024},
        {1048576, 1048576},
        {1048577, 2097152},
        {20000000, 33554432},
        {33554431, 33554432},
        {33554432, 33554432},
        {33554433, 33554433},
        {40000000, 40000000},
        {0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(K_MemoryManager::SizeClass(c.request), c.sizeClass) << "request " << c.request;
}

// Class capacities are 100 blocks up to 1 MiB, 10 at 2 MiB, and 0 for the 32 MiB and exact
// classes. A freed block with capacity 0 goes straight back to the heap: no cached block and one
// heap free. A request shorter than its class gets a 0 byte just past it; a request of 0 gets it
// at index 0.
TEST_F(MemoryManagerTest, AllocClassCapacityTerminatorAndCaching)
{
    const struct {
        uint32_t request;
        uint32_t sizeClass;
        int32_t capacity;
        int32_t cachedAfterFree;
    } cases[] = {
        {0, 16, 100, 1},
        {16, 16, 100, 1},
        {17, 32, 100, 1},
        {1048576, 1048576, 100, 1},
        {1048577, 2097152, 10, 1},
        {20000000, 33554432, 0, 0},
        {40000000, 40000000, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const int heapFrees = g_Heap.frees;
        uint8_t* block = m_Memory->Alloc(c.request);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(m_Memory->BlockClass(block), c.sizeClass);
        EXPECT_EQ(m_Memory->Capacity(c.request), c.capacity);
        if (c.request < c.sizeClass) {
            EXPECT_EQ(block[c.request], 0) << "a short request is terminated";
        } else {
            EXPECT_EQ(block[c.request - 1], kFill) << "a full-size block gets no extra byte";
        }
        m_Memory->Free(block);
        // After Free the manager no longer tracks the address, so BlockClass gives 0.
        EXPECT_EQ(m_Memory->BlockClass(block), 0u);
        EXPECT_EQ(m_Memory->CachedCount(c.request), c.cachedAfterFree);
        EXPECT_EQ(g_Heap.frees - heapFrees, 1 - c.cachedAfterFree);
    }
    // The exact class is the request itself, not shared with its neighbours.
    EXPECT_EQ(m_Memory->CachedCount(40000001), -1);
}

// At 10 percent the 64-byte class keeps 10 of its 100. The eleventh and twelfth frees go to the
// heap, and Allocs of 50 and 33 bytes also fall in the 64 class and take cached blocks last freed
// first.
TEST_F(MemoryManagerTest, CachedBlocksAreReusedLastFreedFirst)
{
    m_Memory->SetKeepPercent(10);
    std::vector<uint8_t*> blocks;
    for (int i = 0; i < 12; ++i)
        blocks.push_back(m_Memory->Alloc(64));
    const int heapFrees = g_Heap.frees;
    for (uint8_t* block : blocks)
        m_Memory->Free(block);
    EXPECT_EQ(m_Memory->CachedCount(64), 10);
    EXPECT_EQ(g_Heap.frees - heapFrees, 2);
    // Blocks 0..9 were cached, 10 and 11 went back to the heap.
    const int heapAllocs = g_Heap.allocs;
    EXPECT_EQ(m_Memory->Alloc(50), blocks[9]);
    EXPECT_EQ(m_Memory->Alloc(64), blocks[8]);
    EXPECT_EQ(m_Memory->Alloc(33), blocks[7]);
    EXPECT_EQ(g_Heap.allocs, heapAllocs);
    EXPECT_EQ(m_Memory->CachedCount(64), 7);
}

// Lowering the share trims caches that already exist: 30 cached 64-byte blocks fall to 10, and the
// 2 MiB class falls from 3 to 1. The trimmed sum is 20 + 2 + 1 + 1 = 24, but the 20000000-byte
// block went to the heap when it was freed, so the trim itself frees 23.
TEST_F(MemoryManagerTest, KeepPercentTrimsEveryClassAtOnce)
{
    const struct {
        uint32_t size;
        int blocks;
        int32_t keptAt10;
    } cases[] = {
        {64, 30, 10},
        {2097152, 3, 1},
        {16777216, 2, 1},
        {20000000, 1, 0},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t*> blocks;
        for (int i = 0; i < c.blocks; ++i)
            blocks.push_back(m_Memory->Alloc(c.size));
        for (uint8_t* block : blocks)
            m_Memory->Free(block);
    }
    EXPECT_EQ(m_Memory->CachedCount(64), 30);
    const int heapFrees = g_Heap.frees;
    m_Memory->SetKeepPercent(10);
    int trimmed = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(m_Memory->CachedCount(c.size), c.keptAt10) << c.size;
        trimmed += std::min(c.blocks, 100) - c.keptAt10;
    }
    EXPECT_EQ(g_Heap.frees - heapFrees, trimmed - 1) << "the 32 MiB block was never cached";

    // A class made after the change starts with the lowered share.
    std::vector<uint8_t*> blocks;
    for (int i = 0; i < 15; ++i)
        blocks.push_back(m_Memory->Alloc(4096));
    for (uint8_t* block : blocks)
        m_Memory->Free(block);
    EXPECT_EQ(m_Memory->CachedCount(4096), 10);

    // A negative share keeps nothing.
    m_Memory->SetKeepPercent(-5);
    EXPECT_EQ(m_Memory->CachedCount(64), 0);
    m_Memory->Free(m_Memory->Alloc(64));
    EXPECT_EQ(m_Memory->CachedCount(64), 0);
}

// The cached blocks go back to the heap while the classes stay, each keeping its capacity.
TEST_F(MemoryManagerTest, ReleaseCachedBlocksKeepsClasses)
{
    m_Memory->Free(m_Memory->Alloc(100));
    m_Memory->Free(m_Memory->Alloc(3000000));
    const int heapFrees = g_Heap.frees;
    m_Memory->ReleaseCachedBlocks();
    EXPECT_EQ(g_Heap.frees - heapFrees, 2);
    EXPECT_EQ(m_Memory->CachedCount(100), 0);
    EXPECT_EQ(m_Memory->Capacity(3000000), 10);
}

// A 20-byte request is in class 32, so reallocs to 32 and to 17 keep the pointer and never call
// the heap. The copied text is 19 letters plus its 0, twenty bytes in all. Growing to 5000 moves
// the block to class 8192, stops tracking the old address and makes all 8192 bytes usable.
// Shrinking to 10 moves it to class 16 with the first ten bytes kept.
TEST_F(MemoryManagerTest, ReallocWithinClassKeepsBlockAcrossClassesMovesIt)
{
    uint8_t* block = m_Memory->Alloc(20);
    std::memcpy(block, "abcdefghijklmnopqrs", 20);
    EXPECT_EQ(m_Memory->Realloc(block, 32), block);
    EXPECT_EQ(m_Memory->Realloc(block, 17), block);
    EXPECT_EQ(g_Heap.reallocs, 0) << "no copy within a class";

    uint8_t* grown = m_Memory->Realloc(block, 5000);
    ASSERT_NE(grown, nullptr);
    EXPECT_STREQ(reinterpret_cast<char*>(grown), "abcdefghijklmnopqrs");
    EXPECT_EQ(m_Memory->BlockClass(grown), 8192u);
    EXPECT_EQ(m_Memory->BlockClass(block), 0u) << "the old address is no longer live";
    grown[8191] = 1;  // the whole class is usable

    uint8_t* shrunk = m_Memory->Realloc(grown, 10);
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(m_Memory->BlockClass(shrunk), 16u);
    EXPECT_EQ(std::memcmp(shrunk, "abcdefghij", 10), 0);
    m_Memory->Free(shrunk);
    EXPECT_EQ(m_Memory->CachedCount(16), 1);
}

// A null block reallocs like Alloc(40): class 64 with a 0 at index 40. A block the manager did not
// make goes to the heap's realloc, stays untracked, and its Free goes straight to the heap.
// Free(nullptr) frees nothing.
TEST_F(MemoryManagerTest, ReallocOfNullAllocatesAndForeignBlocksGoToTheHeap)
{
    uint8_t* fresh = m_Memory->Realloc(nullptr, 40);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(m_Memory->BlockClass(fresh), 64u);
    EXPECT_EQ(fresh[40], 0);

    void* foreign = GuardAlloc(10);
    void* moved = m_Memory->Realloc(foreign, 100);
    EXPECT_EQ(g_Heap.reallocs, 1);
    EXPECT_EQ(m_Memory->BlockClass(moved), 0u) << "a foreign block stays foreign";
    const int heapFrees = g_Heap.frees;
    m_Memory->Free(moved);
    EXPECT_EQ(g_Heap.frees - heapFrees, 1);
    m_Memory->Free(nullptr);
    EXPECT_EQ(g_Heap.frees - heapFrees, 1);
}

// Every call that needs the heap returns null while it refuses. The earlier block keeps its
// contents and its class of 128. CachedCount(5000) is 0, not -1.
TEST_F(MemoryManagerTest, HeapRefusalGivesNullAndRecordsNothing)
{
    uint8_t* block = m_Memory->Alloc(100);
    std::memcpy(block, "kept", 5);
    g_Heap.refuse = true;
    EXPECT_EQ(m_Memory->Alloc(5000), nullptr);
    EXPECT_EQ(m_Memory->Alloc(40000000), nullptr);
    EXPECT_EQ(m_Memory->Realloc(block, 5000), nullptr);
    EXPECT_EQ(m_Memory->Realloc(nullptr, 5000), nullptr);
    g_Heap.refuse = false;
    // The old block is untouched and still the manager's.
    EXPECT_STREQ(reinterpret_cast<char*>(block), "kept");
    EXPECT_EQ(m_Memory->BlockClass(block), 128u);
    m_Memory->Free(block);
    EXPECT_EQ(m_Memory->CachedCount(100), 1);
    EXPECT_EQ(m_Memory->CachedCount(5000), 0);
}

// Sizes 16 to 215 spread the blocks over the classes 16 to 256. After the even blocks are freed,
// the odd ones keep their class and first byte, and the even ones are untracked.
TEST_F(MemoryManagerTest, ManyLiveBlocksStayTracked)
{
    // Enough blocks to grow the live table several times, freed in a scattered order.
    std::vector<uint8_t*> blocks;
    for (int i = 0; i < 5000; ++i) {
        blocks.push_back(m_Memory->Alloc(static_cast<uint32_t>(16 + i % 200)));
        blocks.back()[0] = static_cast<uint8_t>(i);
    }
    for (int i = 0; i < 5000; i += 2)
        m_Memory->Free(blocks[i]);
    for (int i = 1; i < 5000; i += 2) {
        ASSERT_EQ(m_Memory->BlockClass(blocks[i]), K_MemoryManager::SizeClass(16 + i % 200)) << i;
        ASSERT_EQ(blocks[i][0], static_cast<uint8_t>(i));
    }
    for (int i = 0; i < 5000; i += 2)
        EXPECT_EQ(m_Memory->BlockClass(blocks[i]), 0u) << i;
    for (int i = 1; i < 5000; i += 2)
        m_Memory->Free(blocks[i]);
}

// Each format takes the next 1024-byte slot. The first two take slots 0 and 1, and the loop's 899
// calls take slots 2 to 900. After slot 900 the index is back at 0, so the next format overwrites
// the first result.
TEST_F(MemoryManagerTest, ScratchSlotsInTurnAndWrapAfterSlot900)
{
    const uint8_t* base = m_Memory->ScratchBuffer();
    char* first = m_Memory->FormatScratch("V_%d", 7);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(first), base);
    EXPECT_STREQ(first, "V_7");
    char* second = m_Memory->FormatScratch("Track_%s", "x");
    EXPECT_EQ(reinterpret_cast<uint8_t*>(second), base + 1024);
    for (int i = 3; i <= 901; ++i)
        m_Memory->FormatScratch("%d", i);
    EXPECT_EQ(m_Memory->ScratchIndex(), 0);
    char* wrapped = m_Memory->FormatScratch("Index_%d", 902);
    EXPECT_EQ(wrapped, first);
    EXPECT_STREQ(first, "Index_902") << "the first result is overwritten";

    std::string out;
    m_Memory->FormatScratchString(out, "%s-%04d", "ab", 12);
    EXPECT_EQ(out, "ab-0012");
}

// A reservation takes bytes / 1024 slots rounded up, and at least one; 3000 bytes take three.
// Above 100 slots (102400 bytes) it is refused and the index does not move.
TEST_F(MemoryManagerTest, ScratchReservationSizes)
{
    const struct {
        uint32_t bytes;
        int32_t slots;  // -1: refused
    } cases[] = {
        {0, 1}, {1, 1}, {1024, 1}, {1025, 2}, {3000, 3}, {102400, 100}, {102401, -1}, {0xFFFFFFFFu, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const int32_t before = m_Memory->ScratchIndex();
        uint8_t* run = m_Memory->ReserveScratch(c.bytes);
        if (c.slots < 0) {
            EXPECT_EQ(run, nullptr);
            EXPECT_EQ(m_Memory->ScratchIndex(), before);
        } else {
            EXPECT_EQ(run, m_Memory->ScratchBuffer() + before * 1024);
            EXPECT_EQ(m_Memory->ScratchIndex(), before + c.slots);
        }
    }
}

// A run may start at any slot up to 900 and reach past it; the whole run is written. After a run
// that reaches past slot 900 the index wraps to 0, while a run ending exactly at 900 leaves the
// index at 900.
TEST_F(MemoryManagerTest, ScratchRunsCrossingTheLastStartStayInsideTheRing)
{
    const uint8_t* base = m_Memory->ScratchBuffer();
    const struct {
        int32_t start;
        uint32_t bytes;
        int32_t nextIndex;
    } cases[] = {
        {900, 3000, 0},
        {850, 102400, 0},
        {900, 102400, 0},
        {899, 1024, 900},
        {898, 2048, 900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        while (m_Memory->ScratchIndex() != c.start)
            m_Memory->ReserveScratch(1);
        uint8_t* run = m_Memory->ReserveScratch(c.bytes);
        ASSERT_EQ(run, base + c.start * 1024);
        std::memset(run, 'z', c.bytes);  // guard bytes catch a run past the ring
        EXPECT_EQ(m_Memory->ScratchIndex(), c.nextIndex);
    }
}

// After one reserved slot the text goes to slot 1 at 1024, so offset 2048 is the start of slot 2.
// The kept text is at most 1022 characters, however long the input.
TEST_F(MemoryManagerTest, FormatScratchCutsLongTextInsideItsSlot)
{
    const std::string longText(5000, 'q');
    m_Memory->ReserveScratch(1);
    char* next = const_cast<char*>(reinterpret_cast<const char*>(m_Memory->ScratchBuffer())) + 2048;
    next[0] = 'N';
    char* text = m_Memory->FormatScratch("%s", longText.c_str());
    EXPECT_EQ(std::strlen(text), 1022u);
    EXPECT_EQ(next[0], 'N') << "the next slot is untouched";

    const struct {
        size_t length;
        size_t kept;
    } cases[] = {{0, 0}, {1021, 1021}, {1022, 1022}, {1023, 1022}, {1024, 1022}};
    for (const auto& c : cases) {
        const std::string input(c.length, 'a');
        EXPECT_EQ(std::strlen(m_Memory->FormatScratch("%s", input.c_str())), c.kept) << c.length;
    }
}

// Four threads format and alloc 200 times each. The 800 formats stay under the 901 slots, so every
// result must have its own slot and keep its own text; each block is checked after a yield so that
// a block handed to two threads shows up as corruption.
TEST_F(MemoryManagerTest, ThreadsGetDistinctScratchSlotsAndBlocks)
{
    const int kThreads = 4;
    const int kRounds = 200;
    std::vector<std::vector<char*>> slots(kThreads);
    std::atomic<int> corrupt{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                slots[t].push_back(m_Memory->FormatScratch("%d:%d", t, i));
                uint8_t* block = m_Memory->Alloc(static_cast<uint32_t>(16 + (i * 37) % 500));
                std::memset(block, t, 16);
                std::this_thread::yield();
                for (int b = 0; b < 16; ++b)
                    corrupt += block[b] != t;
                m_Memory->Free(block);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(corrupt.load(), 0) << "a block was handed to two threads";
    std::set<char*> distinct;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kRounds; ++i) {
            distinct.insert(slots[t][i]);
            EXPECT_EQ(std::string(slots[t][i]), std::to_string(t) + ":" + std::to_string(i));
        }
    }
    EXPECT_EQ(distinct.size(), size_t(kThreads * kRounds));
}

// Globals, because afterMove is a plain function pointer and the lambda cannot capture.
K_MemoryManager* g_Reused = nullptr;
uint8_t* g_ReusedBlock = nullptr;

// The callback's Alloc(20) receives the parked old address while Realloc is still under way. The
// manager must go on tracking that address at class 32 beside the moved block at 512, and its Free
// then caches it in class 32.
TEST_F(MemoryManagerTest, ReallocDoesNotDropABlockThatReusedItsOldAddress)
{
    uint8_t* block = m_Memory->Alloc(20);
    g_Reused = m_Memory;
    // Another thread allocates while the heap moves the block and gets the old address back.
    g_Heap.afterMove = [] { g_ReusedBlock = g_Reused->Alloc(20); };
    uint8_t* moved = m_Memory->Realloc(block, 300);
    g_Heap.afterMove = nullptr;
    ASSERT_EQ(g_ReusedBlock, block);
    EXPECT_EQ(m_Memory->BlockClass(moved), 512u);
    EXPECT_EQ(m_Memory->BlockClass(g_ReusedBlock), 32u) << "the other thread's block was forgotten";
    m_Memory->Free(g_ReusedBlock);
    EXPECT_EQ(m_Memory->CachedCount(20), 1);
    m_Memory->Free(moved);
}

// GetInstance returns the same manager from the main thread and from four other threads.
TEST(MemoryManagerInstance, OneProcessWideManager)
{
    K_MemoryManager* first = K_MemoryManager::GetInstance();
    ASSERT_NE(first, nullptr);
    std::vector<K_MemoryManager*> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] { seen[t] = K_MemoryManager::GetInstance(); });
    for (auto& thread : threads)
        thread.join();
    for (K_MemoryManager* instance : seen)
        EXPECT_EQ(instance, first);
}

}  // namespace
