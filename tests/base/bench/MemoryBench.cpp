// Allocations plus frees per second: K_MemoryManager against malloc/free and HeapAlloc/HeapFree,
// for a mix of small sizes, on 1, 2, 4 and 8 threads. Rounds alternate the allocators (in a
// rotating order) and the figures are medians; the machine's processors and load are printed
// with them, since a busy machine skews every figure.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

#include "base/K_MemoryManager.h"

using ks::base::K_MemoryManager;

namespace {

const int kWindow = 64;  // blocks each thread keeps live
const int kOpsPerThread = 500000;
const int kRounds = 7;  // measured rounds; one more warms caches and heaps

struct Allocator {
    const char* name;
    void* (*alloc)(uint32_t size);
    void (*release)(void* block);
    int keep;  // the manager's keep percent; 0 for the others
};

void* ManagerAlloc(uint32_t size) { return K_MemoryManager::GetInstance()->Alloc(size); }
void ManagerFree(void* block) { K_MemoryManager::GetInstance()->Free(block); }
void* CrtAlloc(uint32_t size) { return std::malloc(size); }
void CrtFree(void* block) { std::free(block); }
void* HeapAllocate(uint32_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }
void HeapRelease(void* block) { HeapFree(GetProcessHeap(), 0, block); }

const Allocator kAllocators[] = {
    {"K_MemoryManager (keep 100%)", ManagerAlloc, ManagerFree, 100},
    {"K_MemoryManager (keep 10%)", ManagerAlloc, ManagerFree, 10},
    {"malloc/free", CrtAlloc, CrtFree, 0},
    {"HeapAlloc/HeapFree", HeapAllocate, HeapRelease, 0},
};
const int kAllocatorCount = sizeof(kAllocators) / sizeof(kAllocators[0]);

// Sizes from 8 to 256 bytes, weighted to the smallest.
std::vector<uint32_t> MakeSizes(uint32_t seed)
{
    std::vector<uint32_t> sizes(4096);
    for (uint32_t& size : sizes) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t r = seed >> 8;
        size = 8 + (r % 4 == 0 ? r % 249 : r % 57);
    }
    return sizes;
}

void Work(const Allocator& allocator, const std::vector<uint32_t>& sizes)
{
    void* window[kWindow] = {};
    for (int i = 0; i < kOpsPerThread; ++i) {
        const int slot = (i * 7) % kWindow;
        if (window[slot])
            allocator.release(window[slot]);
        uint8_t* block = static_cast<uint8_t*>(allocator.alloc(sizes[i & 4095]));
        block[0] = static_cast<uint8_t>(i);
        window[slot] = block;
    }
    for (void* block : window) {
        if (block)
            allocator.release(block);
    }
}

// Operations per second of all threads together, timed from a common start.
double Run(const Allocator& allocator, int threads)
{
    std::vector<std::vector<uint32_t>> sizes;
    for (int t = 0; t < threads; ++t)
        sizes.push_back(MakeSizes(12345u + t));
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            ++ready;
            while (!go.load())
                std::this_thread::yield();
            Work(allocator, sizes[t]);
        });
    }
    while (ready.load() < threads)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    go = true;
    for (auto& worker : workers)
        worker.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Each step is one allocation and (after the window fills) one free.
    return 2.0 * kOpsPerThread * threads / seconds;
}

double Median(std::vector<double> figures)
{
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
}

// The host's load average when the program runs under Wine (its Z: drive is the host's root).
void PrintLoad(const char* when)
{
    char line[128] = "unknown (no /proc/loadavg)";
    if (FILE* file = std::fopen("Z:\\proc\\loadavg", "r")) {
        if (!std::fgets(line, sizeof(line), file))
            std::snprintf(line, sizeof(line), "unreadable");
        std::fclose(file);
        line[std::strcspn(line, "\n")] = 0;
    }
    std::printf("load average %s: %s\n", when, line);
}

uint64_t FileTimeValue(const FILETIME& time)
{
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

// Arguments: the thread counts to run (1, 2, 4 and 8 without).
int main(int argc, char** argv)
{
    std::vector<int> threadCounts;
    for (int i = 1; i < argc; ++i) {
        if (std::atoi(argv[i]) > 0)
            threadCounts.push_back(std::atoi(argv[i]));
    }
    if (threadCounts.empty())
        threadCounts = {1, 2, 4, 8};

    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask);
    std::printf("processors: %lu in the machine, %d usable by this process\n",
                static_cast<unsigned long>(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)),
                __builtin_popcountll(static_cast<unsigned long long>(processMask)));
    PrintLoad("before");
    FILETIME idle0, kernel0, user0;
    GetSystemTimes(&idle0, &kernel0, &user0);

    // figures[threads index][allocator]
    std::vector<std::vector<std::vector<double>>> figures(
        threadCounts.size(), std::vector<std::vector<double>>(kAllocatorCount));
    for (int round = 0; round <= kRounds; ++round) {
        for (size_t t = 0; t < threadCounts.size(); ++t) {
            // Subject and references in turn, each round starting with the next one.
            for (int n = 0; n < kAllocatorCount; ++n) {
                const int a = (n + round) % kAllocatorCount;
                const Allocator& allocator = kAllocators[a];
                if (allocator.keep)
                    K_MemoryManager::GetInstance()->SetKeepPercent(allocator.keep);
                const double figure = Run(allocator, threadCounts[t]);
                if (round > 0)
                    figures[t][a].push_back(figure);
            }
        }
    }

    FILETIME idle1, kernel1, user1;
    GetSystemTimes(&idle1, &kernel1, &user1);
    const double idle = double(FileTimeValue(idle1) - FileTimeValue(idle0));
    // Kernel time includes idle time.
    const double total = double(FileTimeValue(kernel1) - FileTimeValue(kernel0) + FileTimeValue(user1) -
                                FileTimeValue(user0));
    PrintLoad("after");
    if (total > 0)
        std::printf("machine busy during the run (this program included): %.0f%%\n", 100.0 * (1.0 - idle / total));

    std::printf("\n%-28s %7s %12s %12s %12s\n", "allocator", "threads", "median M/s", "min M/s", "max M/s");
    for (size_t t = 0; t < threadCounts.size(); ++t) {
        for (int a = 0; a < kAllocatorCount; ++a) {
            const std::vector<double>& f = figures[t][a];
            std::printf("%-28s %7d %12.1f %12.1f %12.1f\n", kAllocators[a].name, threadCounts[t],
                        Median(f) / 1e6, *std::min_element(f.begin(), f.end()) / 1e6,
                        *std::max_element(f.begin(), f.end()) / 1e6);
        }
    }

    char ownHeader[32];
    std::snprintf(ownHeader, sizeof(ownHeader), "vs own %d-thread", threadCounts[0]);
    std::printf("\n%-28s %7s %14s %14s %16s\n", "medians", "threads", "vs malloc", "vs HeapAlloc", ownHeader);
    for (int a = 0; a < 2; ++a) {
        const double single = Median(figures[0][a]);
        for (size_t t = 0; t < threadCounts.size(); ++t) {
            const double own = Median(figures[t][a]);
            std::printf("%-28s %7d %13.2fx %13.2fx %15.2fx\n", kAllocators[a].name, threadCounts[t],
                        own / Median(figures[t][2]), own / Median(figures[t][3]), own / single);
        }
    }
    return 0;
}
