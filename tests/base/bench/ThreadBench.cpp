// Engine threads: signal-to-step round trips of one K_Thread, and jobs per second through a
// K_ThreadPool whose workers take jobs from a locked queue, for 1 and 6 workers in alternating
// rounds: empty jobs (the pool's own cost) and jobs of about 20 us of CPU (the parallel gain).
// Run it pinned, e.g. on 4 cores:
//   taskset -c 0-3 scripts/wine-run build/x86_64/tests/base/bench/bench_thread.exe
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <thread>
#include <vector>

#include "base/K_Lock.h"
#include "base/K_Thread.h"
#include "base/K_ThreadPool.h"
#include "support/MachineState.h"

using ks::base::K_Lock;
using ks::base::K_Thread;
using ks::base::K_ThreadPool;
using Clock = std::chrono::steady_clock;

namespace {

const int kRounds = 11;  // median of rounds: single rounds swing several-fold with scheduling
const int kRoundTrips = 20000;
const int kEmptyJobs = 1000000;
const int kCpuJobs = 20000;
const int kCpuJobMicros = 20;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::atomic<int> g_Steps{0};

bool CountStep(void*)
{
    ++g_Steps;
    return true;
}

double RoundTripsPerSecond()
{
    K_Thread* thread = new K_Thread(&CountStep, &g_Steps);
    thread->CreateOwnEvent();
    g_Steps = 0;
    thread->Start();
    while (g_Steps.load() < 1)
        std::this_thread::yield();
    const auto start = Clock::now();
    for (int i = 1; i <= kRoundTrips; ++i) {
        // Wait until it sleeps again, so every signal is one wake-up.
        while (!thread->m_OwnEvent->m_Waiting.load())
            std::this_thread::yield();
        thread->Signal();
        while (g_Steps.load() <= i)
            std::this_thread::yield();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    K_Thread::ExitRunning(thread);
    return kRoundTrips / seconds;
}

// Loop turns of Work per microsecond, measured once.
double g_TurnsPerMicro = 0;

uint32_t Work(int64_t turns)
{
    uint32_t x = 1;
    for (int64_t i = 0; i < turns; ++i)
        x = x * 1664525u + 1013904223u;
    return x;
}

void Calibrate()
{
    std::vector<double> rates;
    const int64_t turns = 2000000;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        volatile uint32_t sink = Work(turns);
        (void)sink;
        rates.push_back(turns / std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    g_TurnsPerMicro = Median(rates);
}

struct Queue {
    K_Lock lock;
    std::deque<int> jobs;
    std::atomic<int> done{0};
    int64_t turns = 0;  // of Work per job
    std::atomic<uint32_t> sink{0};
};
Queue* g_Queue = nullptr;

bool WorkerStep(void* arg)
{
    K_Thread* self = static_cast<K_Thread*>(arg);
    for (;;) {
        g_Queue->lock.Enter();
        if (g_Queue->jobs.empty()) {
            self->MarkIdle();
            g_Queue->lock.Leave();
            return !self->m_Exit.load();
        }
        g_Queue->jobs.pop_front();
        self->TakeJob();
        g_Queue->lock.Leave();
        if (g_Queue->turns > 0)
            g_Queue->sink.fetch_xor(Work(g_Queue->turns), std::memory_order_relaxed);
        ++g_Queue->done;
        self->EndJob();
    }
}

double JobsPerSecond(int workers, int jobs, int jobMicros)
{
    Queue queue;
    queue.turns = static_cast<int64_t>(g_TurnsPerMicro * jobMicros);
    g_Queue = &queue;
    K_ThreadPool* pool = new K_ThreadPool;
    for (int i = 0; i < workers; ++i)
        pool->AddWorker(&WorkerStep);
    // Timed from the moment every worker sleeps: starting threads is not the pool's job rate.
    auto allWaiting = [pool] {
        for (K_Thread* worker : pool->m_Workers)
            if (!worker->m_OwnEvent->m_Waiting.load())
                return false;
        return true;
    };
    while (!allWaiting())
        std::this_thread::yield();
    const int baseline = K_Thread::RunningCount();
    const auto start = Clock::now();
    for (int i = 0; i < jobs; ++i) {
        queue.lock.Enter();
        queue.jobs.push_back(i);
        queue.lock.Leave();
        pool->Signal();
    }
    // Waits without taking a core from the workers.
    while (queue.done.load() < jobs)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    delete pool;
    while (K_Thread::RunningCount() > baseline - workers)
        std::this_thread::yield();
    g_Queue = nullptr;
    return jobs / seconds;
}

// 1 and 6 workers in alternating rounds; which goes first alternates too, so that neither
// always meets a warmer machine.
struct Pair {
    std::vector<double> one, six;
    void Round(int r, int jobs, int jobMicros)
    {
        if (r % 2) {
            six.push_back(JobsPerSecond(6, jobs, jobMicros));
            one.push_back(JobsPerSecond(1, jobs, jobMicros));
        } else {
            one.push_back(JobsPerSecond(1, jobs, jobMicros));
            six.push_back(JobsPerSecond(6, jobs, jobMicros));
        }
    }
    void Print(const char* what) const
    {
        std::printf("%s, 1 worker:  %.0f per second\n", what, Median(one));
        std::printf("%s, 6 workers: %.0f per second\n", what, Median(six));
        std::printf("%s, ratio 6 workers / 1 worker: %.2fx\n", what, Median(six) / Median(one));
        std::printf("%s, rounds, thousand per second (1 worker / 6 workers):", what);
        for (size_t r = 0; r < one.size(); ++r)
            std::printf(" %.1f/%.1f", one[r] / 1000, six[r] / 1000);
        std::printf("\n");
    }
};

}  // namespace

int main()
{
    Calibrate();
    std::vector<double> trips;
    Pair empty, cpu;
    for (int r = 0; r < kRounds; ++r) {
        trips.push_back(RoundTripsPerSecond());
        empty.Round(r, kEmptyJobs, 0);
        cpu.Round(r, kCpuJobs, kCpuJobMicros);
    }
    std::printf("bench_thread: %d rounds, medians; %s\n", kRounds, kstest::MachineState().c_str());
    std::printf("signal -> step round trips, one thread: %.0f per second (%.2f us each)\n",
                Median(trips), 1e6 / Median(trips));
    empty.Print("empty jobs");
    char what[64];
    std::snprintf(what, sizeof(what), "%d us jobs", kCpuJobMicros);
    cpu.Print(what);
    return 0;
}
