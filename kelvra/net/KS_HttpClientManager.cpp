// The HTTP worker pool, the response thread and their queues.
#include "net/KS_HttpClientManager.h"

#include <windows.h>
#include <curl/curl.h>

#include <new>

#include "base/Logger.h"
#include "net/HttpCurlOption.h"
#include "net/KS_HttpRequester.h"
#include "net/KS_HttpShare.h"

namespace ks::net {

using ks::base::K_Lock;
using ks::base::K_Thread;
using ks::base::K_ThreadPool;
using ks::base::Logger;

std::atomic<KS_HttpClientManager*> KS_HttpClientManager::s_Live{nullptr};
std::atomic<bool> KS_HttpClientManager::s_Aborting{false};

KS_HttpClientManager::KS_HttpClientManager()
    : m_ThreadPool(nullptr),
      m_ResponseThread(nullptr),
      m_ThreadCount(kDefaultThreadCount),
      m_RequestLock(nullptr),
      m_ResponseLock(nullptr),
      m_CurlReady(false)
{
    s_Live.store(this);
}

KS_HttpClientManager::~KS_HttpClientManager()
{
    // Threads that finish a transfer from now on find no client and end.
    s_Live.store(nullptr);
    Release();
    if (!m_ThreadHandles.empty())
        return;  // a thread that did not end may still take the locks: they go with the process
    delete m_RequestLock;
    m_RequestLock = nullptr;
    delete m_ResponseLock;
    m_ResponseLock = nullptr;
}

void KS_HttpClientManager::Init()
{
    static const char kFunction[] = "KS_HttpClientManager::Init";
    HTTP_Init_Curl_Option();
    if (!m_RequestLock)
        m_RequestLock = new (std::nothrow) K_Lock();
    if (!m_ResponseLock)
        m_ResponseLock = new (std::nothrow) K_Lock();
    if (!m_RequestLock || !m_ResponseLock) {
        Logger::Report(nullptr, kFunction, "# KS_HttpClientManager::Init Failed. Out of memory.");
        return;
    }
    if (!m_CurlReady) {
        if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
            Logger::Report(nullptr, kFunction, "# KS_HttpClientManager::Init Failed. curl_global_init");
            return;
        }
        m_CurlReady = true;
    }

    bool havePool;
    {
        K_Lock::Scope hold(m_RequestLock);
        havePool = m_ThreadPool != nullptr;
    }
    if (!havePool) {
        s_Aborting.store(false);
        K_ThreadPool* pool = new (std::nothrow) K_ThreadPool();
        if (!pool) {
            Logger::Report(nullptr, kFunction, "# KS_HttpClientManager::Init Failed. Out of memory.");
            return;
        }
        for (int32_t i = 0; i < m_ThreadCount; ++i) {
            if (K_Thread* worker = pool->AddWorker(&KS_HttpClientManager::WorkerStep))
                AddThreadHandle(worker);
        }
        K_Lock::Scope hold(m_RequestLock);
        m_ThreadPool = pool;
    }

    bool haveResponse;
    {
        K_Lock::Scope hold(m_ResponseLock);
        haveResponse = m_ResponseThread != nullptr;
    }
    if (!haveResponse) {
        K_Thread* thread = new (std::nothrow) K_Thread(&KS_HttpClientManager::ResponseThreadStep);
        if (!thread || !thread->CreateOwnEvent(0)) {
            delete thread;
            Logger::Report(nullptr, kFunction, "# KS_HttpClientManager::Init Failed. Response thread");
            return;
        }
        {
            // Known before it runs, so that the first finished transfer can wake it.
            K_Lock::Scope hold(m_ResponseLock);
            m_ResponseThread = thread;
        }
        if (thread->Start()) {
            AddThreadHandle(thread);
        } else {
            {
                K_Lock::Scope hold(m_ResponseLock);
                m_ResponseThread = nullptr;
            }
            delete thread;
            Logger::Report(nullptr, kFunction, "# KS_HttpClientManager::Init Failed. Response thread");
        }
    }
}

// A thread started here ends only when told to, so its handle is still open now.
void KS_HttpClientManager::AddThreadHandle(K_Thread* thread)
{
    HANDLE copy = nullptr;
    if (thread->m_Handle && DuplicateHandle(GetCurrentProcess(), thread->m_Handle, GetCurrentProcess(), &copy, 0,
                                            FALSE, DUPLICATE_SAME_ACCESS))
        m_ThreadHandles.push_back(copy);
}

bool KS_HttpClientManager::WaitForThreads()
{
    const DWORD self = GetCurrentThreadId();
    const ULONGLONG deadline = GetTickCount64() + kReleaseWaitMs;
    std::vector<void*> running;
    for (void* handle : m_ThreadHandles) {
        // A completion script that calls Release runs on the response thread.
        if (GetThreadId(handle) == self) {
            running.push_back(handle);
            continue;
        }
        const ULONGLONG now = GetTickCount64();
        const DWORD wait = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
        if (WaitForSingleObject(handle, wait) == WAIT_OBJECT_0)
            CloseHandle(handle);
        else
            running.push_back(handle);
    }
    m_ThreadHandles.swap(running);
    return m_ThreadHandles.empty();
}

void KS_HttpClientManager::DropQueued(std::deque<KS_HttpRequester*>& queue, K_Lock* lock)
{
    K_Lock::Scope hold(lock);
    for (KS_HttpRequester* requester : queue)
        requester->SetState(HttpRequesterState::Idle);
    queue.clear();
}

void KS_HttpClientManager::Release()
{
    s_Aborting.store(true);
    // A transfer waiting on a quiet server sees the abort now, not at its next poll.
    KS_HttpShare::WakeAll();
    K_ThreadPool* pool = nullptr;
    K_Thread* response = nullptr;
    {
        K_Lock::Scope hold(m_RequestLock);
        pool = m_ThreadPool;
        m_ThreadPool = nullptr;
    }
    {
        K_Lock::Scope hold(m_ResponseLock);
        response = m_ResponseThread;
        m_ResponseThread = nullptr;
    }
    delete pool;  // every worker told to end and woken
    if (response)
        K_Thread::ExitRunning(response);
    const bool ended = WaitForThreads();

    DropQueued(m_RequestQueue, m_RequestLock);
    DropQueued(m_ResponseQueue, m_ResponseLock);
    HTTP_Free_Curl_Option();
    if (!ended) {
        Logger::Report(nullptr, "KS_HttpClientManager::Release",
                       "# KS_HttpClientManager::Release  %d threads still running", int(m_ThreadHandles.size()));
        return;
    }
    KS_HttpShare::CleanupAll();
    if (m_CurlReady) {
        curl_global_cleanup();
        m_CurlReady = false;
    }
    s_Aborting.store(false);
}

void KS_HttpClientManager::Send_Signal()
{
    K_Lock::Scope hold(m_RequestLock);
    if (m_ThreadPool)
        m_ThreadPool->Signal();
}

void KS_HttpClientManager::Response_Signal()
{
    // Under the lock: Release forgets the thread under it before telling the thread to end.
    K_Lock::Scope hold(m_ResponseLock);
    if (m_ResponseThread)
        m_ResponseThread->Signal();
}

bool KS_HttpClientManager::Is_Response_Empty()
{
    K_Lock::Scope hold(m_ResponseLock);
    return m_ResponseQueue.empty();
}

bool KS_HttpClientManager::Available()
{
    if (!m_RequestLock)
        return false;
    K_Lock::Scope hold(m_RequestLock);
    if (!m_ThreadPool)
        return false;
    int32_t busy = 0;
    for (K_Thread* worker : m_ThreadPool->m_Workers) {
        if (!worker->m_OwnEvent || !worker->m_OwnEvent->m_Waiting.load())
            ++busy;
    }
    return busy < m_ThreadCount;
}

bool KS_HttpClientManager::QueueRequester(KS_HttpRequester* requester)
{
    KS_HttpClientManager* manager = s_Live.load();
    if (requester && manager && manager->m_RequestLock) {
        K_Lock::Scope hold(manager->m_RequestLock);
        if (manager->m_ThreadPool) {
            // Queued before a worker can see it: from here on the requester is the client's.
            requester->SetState(HttpRequesterState::Queued);
            manager->m_RequestQueue.push_back(requester);
            manager->m_ThreadPool->Signal();
            return true;
        }
    }
    Logger::Report(nullptr, "KS_HttpClientManager::QueueRequester",
                   "# KS_HttpClientManager is not initialised: the request is not sent");
    return false;
}

// A worker takes requesters until the queue is empty, and marks itself idle under the request
// lock when it finds none: a requester queued at any time is taken by a worker that is still
// running or wakes the one that has just become idle.
bool KS_HttpClientManager::WorkerStep(void* argument)
{
    K_Thread* thread = static_cast<K_Thread*>(argument);
    KS_HttpClientManager* manager = s_Live.load();
    if (!thread || !manager)
        return false;
    for (;;) {
        if (thread->m_Exit.load())
            return false;
        KS_HttpRequester* requester = nullptr;
        {
            K_Lock::Scope hold(manager->m_RequestLock);
            if (manager->m_RequestQueue.empty()) {
                thread->MarkIdle();
                return true;
            }
            requester = manager->m_RequestQueue.front();
            manager->m_RequestQueue.pop_front();
            requester->SetState(HttpRequesterState::Performing);
            thread->TakeJob();
        }
        requester->Perform();
        manager = s_Live.load();
        if (!manager)
            return false;
        {
            K_Lock::Scope hold(manager->m_ResponseLock);
            requester->SetState(HttpRequesterState::Completing);
            manager->m_ResponseQueue.push_back(requester);
            if (manager->m_ResponseThread)
                manager->m_ResponseThread->Signal();
        }
        thread->EndJob();
    }
}

bool KS_HttpClientManager::ResponseThreadStep(void* argument)
{
    K_Thread* thread = static_cast<K_Thread*>(argument);
    KS_HttpClientManager* manager = s_Live.load();
    if (!thread || !manager)
        return false;
    manager->ResponseStep();
    return !thread->m_Exit.load();
}

void KS_HttpClientManager::ResponseStep()
{
    if (!m_ResponseLock)
        return;
    KS_HttpRequester* requester = nullptr;
    {
        K_Lock::Scope hold(m_ResponseLock);
        if (!m_ResponseQueue.empty()) {
            requester = m_ResponseQueue.front();
            m_ResponseQueue.pop_front();
        }
    }
    // From here the requester belongs to its handler.
    if (requester)
        requester->OnComplete();
    // The completion may have run a script that released or destroyed the client.
    KS_HttpClientManager* manager = s_Live.load();
    if (!manager)
        return;
    K_Lock::Scope hold(manager->m_ResponseLock);
    if (!manager->m_ResponseQueue.empty() && manager->m_ResponseThread)
        manager->m_ResponseThread->Signal();
}

KS_HttpClientManager* Get_HttpManager() { return KS_HttpClientManager::GetInstance(); }

}  // namespace ks::net
