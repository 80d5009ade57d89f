// Program shutdown (the singleton destroy list) while transfers run. Each test ends the
// process's singletons, so CTest runs each in a process of its own.
#include "NetTestUtil.h"

#include <windows.h>

#include "base/K_Thread.h"
#include "base/Singleton.h"

using namespace nettest;
using namespace ks::net;

namespace {

void ShutDownMidTransfer(bool poolFirst)
{
    ASSERT_TRUE(Server().Ready()) << Server().Error();
    static const char* pem[] = {Server().CaPem().c_str(), nullptr};
    // The destroy list runs in creation order.
    if (poolFirst)
        Get_HttpRequesterManager();
    KS_HttpClientManager* manager = Get_HttpManager();
    manager->Set_ThreadCount(2);
    manager->Init();
    HTTP_Set_SSL_PEM(pem);
    const std::string group = "shutdown" + std::to_string(GetCurrentProcessId()) + (poolFirst ? "p" : "c");
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < 3; ++i) {
        const std::string url = Url("plain", "gate/" + group + "/" + std::to_string(i));
        outcomes.push_back(Start([&](KS_HttpRequester* r) { return r->RequestGET(url.c_str(), ""); }));
    }
    ASSERT_TRUE(WaitFor([&] { return Gates(group).waiting == 2; }));

    const int64_t start = NowMs();
    ks::base::RunSingletonDestroyList();
    EXPECT_LT(NowMs() - start, 8000);
    EXPECT_EQ(KS_HttpClientManager::GetInstance(), nullptr);
    EXPECT_EQ(KS_HttpRequesterManager::GetInstance(), nullptr);
    // No request was completed after its client went, and the threads have ended.
    for (auto& o : outcomes)
        EXPECT_FALSE(o->completed);
    EXPECT_TRUE(WaitFor([] { return ks::base::K_Thread::RunningCount() == 0; }, 5000));
    ReleaseGate(group);
}

}  // namespace

TEST(NetShutdown, ClientMadeFirst) { ShutDownMidTransfer(false); }

TEST(NetShutdown, PoolMadeFirst) { ShutDownMidTransfer(true); }
