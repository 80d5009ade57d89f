// The time-out is inactivity: slow but steady transfers finish, stalls fail, DisConnect ends a
// transfer at once, and the connect has its own limit.
#include "NetTestUtil.h"

#include "support/TempFolder.h"

#include <chrono>
#include <thread>

using namespace nettest;
using namespace ks::net;

namespace {

class Timeouts : public NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        HTTP_Set_CurlTimeOut(2);
    }
};

}  // namespace

TEST_F(Timeouts, SlowButSteadyTransfersFinish)
{
    ks::test::TempFolder folder;
    struct Case {
        const char* name;
        std::string path;
        size_t bytes;
    };
    // Both take longer than the 2 s limit in all, with no pause as long.
    const Case cases[] = {
        {"a drip of single bytes", "drip?bytes=8&every=400&chunk=1", 8},
        {"a long throttled download", "drip?bytes=1400000&every=250&chunk=100000", 1400000},
    };
    for (const Case& c : cases) {
        const std::string file = folder.File("steady.bin");
        const std::string base = Url("plain", "");
        std::shared_ptr<Outcome> o =
            RunRequest([&](KS_HttpRequester* r) { return r->DownloadBinary(file.c_str(), base.c_str(), c.path.c_str()); });
        EXPECT_EQ(o->status, 200) << c.name;
        EXPECT_TRUE(o->success) << c.name;
        EXPECT_EQ(ReadFile(file).size(), c.bytes) << c.name;
        EXPECT_GT(o->ElapsedMs(), 2500) << c.name;
        EXPECT_EQ(o->received, c.bytes) << c.name;
        // Bytes per second since the request was configured.
        EXPECT_GT(o->bps, 0) << c.name;
        EXPECT_LE(o->bps, int64_t(c.bytes) * 1000 / 2000) << c.name;
    }
}

TEST_F(Timeouts, StallsFailAndLeaveTheOldFile)
{
    ks::test::TempFolder folder;
    struct Case {
        const char* name;
        const char* listener;
        std::string path;
    };
    const Case cases[] = {
        {"stall in the body", "plain", "stall?bytes=10000&after=100"},
        {"stall before the answer", "plain", "stall-head"},
        {"stall in the body over TLS", "trusted", "stall?bytes=10000&after=100"},
    };
    for (const Case& c : cases) {
        const std::string file = folder.Write("stalled.bin", "old");
        const std::string base = Url(c.listener, "");
        std::shared_ptr<Outcome> o;
        const std::string log = CaptureLog([&] {
            o = RunRequest([&](KS_HttpRequester* r) { return r->DownloadBinary(file.c_str(), base.c_str(), c.path.c_str()); });
        });
        EXPECT_FALSE(o->success) << c.name;
        EXPECT_EQ(ReadFile(file), "old") << c.name;
        EXPECT_GE(o->ElapsedMs(), 1900) << c.name;
        EXPECT_LT(o->ElapsedMs(), 8000) << c.name;
        EXPECT_NE(log.find("##   CURL Error: Timeout was reached"), std::string::npos) << c.name << log;
    }
}

TEST_F(Timeouts, ASilentHandshakeHitsTheConnectTimeOut)
{
    HTTP_Set_CurlTimeOut(30);
    HTTP_Set_CurlConnectTimeOut(1);
    std::shared_ptr<Outcome> o = Get(Url("silent", "echo"));
    EXPECT_EQ(o->status, 0);
    EXPECT_FALSE(o->success);
    EXPECT_GE(o->ElapsedMs(), 900);
    EXPECT_LT(o->ElapsedMs(), 6000);
}

TEST_F(Timeouts, DisConnectEndsAStallAtOnce)
{
    HTTP_Set_CurlTimeOut(60);
    // A stalled transfer sleeps in libcurl's poll, which wakes for the progress callback only
    // once a second: five stalls that each end well within half of that are woken, not polled.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        KS_HttpRequester* requester = nullptr;
        std::shared_ptr<Outcome> o = Start([&](KS_HttpRequester* r) {
            requester = r;
            return r->RequestGET(Url("plain", "stall?bytes=1000&after=10").c_str(), "");
        });
        ASSERT_TRUE(o->queued);
        ASSERT_TRUE(WaitFor([&] { return o->receivedBytes.load() == 10; }));  // then the stall
        // Another point of the poll's second each round.
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + 130 * round));
        const int64_t asked = NowMs();
        const std::string log = CaptureLog([&] {
            requester->DisConnect();
            EXPECT_TRUE(o->Wait(10000));
        });
        EXPECT_FALSE(o->success);
        EXPECT_EQ(o->status, 200);
        EXPECT_LT(o->endMs - asked, 500);
        EXPECT_NE(log.find("[KS_HttpRequester::DisConnect] # KS_HttpRequester CURLOPT_TIMEOUT_MS  1 Disconnect\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("##   CURL Error: Timeout was reached"), std::string::npos) << log;
    }
}

// Releasing the client (the program closing) wakes a stalled transfer as DisConnect does,
// at any point of the poll's second.
TEST_F(Timeouts, ReleaseEndsAStallAtOnce)
{
    HTTP_Set_CurlTimeOut(60);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        std::shared_ptr<Outcome> o =
            Start([&](KS_HttpRequester* r) { return r->RequestGET(Url("plain", "stall?bytes=1000&after=10").c_str(), ""); });
        ASSERT_TRUE(o->queued);
        ASSERT_TRUE(WaitFor([&] { return o->receivedBytes.load() == 10; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + 130 * round));
        const int64_t asked = NowMs();
        m_Manager->Release();
        EXPECT_LT(NowMs() - asked, 500);
        m_Manager->Init();
        TrustOnly({Server().CaPem().c_str()});
    }
}
