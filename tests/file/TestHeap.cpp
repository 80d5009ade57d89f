// Replaces the global allocation functions of the file tests with counted, refusable ones.
#include "TestHeap.h"

#include <cstdlib>
#include <new>

namespace {

// Each block carries this header before the caller's pointer, holding the requested size so Give
// can subtract it.
constexpr size_t kHeader = 16;  // the size; keeps the block aligned for any fundamental type

struct ThreadHeap {
    int64_t m_Live = 0;
    int64_t m_Taken = 0;  // since the budget was set
    // A negative budget means no limit.
    int64_t m_Budget = -1;
    bool m_Refusing = false;
    bool m_Recording = false;
    size_t m_Count = 0;
    size_t m_Sizes[ks::test::kRecordedRequests];
};

thread_local ThreadHeap t_Heap;

void* Take(size_t size)
{
    ThreadHeap& heap = t_Heap;
    if (heap.m_Budget >= 0) {
        // Refusal is sticky. With a budget of 100 and 90 taken, a request of 20 is refused, and so
        // is a later request of 5, until RefuseAfter is called again.
        heap.m_Refusing = heap.m_Refusing || heap.m_Taken + static_cast<int64_t>(size) > heap.m_Budget;
        if (heap.m_Refusing)
            return nullptr;
        // Only granted requests count, and Give never lowers m_Taken, so the budget caps bytes
        // taken in total, not bytes held.
        heap.m_Taken += static_cast<int64_t>(size);
    }
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block)
        return nullptr;
    *reinterpret_cast<size_t*>(block) = size;
    heap.m_Live += static_cast<int64_t>(size);
    // Requests past the capacity are not recorded; the count stops at kRecordedRequests.
    if (heap.m_Recording && heap.m_Count < ks::test::kRecordedRequests)
        heap.m_Sizes[heap.m_Count++] = size;
    return block + kHeader;
}

void Give(void* memory)
{
    if (!memory)
        return;
    auto* block = static_cast<unsigned char*>(memory) - kHeader;
    // The current thread's count is lowered, so freeing on a different thread than the one that
    // allocated shifts bytes between the two threads' counts.
    t_Heap.m_Live -= static_cast<int64_t>(*reinterpret_cast<size_t*>(block));
    std::free(block);
}

}  // namespace

namespace ks::test {

int64_t ThreadHeapBytes() { return t_Heap.m_Live; }

void RefuseAfter(int64_t bytes)
{
    t_Heap.m_Budget = bytes;
    t_Heap.m_Taken = 0;
    t_Heap.m_Refusing = false;
}

void RecordRequests(bool on)
{
    t_Heap.m_Recording = on;
    if (on)
        t_Heap.m_Count = 0;
}

size_t RecordedCount() { return t_Heap.m_Count; }
size_t RecordedSize(size_t index) { return index < t_Heap.m_Count ? t_Heap.m_Sizes[index] : 0; }

}  // namespace ks::test

void* operator new(size_t size)
{
    if (void* memory = Take(size))
        return memory;
    // Throwing new must not return null, so a refused or failed request throws; the nothrow form
    // returns null instead.
    throw std::bad_alloc();
}

void* operator new(size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void operator delete(void* memory) noexcept { Give(memory); }
// The sized form ignores its size argument, because the header already holds it.
void operator delete(void* memory, size_t) noexcept { Give(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { Give(memory); }
