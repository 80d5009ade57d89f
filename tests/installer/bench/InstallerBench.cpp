// bench_installer: the installer against the reference program (ReferenceWindow.cpp), five
// rounds each, alternating: the time from the process's start to its visible window, and the
// CPU the idle window then takes (the installer on page 1, the reference clearing and swapping
// on the same 30 ms timer). Medians and bests, the ratios against their goals (3x and 1.5x),
// and the machine's cores and load. Run it pinned, on a quiet machine, with a display:
//   taskset -c 2,3 scripts/wine-run build/x86_64/tests/installer/bench/bench_installer.exe
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchPaths.h"
#include "support/MachineState.h"

namespace {

constexpr int kRounds = 5;
constexpr DWORD kVisibleTimeoutMs = 60000;
// The window settles (the installer shows its licence one frame after the page) before the
// CPU is counted over the measured stretch.
constexpr DWORD kSettleMs = 1000;
constexpr DWORD kMeasureMs = 5000;

struct Program {
    const char* name;
    std::wstring path;
    const wchar_t* className;
};

struct Round {
    bool ok = false;
    double visibleMs = 0;
    double cpuPercent = 0;  // of one core
};

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

std::string ReadHostFile(const std::wstring& path)
{
    std::string text;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file)
        return text;
    char block[4096];
    for (size_t got; (got = fread(block, 1, sizeof(block), file)) > 0;)
        text.append(block, got);
    fclose(file);
    return text;
}

// The host's id of a process started from `program`: under Wine each Windows process is one host
// process whose command line starts with the program's Windows path. Found in the host's /proc
// (drive Z:), since Wine's GetProcessTimes reports no CPU time of other processes; 0 when none.
int HostProcessId(const std::wstring& program)
{
    char narrow[MAX_PATH * 3] = {};
    WideCharToMultiByte(CP_UTF8, 0, program.c_str(), -1, narrow, sizeof(narrow) - 1, nullptr, nullptr);
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(L"Z:\\proc\\*", &entry);
    int found = 0;
    for (BOOL more = find != INVALID_HANDLE_VALUE; more && !found; more = FindNextFileW(find, &entry)) {
        const int pid = _wtoi(entry.cFileName);
        if (pid <= 0)
            continue;
        const std::string line = ReadHostFile(L"Z:\\proc\\" + std::to_wstring(pid) + L"\\cmdline");
        if (_stricmp(line.c_str(), narrow) == 0)
            found = pid;
    }
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
    return found;
}

// CPU time of every thread of the host process so far, in milliseconds (their schedstat's first
// figure, nanoseconds on a CPU).
double HostCpuMs(int pid)
{
    const std::wstring tasks = L"Z:\\proc\\" + std::to_wstring(pid) + L"\\task\\";
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((tasks + L"*").c_str(), &entry);
    double ms = 0;
    for (BOOL more = find != INVALID_HANDLE_VALUE; more; more = FindNextFileW(find, &entry)) {
        if (_wtoi(entry.cFileName) > 0)
            ms += std::strtod(ReadHostFile(tasks + entry.cFileName + L"\\schedstat").c_str(), nullptr) / 1e6;
    }
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
    return ms;
}

HWND VisibleWindow(const wchar_t* className, DWORD processId)
{
    HWND window = FindWindowW(className, nullptr);
    DWORD owner = 0;
    if (window)
        GetWindowThreadProcessId(window, &owner);
    return window && owner == processId && IsWindowVisible(window) ? window : nullptr;
}

Round RunOnce(const Program& program)
{
    Round round;
    std::wstring line = L"\"" + program.path + L"\"";
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION process = {};
    const double start = Now();
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("  %s: could not be started (%lu)\n", program.name, GetLastError());
        return round;
    }
    HWND window = nullptr;
    while (!(window = VisibleWindow(program.className, process.dwProcessId)) && Now() - start < kVisibleTimeoutMs &&
           WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
        Sleep(1);
    round.visibleMs = Now() - start;
    if (window) {
        Sleep(kSettleMs);
        const int pid = HostProcessId(program.path);
        const double cpu0 = HostCpuMs(pid), wall0 = Now();
        Sleep(kMeasureMs);
        const double cpu1 = HostCpuMs(pid), wall1 = Now();
        round.cpuPercent = (cpu1 - cpu0) * 100.0 / (wall1 - wall0);
        round.ok = pid && IsWindow(window) && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT;
        if (!pid)
            std::printf("  %s: its host process was not found\n", program.name);
        PostMessageW(window, WM_CLOSE, 0, 0);
    } else {
        std::printf("  %s: no visible window after %.0f ms\n", program.name, round.visibleMs);
    }
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {
        std::printf("  %s: did not end on WM_CLOSE; ended\n", program.name);
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 10000);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return round;
}

struct Series {
    std::vector<double> values;
    double Median() const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
    double Best() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
};

std::wstring BesideThisExe(const char* relative)
{
    wchar_t exe[MAX_PATH] = {}, rel[MAX_PATH] = {}, full[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring folder = exe;
    folder = folder.substr(0, folder.find_last_of(L"\\/") + 1);
    MultiByteToWideChar(CP_UTF8, 0, relative, -1, rel, MAX_PATH);
    GetFullPathNameW((folder + rel).c_str(), MAX_PATH, full, nullptr);
    return full;
}

void PrintRow(const char* what, const char* unit, const Series& installer, const Series& reference, double goal)
{
    const double ratio = reference.Median() > 0 ? installer.Median() / reference.Median() : 0;
    std::printf("  %-28s %10.1f %10.1f %10.1f %10.1f   %6.2f   %s (goal <= %.1fx)\n", what, installer.Median(),
                installer.Best(), reference.Median(), reference.Best(), ratio,
                ratio > 0 && ratio <= goal ? "met" : "not met", goal);
    std::printf("  %-28s (%s)\n", "", unit);
}

}  // namespace

int main()
{
    const Program installer = {"installer", BesideThisExe(kInstallerPath), L"DORVA_LAUNCHER_INSTALL"};
    const Program reference = {"reference", BesideThisExe(kReferencePath), L"KELVRA_BENCH_REFERENCE"};
    std::printf("bench_installer: %d rounds each, alternating, %lu ms settled then %lu ms of CPU counted\n",
                kRounds, static_cast<unsigned long>(kSettleMs), static_cast<unsigned long>(kMeasureMs));
    std::printf("%s\n", kstest::MachineState().c_str());

    Series visible[2], cpu[2];
    const Program* programs[2] = {&installer, &reference};
    for (int round = 0; round < kRounds; ++round) {
        for (int p = 0; p < 2; ++p) {
            const Round r = RunOnce(*programs[p]);
            std::printf("  round %d %-9s visible after %8.1f ms, idle CPU %6.2f %% of a core%s\n", round + 1,
                        programs[p]->name, r.visibleMs, r.cpuPercent, r.ok ? "" : " (failed)");
            std::fflush(stdout);
            if (!r.ok)
                return 1;
            visible[p].values.push_back(r.visibleMs);
            cpu[p].values.push_back(r.cpuPercent);
        }
    }
    std::printf("\n  %-28s %10s %10s %10s %10s   %6s\n", "", "installer", "best", "reference", "best", "ratio");
    PrintRow("start to visible window", "median and best, ms", visible[0], visible[1], 3.0);
    PrintRow("idle CPU, page shown", "median and best, % of one core", cpu[0], cpu[1], 1.5);
    std::printf("\n%s\n", kstest::MachineState().c_str());
    return 0;
}
