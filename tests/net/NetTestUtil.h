// Shared by the network tests: the client set up for each test, a completion handler that
// records what a completion script would read, bounded waits and the server's control calls.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/NetTestServer.h"
#include "net/HttpCurlOption.h"
#include "net/KI_HttpCompleteEventHandler.h"
#include "net/KS_HttpClientManager.h"
#include "net/KS_HttpRequester.h"
#include "net/KS_HttpRequesterManager.h"

namespace nettest {

using ks::net::KS_HttpRequester;

const ks::test::NetTestServer& Server();
inline std::string Url(const std::string& listener, const std::string& path)
{
    return Server().Url(listener, path);
}

// Polls until done() or the time-out; false on time-out.
bool WaitFor(const std::function<bool()>& done, int milliseconds = 15000);

// What a completion script reads of its requester, taken on the response thread.
struct Outcome {
    std::mutex m_Lock;
    std::condition_variable m_Done;
    bool queued = false;
    bool completed = false;
    int32_t status = 0;
    bool success = false;
    std::string body;
    std::string contentType;
    std::string kind;
    std::string downloadPath;
    std::string tempPath;
    uint64_t received = 0;
    int32_t bps = 0;
    std::atomic<int> receiveCalls{0};
    std::atomic<uint64_t> receivedBytes{0};
    int64_t startMs = 0;
    int64_t endMs = 0;

    // Waits for the completion; false on time-out.
    bool Wait(int milliseconds = 20000);
    int64_t ElapsedMs() const { return endMs - startMs; }
};

typedef std::function<void(KS_HttpRequester*)> Inspect;

// Records into an Outcome, runs `inspect` on the requester, then gives the requester back as
// the script handler does. Owned by its requester.
class RecordingHandler : public ks::net::KI_HttpCompleteEventHandler {
public:
    RecordingHandler(std::shared_ptr<Outcome> outcome, Inspect inspect)
        : m_Outcome(std::move(outcome)), m_Inspect(std::move(inspect))
    {
    }
    void OnComplete(KS_HttpRequester* requester) override;
    void OnReceive(KS_HttpRequester* requester, const char* data, size_t length) override;
    void Release() override { delete this; }
    const char* GetClassName() override { return "RecordingHandler"; }

private:
    std::shared_ptr<Outcome> m_Outcome;
    Inspect m_Inspect;
};

int64_t NowMs();

// New + Create + a recording handler, then `start`; when start returns false the requester
// goes back at once (queued false).
std::shared_ptr<Outcome> Start(const std::function<bool(KS_HttpRequester*)>& start, Inspect inspect = {});
// Start and wait for the completion.
std::shared_ptr<Outcome> RunRequest(const std::function<bool(KS_HttpRequester*)>& start, Inspect inspect = {});

inline std::shared_ptr<Outcome> Get(const std::string& url, Inspect inspect = {})
{
    return RunRequest([&](KS_HttpRequester* r) { return r->RequestGET(url.c_str(), ""); }, std::move(inspect));
}

// The gate endpoint's state of a group: names waiting and the most that waited at once.
struct GateState {
    int waiting = 0;
    int arrived = 0;
    int maxWaiting = 0;
};
GateState Gates(const std::string& group);
void ReleaseGate(const std::string& group, const std::string& name = "");
// Requests the server has logged so far.
int LoggedRequests();

std::string ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

// Logger output (to the standard output) while an action runs.
std::string CaptureLog(const std::function<void()>& action);

// Each test gets a client with `threads` workers that trusts the server's test CA, and
// releases it at the end (which frees the settings: every test starts from the defaults).
class NetTest : public ::testing::Test {
protected:
    explicit NetTest(int threads = 2) : m_Threads(threads) {}
    void SetUp() override;
    void TearDown() override;

    // Sets the PEM list. Every list lives as long as the fixture, so no two share an address.
    void TrustOnly(std::vector<const char*> pems);

    ks::net::KS_HttpClientManager* m_Manager = nullptr;
    int m_Threads;
    std::list<std::vector<const char*>> m_Pems;
};

}  // namespace nettest
