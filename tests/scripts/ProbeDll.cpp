// A DLL that needs_dll imports: run_prefix.py runs needs_dll without it, as a test exe that
// Wine ends before its first line.
extern "C" __declspec(dllexport) int ProbeDll()
{
    return 7;
}
