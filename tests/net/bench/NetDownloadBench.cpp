// bench_net_download: many small files and one large file over https, through the HTTP client
// (one download at a time, the next started from the completion, as the installer fetches its
// files), and in the same run through the curl tool built from the same curl source (one
// invocation for all files, so it keeps its connection alive too). Then the small files once
// more with every download queued at once (the client's 6 workers) against the tool's
// --parallel with as many transfers. Client and tool take turns, the one going first alternating
// from round to round; the figures are medians, printed with the machine's cores and load.
//
// Run by hand with the fixture server up, e.g. (cores pinned, server apart from the client):
//   taskset -c 6,7 python3 tests/net/server/net_fixture.py start /tmp/kelvra-bench-server
//   curl=$(tests/net/bench/build-curl-tool x86_64)
//   KELVRA_NET_SERVER=Z:/tmp/kelvra-bench-server taskset -c 2,3 scripts/wine-run
//       build/x86_64/tests/net/bench/bench_net_download.exe --curl Z:$curl    (one line)
//   python3 tests/net/server/net_fixture.py stop /tmp/kelvra-bench-server
// Options: --files N (500) --size BYTES (4096) --large-mb M (64) --rounds R (5)
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "support/MachineState.h"
#include "support/NetTestServer.h"
#include "net/HttpCurlOption.h"
#include "net/KI_HttpCompleteEventHandler.h"
#include "net/KS_HttpClientManager.h"
#include "net/KS_HttpRequester.h"
#include "net/KS_HttpRequesterManager.h"

using namespace ks::net;

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// Downloads a list of files one after another (each completion starts the next), or all queued
// at once.
class Chain {
public:
    Chain(std::string base, std::vector<std::string> apis, std::vector<std::string> files, bool together = false)
        : m_Base(std::move(base)), m_Apis(std::move(apis)), m_Files(std::move(files)), m_Together(together)
    {
    }

    // True when every file arrived with a 200.
    bool Run()
    {
        if (m_Together) {
            m_Next = m_Files.size();
            for (size_t i = 0; i < m_Files.size(); ++i)
                Start(i);
        } else {
            Start(m_Next++);
        }
        std::unique_lock<std::mutex> hold(m_Lock);
        m_AllDone.wait(hold, [this] { return m_Done == m_Files.size(); });
        return m_Failed == 0;
    }

    void Finished(bool ok)
    {
        if (!ok)
            ++m_Failed;
        const size_t next = m_Next++;
        if (next < m_Files.size())
            Start(next);
        std::lock_guard<std::mutex> hold(m_Lock);
        if (++m_Done == m_Files.size())
            m_AllDone.notify_all();
    }

private:
    void Start(size_t i);

    std::string m_Base;
    std::vector<std::string> m_Apis;
    std::vector<std::string> m_Files;
    bool m_Together;
    std::atomic<size_t> m_Next{0};
    std::atomic<int> m_Failed{0};
    std::mutex m_Lock;
    std::condition_variable m_AllDone;
    size_t m_Done = 0;
};

class ChainHandler : public KI_HttpCompleteEventHandler {
public:
    explicit ChainHandler(Chain* chain) : m_Chain(chain) {}
    void OnComplete(KS_HttpRequester* requester) override
    {
        const bool ok = requester->GetHttpStatusCode() == 200 && requester->IsSuccess();
        Chain* chain = m_Chain;  // this handler goes with the requester
        Get_HttpRequesterManager()->DelCompleted(requester);
        chain->Finished(ok);
    }
    void OnReceive(KS_HttpRequester*, const char*, size_t) override {}
    void Release() override { delete this; }
    const char* GetClassName() override { return "ChainHandler"; }

private:
    Chain* m_Chain;
};

void Chain::Start(size_t i)
{
    KS_HttpRequesterManager* pool = Get_HttpRequesterManager();
    KS_HttpRequester* requester = pool->New();
    requester->Create();
    requester->SetCompleteEventHandler(new ChainHandler(this));
    if (!requester->DownloadBinary(m_Files[i].c_str(), m_Base.c_str(), m_Apis[i].c_str())) {
        pool->Del(requester);
        Finished(false);
    }
}

// Runs a command line to its end, its standard output thrown away (errors still show); false
// when it cannot start or exits with an error.
bool RunProcess(const std::wstring& commandLine)
{
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                             nullptr);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = nul;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    std::wstring line = commandLine;
    const BOOL started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(nul);
    if (!started)
        return false;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code == 0;
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

void ClearFolder(const std::string& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder, ignored);
}

struct Figures {
    std::vector<double> clientSmall, curlSmall, clientLarge, curlLarge, clientParallel, curlParallel, curlStart;
};

}  // namespace

int main(int argc, char** argv)
{
    std::string curl;
    int files = 500, size = 4096, largeMb = 64, rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--curl")
            curl = argv[i + 1];
        else if (option == "--files")
            files = std::atoi(argv[i + 1]);
        else if (option == "--size")
            size = std::atoi(argv[i + 1]);
        else if (option == "--large-mb")
            largeMb = std::atoi(argv[i + 1]);
        else if (option == "--rounds")
            rounds = std::atoi(argv[i + 1]);
    }
    const ks::test::NetTestServer& server = ks::test::NetTestServer::Get();
    if (!server.Ready()) {
        std::fprintf(stderr, "bench_net_download: %s\n", server.Error().c_str());
        return 1;
    }

    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // Forward slashes: curl's config files read a backslash as an escape.
    std::string root = std::string(temp) + "kelvra_bench_" + std::to_string(GetCurrentProcessId());
    std::replace(root.begin(), root.end(), '\\', '/');
    const std::string clientDir = root + "/client", curlDir = root + "/curl";
    const std::string caFile = root + "/ca.pem";
    std::filesystem::create_directories(root);
    std::ofstream(caFile, std::ios::binary) << server.CaPem();

    const std::string base = server.Url("trusted", "");
    const std::string large = "gen/" + std::to_string(int64_t(largeMb) << 20);
    std::vector<std::string> smallApis, clientSmallFiles, curlSmallFiles;
    for (int i = 0; i < files; ++i) {
        smallApis.push_back("gen/" + std::to_string(size) + "/f" + std::to_string(i));
        clientSmallFiles.push_back(clientDir + "/f" + std::to_string(i));
        curlSmallFiles.push_back(curlDir + "/f" + std::to_string(i));
    }
    // curl reads its URLs and output names from config files: one invocation per test.
    auto writeConfig = [&](const std::string& name, const std::vector<std::string>& apis,
                           const std::vector<std::string>& outputs) {
        const std::string path = root + "/" + name;
        std::ofstream out(path, std::ios::binary);
        for (size_t i = 0; i < apis.size(); ++i)
            out << "url = \"" << base << apis[i] << "\"\noutput = \"" << outputs[i] << "\"\n";
        return path;
    };
    const std::string smallConfig = writeConfig("small.cfg", smallApis, curlSmallFiles);
    const std::string largeConfig = writeConfig("large.cfg", {large}, {curlDir + "/large"});
    const std::wstring curlCommand = L"\"" + Wide(curl) + L"\" -s -S --cacert \"" + Wide(caFile) + L"\" -K \"";
    const std::wstring curlParallel = L"\"" + Wide(curl) + L"\" -s -S --no-progress-meter --parallel --parallel-max " +
                                      std::to_wstring(KS_HttpClientManager::kDefaultThreadCount) + L" --cacert \"" +
                                      Wide(caFile) + L"\" -K \"";

    static const char* pem[2] = {nullptr, nullptr};
    pem[0] = server.CaPem().c_str();
    KS_HttpClientManager* manager = Get_HttpManager();
    manager->Init();
    HTTP_Set_SSL_PEM(pem);

    Figures f;
    bool ok = true;
    for (int round = 0; round < rounds && ok; ++round) {
        // Which side goes first alternates, so neither always meets a warmer server or disk.
        const bool curlFirst = round % 2 == 1;
        auto clientSmall = [&] {
            ClearFolder(clientDir);
            const auto start = std::chrono::steady_clock::now();
            ok &= Chain(base, smallApis, clientSmallFiles).Run();
            f.clientSmall.push_back(Seconds(start));
        };
        auto curlSmall = [&] {
            ClearFolder(curlDir);
            const auto start = std::chrono::steady_clock::now();
            ok &= RunProcess(curlCommand + Wide(smallConfig) + L"\"");
            f.curlSmall.push_back(Seconds(start));
        };
        auto clientLarge = [&] {
            const auto start = std::chrono::steady_clock::now();
            ok &= Chain(base, {large}, {clientDir + "/large"}).Run();
            f.clientLarge.push_back(Seconds(start));
        };
        auto curlLarge = [&] {
            auto start = std::chrono::steady_clock::now();
            ok &= RunProcess(curlCommand + Wide(largeConfig) + L"\"");
            f.curlLarge.push_back(Seconds(start));
            start = std::chrono::steady_clock::now();
            RunProcess(L"\"" + Wide(curl) + L"\" --version");
            f.curlStart.push_back(Seconds(start));
        };
        auto clientParallel = [&] {
            ClearFolder(clientDir);
            const auto start = std::chrono::steady_clock::now();
            ok &= Chain(base, smallApis, clientSmallFiles, true).Run();
            f.clientParallel.push_back(Seconds(start));
        };
        auto curlParallelRun = [&] {
            ClearFolder(curlDir);
            const auto start = std::chrono::steady_clock::now();
            ok &= RunProcess(curlParallel + Wide(smallConfig) + L"\"");
            f.curlParallel.push_back(Seconds(start));
        };
        const std::pair<std::function<void()>, std::function<void()>> pairs[] = {
            {clientSmall, curlSmall}, {clientLarge, curlLarge}, {clientParallel, curlParallelRun}};
        for (const auto& pair : pairs) {
            if (curl.empty()) {
                pair.first();
            } else if (curlFirst) {
                pair.second();
                pair.first();
            } else {
                pair.first();
                pair.second();
            }
        }
    }
    manager->Release();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    if (!ok) {
        std::fprintf(stderr, "bench_net_download: a download failed\n");
        return 1;
    }

    const double mb = double(largeMb);
    const double clientFiles = files / Median(f.clientSmall);
    const double clientMb = mb / Median(f.clientLarge);
    std::printf("bench_net_download: %d files of %d bytes, one file of %d MiB, https, %d alternating rounds (medians)\n",
                files, size, largeMb, rounds);
    std::printf("  %s\n", kstest::MachineState().c_str());
    const double clientTogether = files / Median(f.clientParallel);
    std::printf("  client:   %8.1f files/s  %8.1f MiB/s   all queued at once: %8.1f files/s\n", clientFiles, clientMb,
                clientTogether);
    if (!curl.empty()) {
        const double start = Median(f.curlStart);
        const double curlFiles = files / Median(f.curlSmall);
        const double curlMb = mb / Median(f.curlLarge);
        const double curlFilesNet = files / std::max(1e-9, Median(f.curlSmall) - start);
        const double curlMbNet = mb / std::max(1e-9, Median(f.curlLarge) - start);
        std::printf("  curl:     %8.1f files/s  %8.1f MiB/s   (process start %.3f s included)\n", curlFiles, curlMb,
                    start);
        std::printf("  curl:     %8.1f files/s  %8.1f MiB/s   (process start taken out)\n", curlFilesNet, curlMbNet);
        const double curlTogether = files / Median(f.curlParallel);
        const double curlTogetherNet = files / std::max(1e-9, Median(f.curlParallel) - start);
        std::printf("  curl --parallel: %8.1f files/s, %8.1f files/s with the process start taken out\n", curlTogether,
                    curlTogetherNet);
        std::printf("  ratio client/curl: files %.2fx  MiB %.2fx  parallel files %.2fx\n", clientFiles / curlFiles,
                    clientMb / curlMb, clientTogether / curlTogether);
        std::printf("  ratio, process start taken out: files %.2fx  MiB %.2fx  parallel files %.2fx\n",
                    clientFiles / curlFilesNet, clientMb / curlMbNet, clientTogether / curlTogetherNet);
    }
    return 0;
}
