// Worker pool over K_Thread.
#include "base/K_ThreadPool.h"

#include <new>

#include "base/K_MemoryManager.h"

namespace ks::base {

namespace {

// A worker between two jobs takes the next one sooner than a wake-up (tens of microseconds
// under Wine) would bring another, and one wake-up at a time keeps sleepers from being woken
// only to find the queue drained.
bool WakeWhileShort(KSS_PoolCounts* counts, int32_t queued)
{
    if (counts->m_Coming.load() > 0 || queued <= counts->m_Free.load())
        return true;
    if (counts->m_Waiting.load() <= 0)
        return false;
    return K_Thread::WakeFirstWaiting(counts);
}

}  // namespace

void KSS_PoolWorker::TakeJob()
{
    // The mark goes before the count: a signal that still saw the mark raised the count before
    // this worker lowers it, and the worker answers it with counts read after both steps; a
    // signal that comes later sees no mark and answers itself.
    const bool counted = m_Free || m_Coming.load();
    StopFree();
    if (m_Counts->m_BetweenTakeSteps)
        m_Counts->m_BetweenTakeSteps();
    const int32_t queued = m_Counts->m_Queued.fetch_sub(1) - 1;
    if (counted)
        WakeWhileShort(m_Counts.get(), queued);
}

void KSS_PoolWorker::EndJob()
{
    if (m_Free)
        return;
    m_Free = true;
    m_Counts->m_Free.fetch_add(1);
}

void KSS_PoolWorker::Idle()
{
    StopFree();
    // Signals still on their way for jobs already taken leave it below 0: they bring it back.
    int32_t queued = m_Counts->m_Queued.load();
    while (queued > 0 && !m_Counts->m_Queued.compare_exchange_weak(queued, 0)) {
    }
}

void KSS_PoolWorker::StopFree()
{
    if (m_Coming.load() && m_Coming.exchange(false))
        m_Counts->m_Coming.fetch_sub(1);
    if (!m_Free)
        return;
    m_Free = false;
    m_Counts->m_Free.fetch_sub(1);
}

void KSS_PoolWorker::Claimed()
{
    m_Counts->m_Coming.fetch_add(1);
    m_Coming.store(true);
}

K_ThreadPool::K_ThreadPool()
    : m_WorkerCount(0), m_SharedEvent(nullptr), m_Counts(new (std::nothrow) KSS_PoolCounts)
{
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    void* block = memory ? memory->Alloc(sizeof(KSS_ThreadEvent)) : nullptr;
    if (!block)
        return;
    m_SharedEvent = new (block) KSS_ThreadEvent;
    m_SharedEvent->Create();
}

K_ThreadPool::~K_ThreadPool()
{
    for (K_Thread* worker : m_Workers)
        K_Thread::ExitRunning(worker);
    if (m_SharedEvent) {
        for (size_t i = 0; i < m_Workers.size(); ++i)
            m_SharedEvent->Wake();
        m_SharedEvent->Close();
        m_SharedEvent->~KSS_ThreadEvent();
        if (K_MemoryManager* memory = K_MemoryManager::GetInstance())
            memory->Free(m_SharedEvent);
        m_SharedEvent = nullptr;
    }
    m_Workers.clear();
    m_WorkerCount = 0;
}

K_Thread* K_ThreadPool::AddWorker(K_Thread::StepFunc step, void* context)
{
    if (!m_SharedEvent || !m_Counts)
        return nullptr;
    K_Thread* worker = new (std::nothrow) K_Thread(step, context);
    if (!worker)
        return nullptr;
    worker->m_PoolWorker = new (std::nothrow) KSS_PoolWorker(m_Counts);
    if (!worker->m_PoolWorker || !worker->CreateOwnEvent(0)) {
        delete worker;
        return nullptr;
    }
    // Appended before it starts: a worker whose first step ends it is then still skipped
    // safely by Signal and the destructor, which check that it runs.
    m_Workers.push_back(worker);
    if (!worker->Start()) {
        m_Workers.pop_back();
        delete worker;
        return nullptr;
    }
    m_WorkerCount = static_cast<int32_t>(m_Workers.size());
    return worker;
}

bool K_ThreadPool::Signal()
{
    if (!m_Counts)
        return false;
    return WakeWhileShort(m_Counts.get(), m_Counts->m_Queued.fetch_add(1) + 1);
}

}  // namespace ks::base
