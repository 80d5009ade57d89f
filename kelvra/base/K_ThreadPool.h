// A fixed set of worker threads, each sleeping on its own event, woken one at a time and only
// for jobs that the workers already awake will not take.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "base/K_Thread.h"

namespace ks::base {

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

    // Called after a job is queued. While a worker is awake and will look at the queue before it
    // sleeps, that worker takes the job: true, and nobody is woken. Otherwise wakes the first
    // worker, in order, that waits; false when none waits, so the signal reaches nobody. A
    // worker's step takes jobs until the queue is empty, then calls K_Thread::MarkIdle under the
    // queue's lock before it returns, so no job is left behind (see also K_Thread::TakeLongJob).
    bool Signal();

    int32_t m_WorkerCount;
    std::vector<K_Thread*> m_Workers;
    KSS_ThreadEvent* m_SharedEvent;
    std::shared_ptr<KSS_PoolCounts> m_Counts;
};

}  // namespace ks::base
