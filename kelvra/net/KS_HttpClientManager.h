// Runs every HTTP transfer off the calling thread: a fixed pool of workers fed by a FIFO
// request queue, and one response thread that completes finished requesters in the order
// their transfers ended, one at a time.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "base/K_Lock.h"
#include "base/K_Thread.h"
#include "base/K_ThreadPool.h"
#include "base/Singleton.h"

namespace ks::net {

class KS_HttpRequester;

class KS_HttpClientManager : public ks::base::Singleton<KS_HttpClientManager> {
public:
    static constexpr int32_t kDefaultThreadCount = 6;
    // How long Release waits for the threads to end.
    static constexpr int32_t kReleaseWaitMs = 10000;

    KS_HttpClientManager();
    // Release, then the queues go.
    ~KS_HttpClientManager() override;

    // Makes, each only when missing and in this order: the settings record, the request
    // lock, the response lock (with libcurl's global set-up), the workers, the response
    // thread. A second call makes nothing new.
    void Init();
    // Stops the client: running transfers are aborted, queued and finished requesters that
    // await completion are dropped (neither performed nor completed; they are idle again and
    // their owner gives them back), the threads are told to end and waited for (never the
    // calling thread itself, up to kReleaseWaitMs), the settings are freed. libcurl's global
    // state goes only once every thread has ended; otherwise the next Release (the
    // destructor's) finishes the work. Init may start the client again.
    void Release();
    void Send_Signal();
    void Response_Signal();
    bool Is_Response_Empty();
    // Fewer workers busy than the thread count; false before Init.
    bool Available();
    int32_t Get_ThreadCount() const { return m_ThreadCount; }
    // Takes effect at the first Init only.
    void Set_ThreadCount(int32_t count) { m_ThreadCount = count; }

    // The last step of every request operation: appends the requester to the request queue
    // and wakes an idle worker. False, with nothing queued, when the client does not exist
    // or is not initialised. Never makes the client.
    static bool QueueRequester(KS_HttpRequester* requester);
    // True while Release is stopping the transfers.
    static bool IsAborting() { return s_Aborting.load(); }

    // Thread steps (the argument is the K_Thread).
    static bool WorkerStep(void* thread);
    static bool ResponseThreadStep(void* thread);
    void ResponseStep();

    ks::base::K_ThreadPool* m_ThreadPool;
    ks::base::K_Thread* m_ResponseThread;
    int32_t m_ThreadCount;
    ks::base::K_Lock* m_RequestLock;
    std::deque<KS_HttpRequester*> m_RequestQueue;
    ks::base::K_Lock* m_ResponseLock;
    std::deque<KS_HttpRequester*> m_ResponseQueue;

private:
    void AddThreadHandle(ks::base::K_Thread* thread);
    // True when every thread that Init started has ended.
    bool WaitForThreads();
    void DropQueued(std::deque<KS_HttpRequester*>& queue, ks::base::K_Lock* lock);

    std::vector<void*> m_ThreadHandles;  // duplicated handles of every thread not yet seen ending
    bool m_CurlReady;

    // The client that threads may use; cleared first when it is destroyed.
    static std::atomic<KS_HttpClientManager*> s_Live;
    static std::atomic<bool> s_Aborting;
};

KS_HttpClientManager* Get_HttpManager();

}  // namespace ks::net
