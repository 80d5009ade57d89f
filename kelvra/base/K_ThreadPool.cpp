// Worker pool over K_Thread.
#include "base/K_ThreadPool.h"

#include <new>

#include "base/K_MemoryManager.h"

namespace ks::base {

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
    if (!m_SharedEvent)
        return nullptr;
    K_Thread* worker = new (std::nothrow) K_Thread(step, context);
    if (!worker)
        return nullptr;
    worker->JoinPool(m_Counts);
    if (!worker->CreateOwnEvent(0)) {
        worker->LeavePool();
        delete worker;
        return nullptr;
    }
    // Appended before it starts: a worker whose first step ends it is then still skipped
    // safely by Signal and the destructor, which check that it runs.
    m_Workers.push_back(worker);
    if (!worker->Start()) {
        m_Workers.pop_back();
        worker->LeavePool();
        delete worker;
        return nullptr;
    }
    m_WorkerCount = static_cast<int32_t>(m_Workers.size());
    return worker;
}

bool K_ThreadPool::Signal()
{
    // One awake worker drains the queue faster than a wake-up (tens of microseconds under Wine)
    // would bring another.
    if (m_Counts && m_Counts->m_Looking.load() > 0)
        return true;
    return K_Thread::WakeFirstWaiting(m_Workers.data(), m_Workers.size());
}

}  // namespace ks::base
