// A DLL that needs_part imports: run_prefix.py runs needs_part without it, as a test exe that
// Wine ends before its first line.
extern "C" __declspec(dllexport) int ProbePart()
{
    return 7;
}
