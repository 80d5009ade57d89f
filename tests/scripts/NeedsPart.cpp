// Imports probe_part's DLL: without it Wine ends the process before main, and only Wine's own
// error lines can name the cause.
#include <cstdio>

extern "C" __declspec(dllimport) int ProbePart();

int main()
{
    std::printf("needs_part %d\n", ProbePart());
    return 0;
}
