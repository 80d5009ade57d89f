// The program's shutdown while engine threads run: a script job looping in Lua and an HTTP
// transfer waiting on a server that never answers end before the engine goes; a thread that does
// not end makes the process end with the loop's code. Each run ends the process's singletons, so
// every case runs in a process of its own.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "Program.h"
#include "base/K_Thread.h"
#include "net/KS_HttpClientManager.h"
#include "net/KS_HttpRequester.h"
#include "net/KS_HttpRequesterManager.h"
#include "script/KSL_Thread.h"
#include "script/KS_Script.h"
#include "script/KS_ScriptManager.h"
#include "win32/Win32File.h"

namespace w = ks::win32;
using ks::base::K_Thread;

namespace {

// The exit code the refused shutdown must end the process with.
constexpr int kLoopCode = 37;
constexpr char kChildVariable[] = "KELVRA_SHUTDOWN_CHILD";

template <class F>
bool WaitFor(F done, DWORD timeoutMs = 10000)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!done()) {
        if (GetTickCount64() > end)
            return false;
        Sleep(5);
    }
    return true;
}

// A listener that takes connections into its backlog and never answers: a transfer to it stays
// running.
class SilentServer {
public:
    SilentServer()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        m_Socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof(address);
        if (m_Socket != INVALID_SOCKET && bind(m_Socket, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            listen(m_Socket, 4) == 0 && getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_Port = ntohs(address.sin_port);
    }
    ~SilentServer()
    {
        if (m_Socket != INVALID_SOCKET)
            closesocket(m_Socket);
        WSACleanup();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_Port) + "/never"; }
    int Port() const { return m_Port; }

private:
    SOCKET m_Socket = INVALID_SOCKET;
    int m_Port = 0;
};

// A Lua context whose job table counts its calls.
ks::script::KS_Script* JobScript()
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "kelvra_shutdown_job.lua";
    FILE* out = fopen(path.c_str(), "wb");
    if (!out)
        return nullptr;
    fputs("Job = {ticks = 0}\nfunction Job.tick(self, thread) self.ticks = self.ticks + 1 end\n", out);
    fclose(out);
    ks::script::KS_ScriptManager* scripts = ks::script::KS_ScriptManager::GetInstance();
    return scripts ? scripts->Load(path.c_str(), nullptr) : nullptr;
}

// Starts the Lua job and the transfer; both are running when this returns true.
void StartThreads(const SilentServer& server)
{
    ASSERT_NE(server.Port(), 0);
    ASSERT_NE(w::Get_WinUtil(), nullptr);
    ks::script::KS_Script* script = JobScript();
    ASSERT_NE(script, nullptr);
    auto* job = new ks::script::KSL_Thread();
    job->Set_ProcessCall(script, "Job", "tick");
    job->Set_SubData(ks::script::KSL_Thread::KIND_SCRIPT, "", "");
    job->Start_Process(true);
    ASSERT_TRUE(WaitFor([] { return K_Thread::RunningCount() >= 1; }));

    ks::net::KS_HttpClientManager* http = ks::net::Get_HttpManager();
    ASSERT_NE(http, nullptr);
    http->Set_ThreadCount(1);
    http->Init();
    ks::net::KS_HttpRequester* request = ks::net::Get_HttpRequesterManager()->New();
    ASSERT_NE(request, nullptr);
    request->Create();
    ASSERT_TRUE(request->RequestGET(server.Url().c_str(), ""));
    ASSERT_TRUE(WaitFor([] { return K_Thread::RunningCount() >= 2; }));
}

TEST(ProgramShutdown, RunningJobAndTransferEndBeforeTheEngineGoes)
{
    SilentServer server;
    StartThreads(server);
    if (HasFatalFailure())
        return;
    const ULONGLONG start = GetTickCount64();
    w::Shutdown(0);
    // Returning at all means no thread was left running (else the process would have ended).
    EXPECT_EQ(K_Thread::RunningCount(), 0);
    EXPECT_LT(GetTickCount64() - start, static_cast<ULONGLONG>(w::kThreadEndTimeoutMs));
    EXPECT_EQ(ks::net::KS_HttpClientManager::PeekInstance(), nullptr);
    EXPECT_EQ(ks::script::KS_ScriptManager::PeekInstance(), nullptr);
}

// Run only as the child of the case below: a thread that never ends.
TEST(ProgramShutdownChild, ThreadThatDoesNotEnd)
{
    if (!GetEnvironmentVariableA(kChildVariable, nullptr, 0))
        GTEST_SKIP() << "runs as the child of ProgramShutdown.ThreadThatDoesNotEndEndsTheProcess";
    static HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    static std::atomic<bool> inStep{false};
    auto* stuck = new K_Thread(
        [](void*) {
            inStep = true;
            return WaitForSingleObject(never, INFINITE) != WAIT_OBJECT_0;
        },
        nullptr);
    ASSERT_TRUE(stuck->Start());
    // Inside its step: an exit asked before the first step would end it at once.
    ASSERT_TRUE(WaitFor([] { return inStep.load(); }));
    w::Shutdown(kLoopCode);
    ADD_FAILURE() << "Shutdown returned with a thread still running";
}

TEST(ProgramShutdown, ThreadThatDoesNotEndEndsTheProcessWithTheLoopsCode)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = std::wstring(L"\"") + self + L"\" --gtest_filter=ProgramShutdownChild.*";
    SetEnvironmentVariableA(kChildVariable, "1");
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION process = {};
    const ULONGLONG start = GetTickCount64();
    const BOOL started = CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                        &process);
    SetEnvironmentVariableA(kChildVariable, nullptr);
    ASSERT_TRUE(started);
    const bool ended = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
    const ULONGLONG elapsed = GetTickCount64() - start;
    if (!ended)
        TerminateProcess(process.hProcess, 1);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_TRUE(ended);
    EXPECT_EQ(code, static_cast<DWORD>(kLoopCode));
    EXPECT_GE(elapsed, static_cast<ULONGLONG>(w::kThreadEndTimeoutMs)) << "the wait is bounded, not skipped";
}

}  // namespace
