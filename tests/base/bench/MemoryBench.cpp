// Allocations plus frees per second: K_MemoryManager against malloc/free and HeapAlloc/HeapFree,
// for a mix of small sizes, on one thread and on four.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "base/K_MemoryManager.h"

using ks::base::K_MemoryManager;

namespace {

const int kWindow = 64;          // blocks each thread keeps live
const int kOpsPerThread = 500000;
const int kRounds = 7;          // median of interleaved rounds, against machine noise

struct Allocator {
    const char* name;
    void* (*alloc)(uint32_t size);
    void (*release)(void* block);
};

void* ManagerAlloc(uint32_t size) { return K_MemoryManager::GetInstance()->Alloc(size); }
void ManagerFree(void* block) { K_MemoryManager::GetInstance()->Free(block); }
void* CrtAlloc(uint32_t size) { return std::malloc(size); }
void CrtFree(void* block) { std::free(block); }
void* HeapAllocate(uint32_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }
void HeapRelease(void* block) { HeapFree(GetProcessHeap(), 0, block); }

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

void Work(const Allocator& allocator, uint32_t seed)
{
    const std::vector<uint32_t> sizes = MakeSizes(seed);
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

double Run(const Allocator& allocator, int threads)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&allocator, t] { Work(allocator, 12345u + t); });
    for (auto& worker : workers)
        worker.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Each step is one allocation and (after the first round) one free.
    return 2.0 * kOpsPerThread * threads / seconds;
}

}  // namespace

struct Config {
    char name[48];
    const Allocator* allocator;
    int keep;  // keep percent for the manager, 0 otherwise
    int threads;
    std::vector<double> figures;
};

int main()
{
    const Allocator allocators[] = {
        {"K_MemoryManager", ManagerAlloc, ManagerFree},
        {"malloc/free", CrtAlloc, CrtFree},
        {"HeapAlloc/HeapFree", HeapAllocate, HeapRelease},
    };
    std::vector<Config> configs;
    for (int threads : {1, 4}) {
        for (const Allocator& allocator : allocators) {
            const bool manager = allocator.alloc == ManagerAlloc;
            for (int keep : {100, 10}) {
                Config config{};
                config.allocator = &allocator;
                config.keep = manager ? keep : 0;
                config.threads = threads;
                if (manager)
                    std::snprintf(config.name, sizeof(config.name), "%s (keep %d%%)", allocator.name, keep);
                else
                    std::snprintf(config.name, sizeof(config.name), "%s", allocator.name);
                configs.push_back(config);
                if (!manager)
                    break;
            }
        }
    }
    for (int round = 0; round <= kRounds; ++round) {
        for (Config& config : configs) {
            if (config.keep)
                K_MemoryManager::GetInstance()->SetKeepPercent(config.keep);
            const double figure = Run(*config.allocator, config.threads);
            if (round > 0)  // round 0 warms caches and heaps
                config.figures.push_back(figure);
        }
    }
    std::printf("%-28s %8s %16s %16s\n", "allocator", "threads", "median/s", "best/s");
    for (Config& config : configs) {
        std::sort(config.figures.begin(), config.figures.end());
        std::printf("%-28s %8d %16.0f %16.0f\n", config.name, config.threads,
                    config.figures[config.figures.size() / 2], config.figures.back());
    }
    return 0;
}
