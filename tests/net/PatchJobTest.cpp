// The delta merge and patch making on files, and the work of patch jobs 1, 4 and 5.
#include "net/KS_PatchList.h"

#include "NetTestUtil.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

using ks::file::KS_PatchList;
using nettest::Exists;
using nettest::ReadFile;
using ks::test::TempFolder;

namespace {

std::string Noise(size_t size, uint32_t seed)
{
    // Same seed and size give the same bytes, so before and after can be rebuilt.
    const std::vector<uint8_t> bytes = ks::test::NoiseBytes(size, seed);
    return std::string(bytes.begin(), bytes.end());
}

// An installed file, its next version and the patch between them.
struct Patched {
    Patched(const TempFolder& temp, const std::string& name, uint32_t seed)
    {
        before = Noise(100000, seed);
        // after keeps the first 40000 bytes and puts the 7 bytes "changed" in place of the next
        // 100. It then adds 3000 new bytes: 100000 - 100 + 7 + 3000 = 102907 bytes.
        after = before.substr(0, 40000) + "changed" + before.substr(40100) + Noise(3000, seed + 1);
        file = temp.Write(name, before);
        const std::string next = temp.Write(name + ".next", after);
        patch = temp.File(name + ".vcdiff");
        kstest::LogCapture quiet;
        // The patch goes from file to file.next. Only the merge should ever write file.
        EXPECT_TRUE(ks::file::XDelta_DIFF_File(file.c_str(), next.c_str(), patch.c_str()));
    }
    std::string before, after, file, patch;
};

TEST(PatchMerge, AppliesInPlaceOrLeavesTheFileAlone)
{
    TempFolder temp;
    Patched a(temp, "a.bin", 1), b(temp, "b.bin", 2);

    // A patch for another file: false, the file unchanged, no "x" left behind.
    {
        kstest::LogCapture log;
        // b's patch does not fit a's bytes, so the checksum check rejects it before anything is
        // written.
        EXPECT_FALSE(KS_PatchList::XDelta_MERGE_File(a.file.c_str(), b.patch.c_str()));
        EXPECT_NE(log.Take().find("checksum mismatch"), std::string::npos);
    }
    EXPECT_TRUE(ReadFile(a.file) == a.before);
    EXPECT_FALSE(Exists(a.file + "x"));

    // An existing file + "x" is refused and left alone.
    temp.Write("a.binx", "someone else's");
    {
        kstest::LogCapture quiet;
        // The merge works through file + "x". When that name is already taken, the merge refuses
        // instead of writing over it.
        EXPECT_FALSE(KS_PatchList::XDelta_MERGE_File(a.file.c_str(), a.patch.c_str()));
    }
    EXPECT_TRUE(ReadFile(a.file) == a.before);
    EXPECT_EQ(ReadFile(a.file + "x"), "someone else's");
    // The blocking file is removed so the later merges can use the name again.
    DeleteFileA((a.file + "x").c_str());

    // Missing arguments or files.
    {
        kstest::LogCapture quiet;
        EXPECT_FALSE(KS_PatchList::XDelta_MERGE_File(nullptr, a.patch.c_str()));
        EXPECT_FALSE(KS_PatchList::XDelta_MERGE_File(a.file.c_str(), ""));
        EXPECT_FALSE(KS_PatchList::XDelta_MERGE_File(temp.File("none").c_str(), a.patch.c_str()));
        EXPECT_FALSE(KS_PatchList::XDelta_MERGE_File(a.file.c_str(), temp.File("none").c_str()));
    }
    // "nonex" is the temp name of the missing target, and no attempt may leave it behind.
    EXPECT_FALSE(Exists(temp.File("nonex")));

    // A target that cannot be replaced (open elsewhere, not shared for deleting): false,
    // unchanged, no "x".
    HANDLE busy = CreateFileA(a.file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);
    {
        kstest::LogCapture log;
        EXPECT_FALSE(KS_PatchList::XDelta_MERGE_File(a.file.c_str(), a.patch.c_str()));
        EXPECT_NE(log.Take().find("cannot replace"), std::string::npos);
    }
    CloseHandle(busy);
    EXPECT_TRUE(ReadFile(a.file) == a.before);
    EXPECT_FALSE(Exists(a.file + "x"));

    // The right patch.
    EXPECT_TRUE(KS_PatchList::XDelta_MERGE_File(a.file.c_str(), a.patch.c_str()));
    EXPECT_TRUE(ReadFile(a.file) == a.after);
    EXPECT_FALSE(Exists(a.file + "x"));
}

TEST(PatchMerge, DiffFileMakesTheFolderAndRefusesMissingInputs)
{
    TempFolder temp;
    const std::string source = temp.Write("s", "source bytes");
    const std::string target = temp.Write("t", "target bytes");
    kstest::LogCapture quiet;

    // Every refused call below still creates the patch's folder but no patch file.
    EXPECT_FALSE(ks::file::XDelta_DIFF_File(nullptr, target.c_str(), temp.File("one/p").c_str()));
    EXPECT_TRUE(Exists(temp.File("one"))) << "the folder is made even when the source is missing";
    EXPECT_FALSE(Exists(temp.File("one/p")));
    EXPECT_FALSE(ks::file::XDelta_DIFF_File(source.c_str(), "", temp.File("two/p").c_str()));
    EXPECT_TRUE(Exists(temp.File("two")));
    EXPECT_FALSE(ks::file::XDelta_DIFF_File(source.c_str(), target.c_str(), ""));
    EXPECT_FALSE(ks::file::XDelta_DIFF_File(source.c_str(), target.c_str(), nullptr));
    EXPECT_FALSE(ks::file::XDelta_DIFF_File(source.c_str(), temp.File("none").c_str(), temp.File("p").c_str()))
        << "the encoder's failure is the result";
    EXPECT_FALSE(Exists(temp.File("p")));

    const std::string patch = temp.File("deep/er/p.vcdiff");
    // Folders two levels deep are made for the patch.
    ASSERT_TRUE(ks::file::XDelta_DIFF_File(source.c_str(), target.c_str(), patch.c_str()));
    EXPECT_FALSE(ks::file::XDelta_DIFF_File(source.c_str(), source.c_str(), patch.c_str()))
        << "an existing patch is not overwritten";
    // Merging the patch into source turns it into the target's bytes.
    ASSERT_TRUE(KS_PatchList::XDelta_MERGE_File(source.c_str(), patch.c_str()));
    EXPECT_EQ(ReadFile(source), "target bytes");
}

TEST(PatchJobs, WorkOfKindsOneFourAndFive)
{
    TempFolder temp;
    Patched a(temp, "a.bin", 3);
    int32_t result = -1;

    // Kind 1 merges the patch into the file in place, and result 1 reports the merge.
    EXPECT_TRUE(ks::file::Run_PatchJob(1, a.file, a.patch, nullptr, result));
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(ReadFile(a.file) == a.after);
    {
        kstest::LogCapture quiet;
        // The second run still returns true, but result 0 shows the patch no longer fits the
        // changed file.
        EXPECT_TRUE(ks::file::Run_PatchJob(1, a.file, a.patch, nullptr, result));
    }
    EXPECT_EQ(result, 0) << "the patch no longer fits";

    // A chain over three entries: three steps with 1, then 0 and the count is final.
    temp.Write("cpatchlist.txt", "x\t1\t1\ny\t2\t2\nz\t3\t3\n");
    KS_PatchList* list = ks::file::Make_PatchList();
    ASSERT_TRUE(list->Load_Current(temp.Path().c_str(), "cpatchlist.txt"));
    for (int32_t kind : {4, 5}) {
        SCOPED_TRACE(kind);
        // The check is restarted for each kind, so kind 5 starts again from the first entry.
        ASSERT_TRUE(list->Check_Current_CRC_Start());
        std::vector<int32_t> results;
        do {
            ASSERT_TRUE(ks::file::Run_PatchJob(kind, "", "", list, result));
            results.push_back(result);
        } while (result == 1);
        EXPECT_EQ(results, std::vector<int32_t>({1, 1, 1, 0}));
        EXPECT_EQ(list->Get_CheckCount(), 3);
    }
    // With no list, the job still succeeds but reports 0.
    EXPECT_TRUE(ks::file::Run_PatchJob(4, "", "", nullptr, result));
    EXPECT_EQ(result, 0) << "without a list";
    EXPECT_FALSE(ks::file::Run_PatchJob(2, "a", "b", list, result)) << "kinds 0, 2, 3 are the script host's";
    // Kinds beyond 5 are refused like 2.
    EXPECT_FALSE(ks::file::Run_PatchJob(6, "a", "b", list, result));
    ks::file::Del_PatchList(list);
}

TEST(PatchJobs, TwoMergesAtOnceBothRight)
{
    TempFolder temp;
    std::vector<Patched> files;
    for (uint32_t i = 0; i < 4; ++i)
        files.emplace_back(temp, "f" + std::to_string(i), 10 + i);
    std::vector<int32_t> results(files.size(), -1);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < files.size(); ++i)
        threads.emplace_back([&, i] { ks::file::Run_PatchJob(1, files[i].file, files[i].patch, nullptr, results[i]); });
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(results[i], 1);
        EXPECT_TRUE(ReadFile(files[i].file) == files[i].after);
    }
}

TEST(PatchJobs, AHeldListIsFreedWhenTheJobEnds)
{
    TempFolder temp;
    temp.Write("cpatchlist.txt", "x\t1\t1\n");
    KS_PatchList* list = ks::file::Make_PatchList();
    ASSERT_TRUE(list->Load_Current(temp.Path().c_str(), "cpatchlist.txt"));
    ASSERT_TRUE(list->Check_Current_CRC_Start());

    // Two holds stand for two running jobs. Del_PatchList then only gives up its own claim while
    // the list is held.
    KS_PatchList::Job_Hold(list);
    KS_PatchList::Job_Hold(list);  // the callback started the next job
    ks::file::Del_PatchList(list);
    int32_t result = 0;
    // The list is still usable after Del_PatchList. Its single entry gives result 1.
    ASSERT_TRUE(ks::file::Run_PatchJob(4, "", "", list, result));  // still usable
    EXPECT_EQ(result, 1);
    KS_PatchList::Job_Release(list);
    // After the first release, one hold remains, so the list still works. The entry is used up, so
    // result is 0 and the check count stays 1.
    ASSERT_TRUE(ks::file::Run_PatchJob(4, "", "", list, result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(list->Get_CheckCount(), 1);
    KS_PatchList::Job_Release(list);  // frees it
}

}  // namespace
