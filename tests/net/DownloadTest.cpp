// Downloads through temp files: every outcome a completion script can see.
#include "NetTestUtil.h"

#include <windows.h>

#include <atomic>
#include <filesystem>

#include "PackWriter.h"
#include "support/TempFolder.h"
#include "base/K_MemoryManager.h"
#include "file/KS_PackSystem.h"
#include "net/KS_PatchList.h"

using namespace nettest;
using namespace ks::net;
using ks::test::TempFolder;

namespace {

// A file the server serves under /file/<name>, with bytes the test knows.
struct Served {
    std::string name;
    std::string bytes;
};

// The process id plus a counter that only goes up keep the names apart. This holds across calls
// and across test processes that share the server's files folder.
Served Serve(const std::string& bytes)
{
    static std::atomic<int> serial{0};
    Served served;
    served.name = "dl-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(serial++) + ".bin";
    served.bytes = bytes;
    // On a failed write the test fails but still gets a name back, so the later checks report what
    // went wrong.
    EXPECT_TRUE(WriteFile(Server().FilesDir() + "/" + served.name, bytes));
    return served;
}

// Each byte is the low byte of the state after one xorshift step with shifts 13, 17 and 5. So a
// given size and seed always give the same bytes.
std::string Noise(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    // The +1 puts seed 0 at state 1. A state of zero would stay zero under the shifts and yield a
    // file of zero bytes.
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return bytes;
}

std::shared_ptr<Outcome> DownloadBinary(const std::string& file, const std::string& api,
                                        const std::string& listener = "plain")
{
    const std::string base = Url(listener, "");
    // The lambda captures by reference. This is fine because RunRequest waits for the completion
    // before base goes out of scope.
    return RunRequest([&](KS_HttpRequester* r) { return r->DownloadBinary(file.c_str(), base.c_str(), api.c_str()); });
}

// The optional file inside lets a row tell afterwards that the folder, not a file, is still at
// that path.
void MakeFolder(const std::string& path, bool withFile = false)
{
    std::filesystem::create_directories(std::filesystem::u8path(path));
    if (withFile)
        WriteFile(path + "/inside.txt", "x");
}

class Downloads : public NetTest {};

}  // namespace

TEST_F(Downloads, A200ReplacesTheFileAndLeavesNoTemp)
{
    TempFolder folder;
    const Served served = Serve(Noise(300000, 1));
    // Both entry points must behave the same: the same status, the same replacement and the same
    // log line.
    for (const char* kind : {"DownloadBinary", "Download"}) {
        // Each kind gets its own file holding the old text, so a replacement shows up as different
        // bytes.
        const std::string file = folder.Write(std::string(kind) + ".bin", "the old file");
        const std::string base = Url("plain", "");
        const std::string api = "file/" + served.name;
        std::shared_ptr<Outcome> o;
        const std::string log = CaptureLog([&] {
            o = RunRequest([&](KS_HttpRequester* r) {
                return std::string(kind) == "Download" ? r->Download(file.c_str(), base.c_str(), api.c_str())
                                                       : r->DownloadBinary(file.c_str(), base.c_str(), api.c_str());
            });
        });
        // The kind recorded at completion is the name of the method that started the request.
        EXPECT_EQ(o->kind, kind);
        EXPECT_EQ(o->status, 200) << kind;
        EXPECT_TRUE(o->success) << kind;
        EXPECT_EQ(ReadFile(file), served.bytes) << kind;
        // The body goes first to file + "_tmp". After a good 200, only the final file may remain.
        EXPECT_FALSE(Exists(file + "_tmp")) << kind;
        EXPECT_EQ(o->downloadPath, file);
        // received is the requester's own count. receivedBytes is the sum that OnReceive saw. Both
        // must equal the 300000 bytes served.
        EXPECT_EQ(o->received, served.bytes.size()) << kind;
        EXPECT_EQ(o->receivedBytes.load(), served.bytes.size()) << kind;  // every chunk reached the handler
        EXPECT_NE(log.find("[KS_HttpRequester::Perform]  DownloadBinary " + file + "_tmp -> " + file + "\n"),
                  std::string::npos)
            << log;
    }
}

TEST_F(Downloads, OutcomeRows)
{
    TempFolder folder;
    const Served served = Serve(Noise(5000, 2));
    struct Case {
        const char* name;
        std::string api;
        std::function<void(const std::string& file)> prepare;
        int status;
        bool success;
        std::string finalBytes;  // "" when the final path is a folder
        std::string tempBytes;   // "(none)": no temp file
    };
    const std::string old = "the old file";
    // A 404 or 500 still reads as success because success reports the transfer, not the status.
    // Only a cut or reset transfer reads false, and then it keeps exactly the bytes that arrived
    // before the break.
    const Case cases[] = {
        {"404 leaves the old file and no temp", "status/404", nullptr, 404, true, old, "(none)"},
        {"500 likewise", "status/500", nullptr, 500, true, old, "(none)"},
        {"a failed transfer leaves the partial temp", "cut?bytes=5000&after=700", nullptr, 200, false, old,
         std::string(700, 'c')},
        {"a reset leaves the partial temp", "reset?bytes=5000&after=300", nullptr, 200, false, old,
         std::string(300, 'r')},
        {"a final path that is a folder: nothing stored, no temp left", "file/" + served.name,
         [](const std::string& file) {
             std::filesystem::remove(std::filesystem::u8path(file));
             MakeFolder(file, true);
         },
         0, true, "", "(none)"},
    };
    // Each row gets a file of its own, row0.bin to row4.bin, so leftovers from one row cannot
    // decide another.
    int n = 0;
    for (const Case& c : cases) {
        const std::string file = folder.Write("row" + std::to_string(n++) + ".bin", old);
        // The row's preparation runs after the old file is written, so it can swap that file for a
        // folder.
        if (c.prepare)
            c.prepare(file);
        std::shared_ptr<Outcome> o = DownloadBinary(file, c.api);
        EXPECT_EQ(o->status, c.status) << c.name;
        EXPECT_EQ(o->success, c.success) << c.name;
        // An empty finalBytes picks the folder check instead of a byte comparison.
        if (!c.finalBytes.empty())
            EXPECT_EQ(ReadFile(file), c.finalBytes) << c.name;
        else
            EXPECT_TRUE(Exists(file + "/inside.txt")) << c.name;
        // The marker decides between "the temp must be absent" and "the temp must hold exactly
        // these bytes".
        if (c.tempBytes == "(none)")
            EXPECT_FALSE(Exists(file + "_tmp")) << c.name;
        else
            EXPECT_EQ(ReadFile(file + "_tmp"), c.tempBytes) << c.name;
    }
}

TEST_F(Downloads, TempNamesBlockedByFolders)
{
    TempFolder folder;
    const Served served = Serve("fresh bytes");
    const std::string file = folder.Write("blocked.bin", "old");
    // With _tmp and _tmp1 taken by folders, the requester moves on to _tmp2. The log shows that
    // name too.
    MakeFolder(file + "_tmp");
    MakeFolder(file + "_tmp1");
    std::shared_ptr<Outcome> o;
    const std::string log = CaptureLog([&] { o = DownloadBinary(file, "file/" + served.name); });
    EXPECT_EQ(o->status, 200);
    EXPECT_TRUE(o->success);
    EXPECT_EQ(o->tempPath, file + "_tmp2");
    EXPECT_EQ(ReadFile(file), "fresh bytes");
    EXPECT_NE(log.find(" DownloadBinary " + file + "_tmp2 -> " + file), std::string::npos) << log;

    // All twelve names taken: no transfer at all, and the completion still comes.
    for (int i = 2; i < KS_HttpRequester::kTempNames; ++i)
        MakeFolder(file + "_tmp" + std::to_string(i));
    // The names tried are _tmp and _tmp1 up to _tmp(kTempNames-1). With all of them blocked, the
    // server's request count must not change, which shows nothing was sent.
    const int before = LoggedRequests();
    std::shared_ptr<Outcome> none;
    const std::string failLog = CaptureLog([&] { none = DownloadBinary(file, "file/" + served.name); });
    // Even without a transfer, the completion arrives, with status 0 and success false.
    EXPECT_TRUE(none->completed);
    EXPECT_EQ(none->status, 0);
    EXPECT_FALSE(none->success);
    EXPECT_EQ(ReadFile(file), "fresh bytes");
    EXPECT_EQ(LoggedRequests(), before);
    EXPECT_NE(failLog.find("[KS_HttpRequester::Perform] # KS_HttpRequester m_fileWriter Create Error\n"),
              std::string::npos)
        << failLog;
}

TEST_F(Downloads, ZippedKeepsTheBodyInMemory)
{
    TempFolder folder;
    const Served served = Serve(Noise(20000, 3));
    const std::string file = folder.File("zipped.bin");
    const std::string base = Url("plain", "");
    const std::string api = "file/" + served.name;
    std::shared_ptr<Outcome> o =
        RunRequest([&](KS_HttpRequester* r) { return r->DownloadZipped(file.c_str(), base.c_str(), api.c_str()); });
    // A zipped download ends with status 200 but success false. The body stays in memory, no file
    // or temp is written, yet downloadPath is still set.
    EXPECT_EQ(o->status, 200);
    EXPECT_FALSE(o->success);
    EXPECT_EQ(o->body, served.bytes);
    EXPECT_FALSE(Exists(file));
    EXPECT_FALSE(Exists(file + "_tmp"));
    EXPECT_EQ(o->downloadPath, file);

    std::shared_ptr<Outcome> missing = RunRequest([&](KS_HttpRequester* r) {
        return r->DownloadZipped(file.c_str(), base.c_str(), "status/404");
    });
    // A 404 here also reads false.
    EXPECT_EQ(missing->status, 404);
    EXPECT_FALSE(missing->success);
}

TEST_F(Downloads, ADownloadedPackIsReadableByItsPrefix)
{
    TempFolder folder;
    const std::string file = folder.File("data.pck");
    const std::string prefix = folder.File("data/");
    kstest::PackWriter writer(0.2f);
    writer.Add(prefix + "inside.txt", kstest::Bytes("packed text"));
    const std::vector<uint8_t> pack = writer.Build();
    const Served served = Serve(std::string(pack.begin(), pack.end()));

    ks::file::KS_PackSystem* packs = ks::file::KS_PackSystem::GetInstance();
    // The pack system is started before the download, so the fresh data.pck can be found through
    // the data/ prefix.
    packs->Init();
    std::shared_ptr<Outcome> o = DownloadBinary(file, "file/" + served.name);
    ASSERT_EQ(o->status, 200);
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(packs->LoadFile(data, size, (prefix + "inside.txt").c_str()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "packed text");
    // The buffer from LoadFile is given back through K_MemoryManager.
    ks::base::K_MemoryManager::GetInstance()->Free(data);
}

TEST_F(Downloads, AListedFileReplacesTheOldOneOnlyWhenItIsWhatTheListSays)
{
    TempFolder folder;
    // Long enough to arrive in several chunks, the wrong byte in a late one.
    const std::string right = Noise(300000, 7);
    std::string flipped = right;
    flipped[250000] ^= 1;
    // All three names are listed with the CRC and size of right. One file differs at byte 250000,
    // late in the body, and the other is one byte longer.
    const Served good = Serve(right), wrongByte = Serve(flipped), wrongLength = Serve(right + "!");
    folder.Write("expected", right);
    // Each line is a tab, 8 hex digits, a tab, at most 10 decimal digits and a newline. That fits
    // in 64 bytes with the terminator.
    char line[64];
    snprintf(line, sizeof(line), "\t%08x\t%u\n", ks::file::Get_File_CRC(folder.File("expected").c_str()),
             static_cast<unsigned>(right.size()));
    folder.Write("patchlist.txt", std::string("good.bin") + line + "byte.bin" + line + "length.bin" + line);
    ks::file::KS_PatchList* list = ks::file::Make_PatchList();
    ASSERT_TRUE(list->Load_Next(folder.Path().c_str(), "patchlist.txt"));
    // Compare must succeed before the downloads, so each listed name has its entry to check
    // against.
    ASSERT_TRUE(list->Compare());

    struct Case {
        const char* name;
        const Served& served;
        bool replaces;
    };
    // The two wrong files come before the good one. A mismatch must keep "the old file", remove
    // the temp and log the mismatch.
    for (const Case& c : {Case{"byte.bin", wrongByte, false}, Case{"length.bin", wrongLength, false},
                          Case{"good.bin", good, true}}) {
        SCOPED_TRACE(c.name);
        const std::string file = folder.Write(c.name, "the old file");
        std::shared_ptr<Outcome> o;
        const std::string log = CaptureLog([&] { o = DownloadBinary(file, "file/" + c.served.name); });
        EXPECT_EQ(o->status, 200);
        EXPECT_EQ(o->success, c.replaces) << "a mismatch reads as a failed transfer";
        EXPECT_EQ(ReadFile(file), c.replaces ? right : "the old file");
        EXPECT_FALSE(Exists(file + "_tmp"));
        EXPECT_EQ(log.find("does not match the patch list") != std::string::npos, !c.replaces) << log;
    }

    // Unlisted downloads (the list itself, or any file once the list is gone) are not checked.
    ks::file::Del_PatchList(list);
    // After Del_PatchList the same wrong bytes replace the file without any check.
    const std::string file = folder.Write("byte.bin", "the old file");
    std::shared_ptr<Outcome> o = DownloadBinary(file, "file/" + wrongByte.name);
    EXPECT_TRUE(o->success);
    EXPECT_EQ(ReadFile(file), flipped);
}

TEST_F(Downloads, RequestsThatCannotStart)
{
    // A download without a file name, and any request before Create.
    const std::string base = Url("plain", "");
    // An empty name and a null name are both refused before anything is queued.
    EXPECT_FALSE(RunRequest([&](KS_HttpRequester* r) { return r->DownloadBinary("", base.c_str(), "gen/10"); })->queued);
    EXPECT_FALSE(RunRequest([&](KS_HttpRequester* r) { return r->Download(nullptr, base.c_str(), "gen/10"); })->queued);
    KS_HttpRequester* r = Get_HttpRequesterManager()->New();
    // A requester taken from the pool but never created refuses to start, and it goes straight
    // back with Del.
    EXPECT_FALSE(r->RequestGET(base.c_str(), "echo"));
    Get_HttpRequesterManager()->Del(r);
}
