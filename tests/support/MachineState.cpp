// The machine's cores, the process's share of them and the host's load average.
#include "support/MachineState.h"

#include <windows.h>

#include <cstdio>

namespace kstest {

std::string MachineState()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    DWORD_PTR process = 0, system = 0;
    int usable = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (; process; process &= process - 1)
            ++usable;
    char text[256];
    std::snprintf(text, sizeof(text), "cores: %lu (this process may run on %d); load average: ",
                  static_cast<unsigned long>(info.dwNumberOfProcessors), usable);
    std::string state = text;
    // Under Wine the host's file system is drive Z:.
    char load[128] = {};
    const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
    FILE* file = wine ? std::fopen("Z:\\proc\\loadavg", "r") : nullptr;
    if (file && std::fscanf(file, "%127[0-9. ]", load) == 1) {
        std::string figures = load;
        // The first three figures: 1, 5 and 15 minutes.
        size_t end = 0;
        for (int i = 0; i < 3 && end != std::string::npos; ++i)
            end = figures.find(' ', end + (i ? 1 : 0));
        state += figures.substr(0, end);
    } else {
        state += "not known";
    }
    if (file)
        std::fclose(file);
    return state;
}

}  // namespace kstest
