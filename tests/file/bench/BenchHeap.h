// The JSON benchmarks' heap, which the replaced global allocation functions use (the JSON tree
// takes its memory from them) and RapidJSON's allocator too: counted, and keeping freed blocks
// for reuse.
#pragma once
#include <cstddef>

namespace kstest {

// A block of `size` bytes, a freed one of that size when there is one; null when none is left.
void* HeapTake(size_t size);
void HeapGive(void* memory);

size_t LiveHeapBytes();
// The most bytes live at once since the last reset.
size_t PeakHeapBytes();
void ResetPeakHeapBytes();

}  // namespace kstest
