// Helpers of the network tests.
#include "NetTestUtil.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/Logger.h"
#include "file/KS_Json.h"

namespace nettest {

using namespace ks::net;

const ks::test::NetTestServer& Server() { return ks::test::NetTestServer::Get(); }

// Checks done() before the deadline, so a condition that already holds returns true even with zero
// milliseconds. Otherwise it polls every 2 ms on the steady clock.
bool WaitFor(const std::function<bool()>& done, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Steady-clock milliseconds, which only make sense as differences such as ElapsedMs.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool Outcome::Wait(int milliseconds)
{
    std::unique_lock<std::mutex> hold(m_Lock);
    // The predicate covers a completion that came before the wait began, as well as spurious
    // wake-ups.
    return m_Done.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return completed; });
}

void RecordingHandler::OnComplete(KS_HttpRequester* requester)
{
    // The local copy keeps the Outcome alive even if DelCompleted destroys this handler and its
    // m_Outcome.
    std::shared_ptr<Outcome> outcome = m_Outcome;  // this handler goes with the requester
    {
        // All fields are written under the lock, so a waiter never sees some of them half set.
        std::lock_guard<std::mutex> hold(outcome->m_Lock);
        outcome->status = requester->GetHttpStatusCode();
        outcome->success = requester->IsSuccess();
        outcome->body = requester->GetBody();
        outcome->contentType = requester->GetContentType();
        outcome->kind = requester->GetKind();
        outcome->downloadPath = requester->GetDownloadFileName();
        outcome->tempPath = requester->GetTempPath();
        outcome->received = requester->Get_Receive_Size();
        outcome->bps = requester->Get_BPS();
        outcome->endMs = NowMs();
    }
    // inspect runs before the requester goes back to the pool, while its state is still readable.
    if (m_Inspect)
        m_Inspect(requester);
    // At shutdown the pool may be gone before a late completion.
    if (KS_HttpRequesterManager* pool = Get_HttpRequesterManager())
        pool->DelCompleted(requester);
    {
        // completed becomes true only after the requester is returned. A test that wakes from Wait
        // can then rely on the pool already having it back.
        std::lock_guard<std::mutex> hold(outcome->m_Lock);
        outcome->completed = true;
    }
    // Notifies after the lock is released, so woken waiters do not block on it at once.
    outcome->m_Done.notify_all();
}

void RecordingHandler::OnReceive(KS_HttpRequester*, const char*, size_t length)
{
    // Both counters are atomics, so chunks count without the lock.
    ++m_Outcome->receiveCalls;
    m_Outcome->receivedBytes += length;
}

std::shared_ptr<Outcome> Start(const std::function<bool(KS_HttpRequester*)>& start, Inspect inspect)
{
    auto outcome = std::make_shared<Outcome>();
    KS_HttpRequesterManager* pool = Get_HttpRequesterManager();
    KS_HttpRequester* requester = pool->New();
    // With no requester free, the outcome comes back with queued false and nothing else set.
    if (!requester)
        return outcome;
    requester->Create();
    // The handler is created on the heap for the requester, which later disposes of it through
    // Release.
    requester->SetCompleteEventHandler(new RecordingHandler(outcome, std::move(inspect)));
    outcome->startMs = NowMs();
    outcome->queued = start(requester);
    // A refused start never completes, so the requester goes back here. Otherwise no one would
    // return it.
    if (!outcome->queued)
        pool->Del(requester);
    return outcome;
}

std::shared_ptr<Outcome> RunRequest(const std::function<bool(KS_HttpRequester*)>& start, Inspect inspect)
{
    std::shared_ptr<Outcome> outcome = Start(start, std::move(inspect));
    if (outcome->queued) {
        // EXPECT rather than ASSERT, so the caller still gets the outcome and can report more.
        EXPECT_TRUE(outcome->Wait()) << "no completion";
    }
    return outcome;
}

GateState Gates(const std::string& group)
{
    GateState state;
    ks::file::KS_Json json;
    // If the control reply does not parse, all three counts stay 0.
    if (!json.ParseText(Server().Control("/_gates?group=" + group).c_str()))
        return state;
    json.GotoTop();
    state.waiting = json.Get_ListCount(json.FindBranch("waiting"));
    state.arrived = json.Get_ListCount(json.FindBranch("arrived"));
    state.maxWaiting = json.Get_int("maxWaiting");
    return state;
}

void ReleaseGate(const std::string& group, const std::string& name)
{
    Server().Control("/_release?group=" + group + "&name=" + name);
}

int LoggedRequests()
{
    ks::file::KS_Json json;
    // The parse result is not checked, so the count comes from whatever text the control call
    // returned.
    json.ParseText(Server().Control("/_log?since=1000000000").c_str());
    json.GotoTop();
    return json.Get_int("count");
}

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // True only if the open and the full write both left the stream good.
    return static_cast<bool>(out);
}

bool Exists(const std::string& path)
{
    std::error_code error;
    // The error_code overload makes a path that cannot be checked read as false instead of
    // throwing.
    return std::filesystem::exists(std::filesystem::u8path(path), error);
}

std::string CaptureLog(const std::function<void()>& action)
{
    ks::base::Logger* logger = ks::base::Logger::Create();
    logger->SetConsole(nullptr);
    logger->SetOutput(1);
    // Flushing before the capture starts keeps earlier output out of the captured text. Flushing
    // after it makes sure the action's own output is in.
    fflush(stdout);
    ::testing::internal::CaptureStdout();
    action();
    fflush(stdout);
    std::string text = ::testing::internal::GetCapturedStdout();
    logger->SetOutput(0);
    return text;
}

void NetTest::SetUp()
{
    // An ASSERT in SetUp ends the test before any request is made.
    ASSERT_TRUE(Server().Ready()) << Server().Error();
    m_Manager = Get_HttpManager();
    ASSERT_NE(m_Manager, nullptr);
    m_Manager->Set_ThreadCount(m_Threads);
    m_Manager->Init();
    TrustOnly({Server().CaPem().c_str()});
}

void NetTest::TearDown()
{
    // m_Manager is still null when SetUp stopped early, so there is nothing to release.
    if (!m_Manager)
        return;
    m_Manager->Release();
    m_Manager->Set_ThreadCount(KS_HttpClientManager::kDefaultThreadCount);
}

void NetTest::TrustOnly(std::vector<const char*> pems)
{
    // The list ends with a null entry. Kept in a std::list, each array stays at its address for
    // the whole fixture, even when more lists are added.
    pems.push_back(nullptr);
    m_Pems.push_back(std::move(pems));
    HTTP_Set_SSL_PEM(m_Pems.back().data());
}

}  // namespace nettest
