// The JSON benchmarks' heap, which the replaced global allocation functions use (the JSON tree
// takes its memory from them) and RapidJSON's allocator too: counted, and keeping freed blocks
// for reuse. And the machine's state to print beside timings.
#pragma once
#include <cstddef>
#include <string>

namespace kstest {

// A block of `size` bytes, a freed one of that size when there is one; null when none is left.
void* HeapTake(size_t size);
void HeapGive(void* memory);

size_t LiveHeapBytes();
// The most bytes live at once since the last reset.
size_t PeakHeapBytes();
void ResetPeakHeapBytes();

// "cores: 8 (this process may run on 2); load average: 0.52 0.61 0.70", the load average read
// from the host when the program runs under Wine.
std::string MachineState();

}  // namespace kstest
