// Heap bytes of the JSON benchmarks, counted through the replaced global allocation functions
// (the JSON tree takes its memory from them), and the machine's state to print beside timings.
#pragma once
#include <cstddef>
#include <string>

namespace kstest {

size_t LiveHeapBytes();
// The most bytes live at once since the last reset.
size_t PeakHeapBytes();
void ResetPeakHeapBytes();

// "cores: 8 (this process may run on 2); load average: 0.52 0.61 0.70", the load average read
// from the host when the program runs under Wine.
std::string MachineState();

}  // namespace kstest
