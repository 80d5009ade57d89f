// The machine's state, printed by the benchmarks beside their timings.
#pragma once
#include <string>

namespace kstest {

// "cores: 8 (this process may run on 2); load average: 0.52 0.61 0.70", the load average read
// from the host when the program runs under Wine.
std::string MachineState();

}  // namespace kstest
