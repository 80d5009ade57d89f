// A fixed set of worker threads, each sleeping on its own event, woken one at a time and only
// while the queued jobs outnumber the awake workers free to take them.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/K_Thread.h"

namespace ks::base {

// Shared by a pool and its workers (whichever ends last frees it). One cache line per count:
// the producer and every worker change them for each job.
struct KSS_PoolCounts {
    // Signals less jobs taken. A worker that finds the queue empty brings it down to 0: a signal
    // sent without a job, or a job taken before its signal, counts no longer.
    alignas(64) std::atomic<int32_t> m_Queued{0};
    // Workers between two jobs: each looks at the queue again before it sleeps, and once it
    // holds a job wakes a sleeper for those that signals left to it.
    alignas(64) std::atomic<int32_t> m_Free{0};
    // Workers whose waiting flag is up, counted before it goes up and uncounted after it is
    // cleared: at 0 nobody waits, and a signal does not look for a sleeper under the thread
    // list's lock.
    alignas(64) std::atomic<int32_t> m_Waiting{0};
    // Workers claimed by a wake-up that have not yet taken a job or found the queue empty. While
    // one is on its way no other is woken: it wakes the next itself once it holds a job.
    // A taker lowers m_Free or m_Coming before m_Queued and then reads them all again, so that a
    // signal between its steps is answered by one of the two.
    alignas(64) std::atomic<int32_t> m_Coming{0};
    // Tests only: run by a worker between the two steps of taking a job, to hold it there.
    void (*m_BetweenTakeSteps)() = nullptr;
};

// The pool's side of one worker, owned by its K_Thread and touched on the worker's thread, but
// for Claimed. A worker just woken counts as coming, not free, until it takes a job.
struct KSS_PoolWorker {
    explicit KSS_PoolWorker(const std::shared_ptr<KSS_PoolCounts>& counts) : m_Counts(counts) {}
    ~KSS_PoolWorker() { StopFree(); }
    KSS_PoolWorker(const KSS_PoolWorker&) = delete;
    KSS_PoolWorker& operator=(const KSS_PoolWorker&) = delete;

    // Under the queue's lock, the job taken: no longer free or coming, one job less queued; a
    // worker that was either wakes a sleeper as a signal would for the jobs still queued.
    void TakeJob();
    void EndJob();
    // Under the queue's lock, the queue empty.
    void Idle();
    // Neither free nor coming.
    void StopFree();
    // Before the worker's waiting flag goes up; after it is cleared, by whoever cleared it.
    void Raising() { m_Counts->m_Waiting.fetch_add(1); }
    void Cleared() { m_Counts->m_Waiting.fetch_sub(1); }
    // By the signal that cleared the flag, before it wakes the worker.
    void Claimed();

    std::shared_ptr<KSS_PoolCounts> m_Counts;
    bool m_Free = false;                // counted in m_Free
    std::atomic<bool> m_Coming{false};  // counted in m_Coming
};

class K_ThreadPool {
public:
    // Makes the shared event record (K_MemoryManager memory); no worker yet.
    K_ThreadPool();
    // Tells every worker still running to end and wakes it; joins none. Each worker deletes
    // its own object when its loop ends.
    virtual ~K_ThreadPool();
    K_ThreadPool(const K_ThreadPool&) = delete;
    K_ThreadPool& operator=(const K_ThreadPool&) = delete;

    // Makes a worker on `step` with its own event record (no time-out), starts it and appends
    // it. Null (and no worker) without a shared record or when the thread cannot be made.
    K_Thread* AddWorker(K_Thread::StepFunc step, void* context = nullptr);

    // Called once after each job is queued. While the workers between two jobs outnumber the
    // jobs queued, one of them takes this one, and while a woken worker is on its way it wakes
    // the next when needed: true, and nobody is woken. Otherwise wakes the first worker, in
    // order, that waits; false when none waits, so the signal reaches nobody.
    // A worker's step takes jobs until the queue is empty: K_Thread::TakeJob under the queue's
    // lock for each job and K_Thread::EndJob after it, then K_Thread::MarkIdle under the lock
    // before it returns, so no job is left behind.
    bool Signal();

    int32_t m_WorkerCount;
    std::vector<K_Thread*> m_Workers;
    KSS_ThreadEvent* m_SharedEvent;
    std::shared_ptr<KSS_PoolCounts> m_Counts;
};

}  // namespace ks::base
