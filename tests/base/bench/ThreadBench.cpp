// Engine threads: signal-to-step round trips of one K_Thread, and short jobs per second through a
// K_ThreadPool whose workers take jobs from a locked queue, for 1 and 6 workers, in alternating
// rounds. Run it pinned, e.g. on 2 and on 4 cores:
//   taskset -c 0,1 scripts/wine-run build/x86_64/tests/base/bench/bench_thread.exe
#include <algorithm>
#include <atomic>
#include <chrono>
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
const int kJobs = 1000000;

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

struct Queue {
    K_Lock lock;
    std::deque<int> jobs;
    std::atomic<int> done{0};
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
        g_Queue->lock.Leave();
        ++g_Queue->done;
    }
}

double JobsPerSecond(int workers)
{
    Queue queue;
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
    for (int i = 0; i < kJobs; ++i) {
        queue.lock.Enter();
        queue.jobs.push_back(i);
        queue.lock.Leave();
        pool->Signal();
    }
    while (queue.done.load() < kJobs)
        std::this_thread::yield();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    delete pool;
    while (K_Thread::RunningCount() > baseline - workers)
        std::this_thread::yield();
    g_Queue = nullptr;
    return kJobs / seconds;
}

}  // namespace

int main()
{
    std::vector<double> trips, one, six;
    for (int r = 0; r < kRounds; ++r) {
        trips.push_back(RoundTripsPerSecond());
        // Which pool goes first alternates, so neither always meets a warmer machine.
        if (r % 2) {
            six.push_back(JobsPerSecond(6));
            one.push_back(JobsPerSecond(1));
        } else {
            one.push_back(JobsPerSecond(1));
            six.push_back(JobsPerSecond(6));
        }
    }
    std::printf("bench_thread: %d rounds, medians; %s\n", kRounds, kstest::MachineState().c_str());
    std::printf("signal -> step round trips, one thread: %.0f per second (%.2f us each)\n",
                Median(trips), 1e6 / Median(trips));
    std::printf("jobs through the pool, 1 worker:  %.0f per second\n", Median(one));
    std::printf("jobs through the pool, 6 workers: %.0f per second\n", Median(six));
    std::printf("ratio 6 workers / 1 worker: %.2fx\n", Median(six) / Median(one));
    std::printf("rounds, thousand jobs per second (1 worker / 6 workers):");
    for (int r = 0; r < kRounds; ++r)
        std::printf(" %.0f/%.0f", one[r] / 1000, six[r] / 1000);
    std::printf("\n");
    return 0;
}
