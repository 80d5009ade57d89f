// What the live set costs: a pooled object's life (New + Del through K_ObjPool, whose return
// enters the object anew) beside the live set's own share of it (one Enter), and the look-up a
// handle pays on every use (Is) with many objects live, on 1 and 4 threads at once (figures: wall
// time per operation of each thread). Rounds alternate the three; figures are medians. Run it
// pinned, e.g.:
//   taskset -c 0-3 scripts/wine-run build/x86_64/tests/base/bench/bench_live_set.exe
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "base/K_LiveSet.h"
#include "base/K_ObjPool.h"
#include "base/K_Object.h"
#include "support/MachineState.h"

using ks::base::K_LiveSet;
using ks::base::K_Object;
using ks::base::K_ObjPool;
using Clock = std::chrono::steady_clock;

namespace {

const int kRounds = 11;
const int kOps = 400000;  // per thread and round
const int kLive = 20000;  // objects live meanwhile, as a large scene holds

class Item : public K_Object {
public:
    void Reset() override { m_Value = 0; }
    int m_Value = 0;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Nanoseconds per operation, each of `threads` threads running body(thread) for kOps operations.
template <class Body>
double Time(int threads, Body body)
{
    std::vector<std::thread> running;
    const Clock::time_point start = Clock::now();
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&body, t] { body(t); });
    for (std::thread& thread : running)
        thread.join();
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    return ns / kOps;
}

}  // namespace

int main()
{
    std::printf("bench_live_set: %d rounds, medians; %s\n", kRounds, kstest::MachineState().c_str());
    K_ObjPool pool;
    pool.CreatePoolLock();  // as the pools that threads share have
    std::vector<Item*> live;
    for (int i = 0; i < kLive; ++i)
        live.push_back(pool.NewObject<Item>());
    // Handles to look up: addresses and serials spread over the live objects.
    std::vector<std::pair<const void*, uint32_t>> handles;
    for (int i = 0; i < kLive; i += 7)
        handles.emplace_back(live[i], K_LiveSet::Serial(live[i]));
    std::unique_ptr<Item[]> spare(new Item[4]);

    for (int threads : {1, 4}) {
        std::vector<double> life, enter, lookUp;
        for (int round = 0; round <= kRounds; ++round) {
            const double a = Time(threads, [&](int) {
                for (int i = 0; i < kOps; ++i)
                    pool.Del(pool.NewObject<Item>());
            });
            const double b = Time(threads, [&](int t) {
                for (int i = 0; i < kOps; ++i)
                    K_LiveSet::Enter(&spare[t]);
            });
            bool all = true;
            const double c = Time(threads, [&](int t) {
                bool found = true;
                for (int i = 0; i < kOps; ++i) {
                    const auto& handle = handles[(i * 13 + t) % handles.size()];
                    found = K_LiveSet::Is(handle.first, handle.second) && found;
                }
                if (!found)
                    all = false;
            });
            if (!all)
                std::printf("a live handle was refused\n");
            if (round == 0)
                continue;  // warm-up
            life.push_back(a);
            enter.push_back(b);
            lookUp.push_back(c);
        }
        std::printf("%d thread(s): pooled life (New + Del) %.0f ns, of it the live set (Enter) %.0f ns = %.0f%%; "
                    "handle check (Is, %d live) %.0f ns\n",
                    threads, Median(life), Median(enter), 100.0 * Median(enter) / Median(life), kLive,
                    Median(lookUp));
    }
    for (Item* item : live)
        pool.Del(item);
    return 0;
}
