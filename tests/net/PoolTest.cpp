// The worker pool and the response thread, driven through gates the server holds open until
// the test lets each request go.
#include "NetTestUtil.h"

#include <windows.h>

#include "base/K_Thread.h"

using namespace nettest;
using namespace ks::net;

namespace {

// The process id plus a process-wide counter keeps gate groups apart, so tests running against the
// same server do not count each other's requests.
std::string UniqueGroup(const char* name)
{
    static std::atomic<int> serial{0};
    return std::string(name) + std::to_string(GetCurrentProcessId()) + "x" + std::to_string(serial++);
}

// Sends a GET to the "plain" server's gate path for this group and name. The server holds the
// request until ReleaseGate lets it go, so the transfer keeps a worker busy.
std::shared_ptr<Outcome> StartGate(const std::string& group, const std::string& name, Inspect inspect = {})
{
    const std::string url = Url("plain", "gate/" + group + "/" + name);
    return Start([&](KS_HttpRequester* r) { return r->RequestGET(url.c_str(), ""); }, std::move(inspect));
}

size_t ResponseQueueSize(KS_HttpClientManager* manager)
{
    // m_ResponseLock is held for the read and released when hold leaves scope.
    ks::base::K_Lock::Scope hold(manager->m_ResponseLock);
    return manager->m_ResponseQueue.size();
}

class Pool : public NetTest {
protected:
    // Three workers. The tests below rely on this count for their waiting and thread totals.
    Pool() : NetTest(3) {}
};

class SingleWorker : public NetTest {
protected:
    SingleWorker() : NetTest(1) {}
};

}  // namespace

TEST_F(Pool, MoreRequestsThanWorkersAllFinishAtMostThreadCountAtOnce)
{
    const std::string group = UniqueGroup("more");
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < 7; ++i)
        outcomes.push_back(StartGate(group, std::to_string(i)));
    // Seven requests with three workers leave exactly three held at the gate. With every worker
    // busy, Available reports false.
    ASSERT_TRUE(WaitFor([&] { return Gates(group).waiting == 3; }));
    EXPECT_FALSE(m_Manager->Available());
    // Released one at a time: each finished transfer makes room for exactly one more.
    for (int released = 0; released < 7; ++released) {
        const GateState state = Gates(group);
        ReleaseGate(group, std::to_string(released));
        // Releasing request N lets its worker finish and take the next queued request, so the
        // highest number held at once never exceeds three.
        ASSERT_TRUE(outcomes[released]->Wait()) << released;
        EXPECT_LE(state.maxWaiting, 3);
    }
    for (auto& o : outcomes)
        EXPECT_EQ(o->status, 200);
    EXPECT_EQ(Gates(group).maxWaiting, 3);
    // All seven eventually reached the gate.
    EXPECT_EQ(Gates(group).arrived, 7);
    EXPECT_TRUE(WaitFor([&] { return m_Manager->Available(); }));
}

TEST_F(Pool, CompletionsNeverOverlapAndFollowFinishOrder)
{
    const std::string group = UniqueGroup("order");
    std::mutex lock;
    std::condition_variable unblock;
    bool open = false;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::vector<std::string> order;
    // Makes a completion handler that records its name and counts any entry made while another
    // handler is inside. A blocking handler waits up to 20 seconds for open.
    auto record = [&](const std::string& name, bool block) {
        return [&, name, block](KS_HttpRequester*) {
            if (++inside > 1)
                ++overlaps;
            if (block) {
                std::unique_lock<std::mutex> hold(lock);
                unblock.wait_for(hold, std::chrono::seconds(20), [&] { return open; });
            }
            {
                std::lock_guard<std::mutex> hold(lock);
                order.push_back(name);
            }
            --inside;
        };
    };
    // The first completion holds the response thread while three more transfers finish.
    std::shared_ptr<Outcome> blocker = StartGate(group, "blocker", record("blocker", true));
    ASSERT_TRUE(WaitFor([&] { return Gates(group).waiting == 1; }));
    ReleaseGate(group, "blocker");
    // inside reaching one means the blocker's handler is running and holding the response thread.
    ASSERT_TRUE(WaitFor([&] { return inside.load() == 1; }));

    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (const char* name : {"a", "b", "c"})
        outcomes.push_back(StartGate(group, name, record(name, false)));
    ASSERT_TRUE(WaitFor([&] { return Gates(group).waiting == 3; }));
    for (const char* name : {"c", "a", "b"}) {
        const size_t queued = ResponseQueueSize(m_Manager);
        ReleaseGate(group, name);
        // Waiting for the queue to grow by one before the next release fixes the queue order as c,
        // a, b. While the blocker holds the response thread, finished transfers can only queue.
        ASSERT_TRUE(WaitFor([&] { return ResponseQueueSize(m_Manager) == queued + 1; })) << name;
    }
    EXPECT_FALSE(m_Manager->Is_Response_Empty());
    {
        std::lock_guard<std::mutex> hold(lock);
        open = true;
    }
    unblock.notify_all();
    for (auto& o : outcomes)
        ASSERT_TRUE(o->Wait());
    ASSERT_TRUE(blocker->Wait());
    // Completions run one at a time, in the order the transfers finished, not the order the
    // requests were started.
    EXPECT_EQ(order, (std::vector<std::string>{"blocker", "c", "a", "b"}));
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_TRUE(m_Manager->Is_Response_Empty());
}

TEST_F(SingleWorker, ARequestQueuedWhileTheWorkerIsBusyRunsWhenItFinishes)
{
    const std::string group = UniqueGroup("single");
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < 3; ++i)
        outcomes.push_back(StartGate(group, std::to_string(i)));
    // A single worker means only one request reaches the gate at a time.
    ASSERT_TRUE(WaitFor([&] { return Gates(group).waiting == 1; }));
    // No Send_Signal anywhere: each finished transfer leads the worker to the next.
    for (int i = 0; i < 3; ++i) {
        ReleaseGate(group, std::to_string(i));
        ASSERT_TRUE(outcomes[i]->Wait()) << i;
    }
    EXPECT_EQ(Gates(group).maxWaiting, 1);
}

TEST_F(Pool, InitTwiceMakesOnePoolAndALaterThreadCountAddsNoWorker)
{
    ks::base::K_ThreadPool* pool = m_Manager->m_ThreadPool;
    ks::base::K_Thread* response = m_Manager->m_ResponseThread;
    const int32_t running = ks::base::K_Thread::RunningCount();
    // A second Init keeps the same pool and response thread. Set_ThreadCount changes the stored
    // count but starts no new worker, as the unchanged thread count and three workers show.
    m_Manager->Init();
    m_Manager->Set_ThreadCount(5);
    m_Manager->Init();
    EXPECT_EQ(m_Manager->m_ThreadPool, pool);
    EXPECT_EQ(m_Manager->m_ResponseThread, response);
    EXPECT_EQ(pool->m_Workers.size(), 3u);
    EXPECT_EQ(ks::base::K_Thread::RunningCount(), running);
    EXPECT_EQ(m_Manager->Get_ThreadCount(), 5);

    // Available now compares with 5: three busy workers leave room.
    const std::string group = UniqueGroup("count");
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < 3; ++i)
        outcomes.push_back(StartGate(group, std::to_string(i)));
    ASSERT_TRUE(WaitFor([&] { return Gates(group).waiting == 3; }));
    EXPECT_TRUE(m_Manager->Available());
    // Releasing the group with no name lets all its held requests go.
    ReleaseGate(group);
    for (auto& o : outcomes)
        EXPECT_TRUE(o->Wait());
}

TEST_F(Pool, ARequesterInUseIsNotHandedOutTwice)
{
    const std::string group = UniqueGroup("busy");
    KS_HttpRequester* requester = nullptr;
    const std::string url = Url("plain", "gate/" + group + "/x");
    // Keeps the requester the manager handed out so the test can misuse it while its transfer is
    // held.
    std::shared_ptr<Outcome> o = Start([&](KS_HttpRequester* r) {
        requester = r;
        return r->RequestGET(url.c_str(), "");
    });
    ASSERT_TRUE(o->queued);
    ASSERT_TRUE(WaitFor([&] { return Gates(group).waiting == 1; }));
    // While the requester is performing, a second request, giving it back, and changing its
    // handler are each refused and logged.
    const std::string log = CaptureLog([&] {
        EXPECT_FALSE(requester->RequestGET(url.c_str(), ""));
        Get_HttpRequesterManager()->Del(requester);
        requester->SetCompleteEventHandler(nullptr);
    });
    EXPECT_NE(log.find("# KS_HttpRequester RequestGET Refused. The requester is performing."), std::string::npos)
        << log;
    EXPECT_NE(log.find("# KS_HttpRequesterManager::Del Refused."), std::string::npos) << log;
    EXPECT_NE(log.find("# KS_HttpRequester::SetCompleteEventHandler Refused."), std::string::npos) << log;
    ReleaseGate(group);
    ASSERT_TRUE(o->Wait());
    EXPECT_EQ(o->status, 200);  // the handler still ran and gave it back
}

TEST_F(Pool, ARequestBeforeInitOrAfterReleaseIsRefused)
{
    // After Release there are no workers, so Available is false and both signals do nothing. A new
    // request is refused and the requester stays idle.
    m_Manager->Release();
    EXPECT_TRUE(m_Manager->Is_Response_Empty());
    EXPECT_FALSE(m_Manager->Available());
    m_Manager->Send_Signal();  // harmless without workers
    m_Manager->Response_Signal();
    KS_HttpRequester* r = Get_HttpRequesterManager()->New();
    ASSERT_TRUE(r->Create());
    EXPECT_FALSE(r->RequestGET(Url("plain", "echo").c_str(), ""));
    EXPECT_TRUE(r->IsIdle());
    Get_HttpRequesterManager()->Del(r);
    // And Init brings the client back.
    m_Manager->Init();
    // After Init the test registers the server's CA again with TrustOnly before the next GET.
    TrustOnly({Server().CaPem().c_str()});
    EXPECT_EQ(Get(Url("plain", "echo"))->status, 200);
}

TEST_F(Pool, ReleaseMidTransferIsSafe)
{
    const std::string group = UniqueGroup("release");
    std::shared_ptr<Outcome> running = StartGate(group, "running");
    ASSERT_TRUE(WaitFor([&] { return Gates(group).waiting == 1; }));
    const int32_t before = ks::base::K_Thread::RunningCount();
    const int64_t start = NowMs();
    // Release must return within five seconds although a transfer is still held at the gate.
    m_Manager->Release();
    EXPECT_LT(NowMs() - start, 5000);
    // Workers and response thread have ended; the dropped requester was not completed.
    EXPECT_EQ(ks::base::K_Thread::RunningCount(), before - 4);
    EXPECT_FALSE(running->completed);
    EXPECT_EQ(m_Manager->m_ThreadPool, nullptr);
    ReleaseGate(group);

    m_Manager->Init();
    TrustOnly({Server().CaPem().c_str()});
    EXPECT_EQ(Get(Url("plain", "echo"))->status, 200);
}

TEST_F(Pool, ReleaseFromACompletionDoesNotWaitForItself)
{
    // Release is called from inside a completion, and Get still sees it completed.
    std::shared_ptr<Outcome> o = Get(Url("plain", "echo"), [&](KS_HttpRequester*) { m_Manager->Release(); });
    EXPECT_TRUE(o->completed);
    // The response thread ends after the completion; the next Release finishes the work.
    m_Manager->Release();
    // The second Release is the one that clears the response thread.
    EXPECT_EQ(m_Manager->m_ResponseThread, nullptr);
    m_Manager->Init();
    TrustOnly({Server().CaPem().c_str()});
    EXPECT_EQ(Get(Url("plain", "echo"))->status, 200);
}

TEST_F(Pool, WithoutAHandlerTheRequesterStillGoesBackToItsPool)
{
    KS_HttpRequesterManager* pool = Get_HttpRequesterManager();
    const size_t live = pool->m_Live.size();
    KS_HttpRequester* r = pool->New();
    ASSERT_TRUE(r->Create());
    ASSERT_TRUE(r->RequestGET(Url("plain", "echo").c_str(), ""));
    // With no handler set, the requester still leaves m_Live. The count is read under LockPool and
    // UnlockPool until it is back to its earlier value.
    EXPECT_TRUE(WaitFor([&] {
        pool->LockPool();
        const size_t now = pool->m_Live.size();
        pool->UnlockPool();
        return now == live;
    }));
}
