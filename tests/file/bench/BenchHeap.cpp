// The benchmarks' heap: counted, and keeping freed blocks for the next request of their size,
// as a long-running program's heap does. Under Wine the process heap hands blocks of the sizes
// these parsers use back to the host or not depending on its history, which swung a parser's
// timings by a factor of ten between runs; this heap gives both parsers the same ground.
#include "BenchHeap.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

size_t g_LiveBytes = 0;
size_t g_PeakBytes = 0;
constexpr size_t kHeader = 16;  // the size; keeps the block aligned for any fundamental type

// Free blocks by exact size: open addressing, each list linked through the blocks themselves.
struct FreeList {
    size_t m_Size;
    void* m_Head;
};
constexpr size_t kLists = 4096;
FreeList g_Lists[kLists];

FreeList* ListFor(size_t size, bool make)
{
    for (size_t i = (size * 0x9E3779B97F4A7C15ull) >> 52 & (kLists - 1), probes = 0; probes < kLists;
         i = (i + 1) & (kLists - 1), ++probes) {
        if (g_Lists[i].m_Size == size)
            return &g_Lists[i];
        if (g_Lists[i].m_Size == 0) {
            if (!make)
                return nullptr;
            g_Lists[i].m_Size = size;
            return &g_Lists[i];
        }
    }
    return nullptr;
}

}  // namespace

namespace kstest {

void* HeapTake(size_t size)
{
    unsigned char* block = nullptr;
    if (FreeList* list = ListFor(size, false); list && list->m_Head) {
        block = static_cast<unsigned char*>(list->m_Head);
        list->m_Head = *reinterpret_cast<void**>(block + kHeader);
    } else {
        block = static_cast<unsigned char*>(std::malloc(size + kHeader));
        if (!block)
            return nullptr;
        *reinterpret_cast<size_t*>(block) = size;
    }
    g_LiveBytes += size;
    if (g_LiveBytes > g_PeakBytes)
        g_PeakBytes = g_LiveBytes;
    return block + kHeader;
}

void HeapGive(void* memory)
{
    if (!memory)
        return;
    auto* block = static_cast<unsigned char*>(memory) - kHeader;
    const size_t size = *reinterpret_cast<size_t*>(block);
    g_LiveBytes -= size;
    FreeList* list = size >= sizeof(void*) ? ListFor(size, true) : nullptr;
    if (!list) {
        std::free(block);
        return;
    }
    *reinterpret_cast<void**>(memory) = list->m_Head;
    list->m_Head = block;
}

size_t LiveHeapBytes() { return g_LiveBytes; }
size_t PeakHeapBytes() { return g_PeakBytes; }
void ResetPeakHeapBytes() { g_PeakBytes = g_LiveBytes; }
}  // namespace kstest

void* operator new(size_t size)
{
    if (void* memory = kstest::HeapTake(size))
        return memory;
    throw std::bad_alloc();
}

void* operator new(size_t size, const std::nothrow_t&) noexcept { return kstest::HeapTake(size); }
void operator delete(void* memory) noexcept { kstest::HeapGive(memory); }
void operator delete(void* memory, size_t) noexcept { kstest::HeapGive(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { kstest::HeapGive(memory); }
// Polymorphic pools ask for their alignment explicitly; none asks for more than the header keeps.
void* operator new(size_t size, std::align_val_t) { return operator new(size); }
void operator delete(void* memory, std::align_val_t) noexcept { kstest::HeapGive(memory); }
void operator delete(void* memory, size_t, std::align_val_t) noexcept { kstest::HeapGive(memory); }
