// Imports probe_dll's DLL: without it Wine ends the process before main, and only Wine's own
// error lines can name the cause.
#include <cstdio>

extern "C" __declspec(dllimport) int ProbeDll();

int main()
{
    std::printf("needs_dll %d\n", ProbeDll());
    return 0;
}
