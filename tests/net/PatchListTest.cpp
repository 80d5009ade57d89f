// KS_PatchList: the reading rules, unsafe names, comparison, the checks and the verified
// download replace.
#include "net/KS_PatchList.h"

#include "base/K_MemoryManager.h"
#include "file/KS_FileSystem.h"
#include "file/MkzContainer.h"

#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using ks::file::KS_PatchList;
using ks::test::TempFolder;

namespace {

// A list made with Make_PatchList and destroyed with Del_PatchList.
struct List {
    // The constructor takes a new list from Make_PatchList and the destructor passes it to
    // Del_PatchList, so each scope owns one list. A test that destroys it early sets list to
    // nullptr so the destructor does not pass the same pointer a second time.
    List() : list(ks::file::Make_PatchList()) {}
    ~List() { ks::file::Del_PatchList(list); }
    // Forwards to the raw list so tests can write list->Load_Current. Code that needs a reference
    // or a member pointer call uses list.list directly.
    KS_PatchList* operator->() const { return list; }
    KS_PatchList* list;
};

// zlib CRC-32 of the bytes, started from the value crc32(0, Z_NULL, 0) returns. The same sum goes
// into written lists and into Verify_Download, so both sides agree.
uint32_t Crc(const std::string& bytes)
{
    return static_cast<uint32_t>(
        crc32(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Builds one list line as name, TAB, CRC, TAB, size, LF. The CRC is eight lowercase hex digits and
// the size is decimal, so Line("here.bin", "abc") ends in "\t3\n".
std::string Line(const std::string& name, const std::string& bytes)
{
    char crc[16];
    snprintf(crc, sizeof(crc), "%08x", Crc(bytes));
    return name + "\t" + crc + "\t" + std::to_string(bytes.size()) + "\n";
}

// "name=CRC/size" for each entry, in map order.
std::string Dump(const KS_PatchList::NameMap& crcs, const KS_PatchList::NameMap& sizes)
{
    std::string out;
    for (const auto& entry : crcs) {
        char text[64];
        // sizes.at throws if a name has a CRC but no size, so the two maps falling out of step
        // fails the test. The CRC prints upper-case and zero-padded, so a listed "1a2b" reads back
        // as "00001A2B".
        snprintf(text, sizeof(text), "=%08X/%u", entry.second, sizes.at(entry.first));
        // Entries are joined by single spaces with none at the start. An empty map gives "", which
        // the cases use when every line is rejected.
        out += (out.empty() ? "" : " ") + entry.first + text;
    }
    return out;
}

// Calls one of the indexed name getters through a member function pointer for indexes 0 to
// count-1. Callers pass the matching Get_*Count, because a null name cannot be turned into a
// std::string.
std::vector<std::string> Names(const KS_PatchList& list, const char* (KS_PatchList::*get)(int32_t) const, int32_t count)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i)
        names.push_back((list.*get)(i));
    return names;
}

using Strings = std::vector<std::string>;

TEST(PatchList, ReadingRules)
{
    struct Case {
        const char* name;
        std::string text;
        std::string entries;
    };
    // Each text is read as both the current and the next list, and entries is the Dump both must
    // give. Traced results: a zero size drops the line, an empty field drops it, and a last line
    // without LF is dropped. CRCs read like strtoul in base 16, so " 0x1F" gives 1F, "ABCxyz"
    // gives ABC, "zz" gives 0, and "123456789" saturates to FFFFFFFF. Sizes: "abc", "-5", 2^64 and
    // an empty field are rejected, while 4294967297 keeps only its low 32 bits, giving 1.
    const Case cases[] = {
        {"LF", "a.txt\t1A2B\t100\n", "a.txt=00001A2B/100"},
        {"CRLF", "a.txt\t1a2b\t100\r\nb\tff\t7\r\n", "a.txt=00001A2B/100 b=000000FF/7"},
        {"size 0", "a\t1\t0\nb\t2\t3\n", "b=00000002/3"},
        {"empty fields", "a\t\t5\n\t1\t5\nc\t1\t\nd\t1\n", ""},
        {"no TAB", "just a line\n\n", ""},
        {"fourth field", "a\t10\t20\textra\tmore\n", "a=00000010/20"},
        {"same name twice", "a\t1\t1\na\t2\t2\n", "a=00000002/2"},
        {"last line without LF", "a\t1\t1\nb\t2\t2", "a=00000001/1"},
        {"CRC read like strtoul", "a\t 0x1F\t1\nb\tABCxyz\t1\nc\tzz\t1\nd\t123456789\t1\n",
         "a=0000001F/1 b=00000ABC/1 c=00000000/1 d=FFFFFFFF/1"},
        {"sizes checked", "a\t1\tabc\nb\t1\t-5\nc\t1\t18446744073709551616\nd\t1\t18446744073709551615\n"
                          "e\t1\t4294967297\nf\t1\t +12\ng\t1\t12abc\nh\t1\t\r\n",
         "d=00000001/4294967295 e=00000001/1 f=00000001/12 g=00000001/12"},
        {"byte order", "\xC0x\t1\t1\nb\t1\t1\nZ\t1\t1\na\t1\t1\n",
         "Z=00000001/1 a=00000001/1 b=00000001/1 \xC0x=00000001/1"},
    };
    // One folder is reused. Each case overwrites list.txt and gets a new List, so no entries carry
    // over from the previous case.
    TempFolder temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        temp.Write("list.txt", c.text);
        List list;
        // Both loaders must accept the same text and apply the same rules, so every case checks
        // the current maps and the next maps.
        ASSERT_TRUE(list->Load_Current(temp.Path().c_str(), "list.txt"));
        ASSERT_TRUE(list->Load_Next(temp.Path().c_str(), "list.txt"));
        EXPECT_EQ(Dump(list->m_CurrentCRC, list->m_CurrentSize), c.entries);
        EXPECT_EQ(Dump(list->m_NextCRC, list->m_NextSize), c.entries);
    }

    // An MKZ container is inflated first; a broken one is a failed load.
    const std::string text = "a\t1\t10\nb\t2\t20\n" + std::string(200, '#') + "\n";
    // The packed text ends with a long line that has no TAB. The reader skips that line, so only a
    // and b come back after inflation.
    uint8_t* block = nullptr;
    uint32_t used = 0, capacity = 0;
    ASSERT_TRUE(ks::file::CompressMKZ(reinterpret_cast<const uint8_t*>(text.data()),
                                      static_cast<uint32_t>(text.size()), block, used, capacity));
    temp.Write("packed.txt", std::string(reinterpret_cast<char*>(block), used));
    // CompressMKZ allocated the block through K_MemoryManager, so it is returned to that manager
    // once its bytes have been copied into the file.
    ks::base::K_MemoryManager::GetInstance()->Free(block);
    // The bytes in this file cannot be inflated, so Load_Next must return false for it.
    temp.Write("broken.txt", std::string("MKZ\0\x40\0\0\0\x78\x9c", 10));
    List list;
    ASSERT_TRUE(list->Load_Next(temp.Path().c_str(), "packed.txt"));
    EXPECT_EQ(Dump(list->m_NextCRC, list->m_NextSize), "a=00000001/10 b=00000002/20");
    EXPECT_FALSE(list->Load_Next(temp.Path().c_str(), "broken.txt"));
    EXPECT_EQ(list->m_NextCRC.size(), 2u) << "a failed Load_Next keeps the previous list";
}

TEST(PatchList, NamesThatWouldLeaveTheFolderAreSkipped)
{
    // Names the loader must reject: absolute, rooted and drive paths, a colon, and "." or ".."
    // parts, including ones padded with spaces or made of three dots. Also device names in any
    // case, with or without an extension or folder, and an embedded NUL.
    const Strings unsafe = {
        "/abs.txt", "\\abs.txt", "\\\\server\\share\\x", "C:/x.txt", "C:x.txt", "a.txt:stream",
        "../x", "..\\x", "a/../../x", "a\\..\\b", "./x", "a/./b", "...", "a/.../b", ". .", ".. /x",
        "a/.. /b", "a/.\\b", "CON", "con.txt", "Aux.tar.gz", "sub/nul", "NUL .txt", "COM1",
        "com9.log", "LPT1", "lpt5.dat", "dir\\PRN.x", "CON./x", std::string("a\0b", 3),
    };
    // Names that look close to the rejected ones but must be kept: dots inside a part, device
    // names with extra letters or digits out of range, nested folders, spaces, and a trailing dot
    // on a plain name.
    const Strings lookAlikes = {
        "a..b", "..a", "a..", "...a", "con1.txt", "console.txt", "COM0", "COM10", "LPT", "auxiliary",
        "sub/dir/file.bin", ".hidden", "x.", "a b/c d.txt", "nul_device", "prn-x",
    };
    std::string text;
    // Every line has a non-zero size and a valid CRC, so only the name can cause a line to be
    // dropped.
    for (const std::string& name : unsafe)
        text += name + "\t1\t1\n";
    for (const std::string& name : lookAlikes)
        text += name + "\t2\t2\n";
    TempFolder temp;
    temp.Write("list.txt", text);

    for (bool current : {true, false}) {
        SCOPED_TRACE(current ? "current" : "next");
        List list;
        kstest::LogCapture log;
        ASSERT_TRUE(current ? list->Load_Current(temp.Path().c_str(), "list.txt")
                            : list->Load_Next(temp.Path().c_str(), "list.txt"));
        // Take returns what was logged since this LogCapture began, so only this load's messages
        // are searched.
        const std::string lines = log.Take();
        const KS_PatchList::NameMap& crcs = current ? list->m_CurrentCRC : list->m_NextCRC;
        for (const std::string& name : unsafe) {
            EXPECT_EQ(crcs.count(name), 0u) << name;
            // For the name with an embedded NUL the test checks only that the entry is absent, not
            // its log line.
            if (name.find('\0') == std::string::npos) {
                EXPECT_NE(lines.find("unsafe name skipped : " + name + "\n"), std::string::npos) << name;
            }
        }
        for (const std::string& name : lookAlikes)
            EXPECT_EQ(crcs.count(name), 1u) << name;
        // The total must equal the number of look-alikes, so no rejected name got into the map
        // under some other key.
        EXPECT_EQ(crcs.size(), lookAlikes.size());
    }
}

TEST(PatchList, CompareFillsTheListsAndTotals)
{
    TempFolder temp;
    // Delete means present only in the current list: a and d. Update means in both lists with a
    // different CRC: c only, because b keeps CRC 2 and only its size changes. Add means present
    // only in next: e and f.
    temp.Write("cur.txt", "a\t1\t10\nb\t2\t20\nc\t3\t30\nd\t4\t40\n");
    temp.Write("next.txt", "b\t2\t25\nc\t33\t300\ne\t5\t2500000\nf\t6\t1\n");
    List list;
    ASSERT_TRUE(list->Load_Current(temp.Path().c_str(), "cur.txt"));
    ASSERT_TRUE(list->Load_Next(temp.Path().c_str(), "next.txt"));
    ASSERT_TRUE(list->Compare());

    EXPECT_EQ(Names(*list.list, &KS_PatchList::Get_Del_FileName, list->Get_DelCount()), Strings({"a", "d"}));
    EXPECT_EQ(Names(*list.list, &KS_PatchList::Get_Update_FileName, list->Get_UpdateCount()), Strings({"c"}))
        << "a size change alone updates nothing";
    EXPECT_EQ(Names(*list.list, &KS_PatchList::Get_Add_FileName, list->Get_AddCount()), Strings({"e", "f"}));
    // The update total is c's next size, 300. The add total is 2500000 + 1 = 2500001.
    EXPECT_EQ(list->Get_Total_UpdateSize(), 300u);
    EXPECT_EQ(list->Get_Total_AddSize(), 2500001u);
    // The results imply megabytes of 1,000,000 bytes. The totals keep whole megabytes (2500001
    // gives 2, 300 gives 0), while Get_Next_FileSize_MB keeps the fraction (2500000 gives 2.5).
    EXPECT_EQ(list->Get_Total_AddSize_MB(), 2.0f) << "whole megabytes";
    EXPECT_EQ(list->Get_Total_UpdateSize_MB(), 0.0f);
    EXPECT_EQ(list->Get_Next_FileSize_MB("e"), 2.5f) << "fractional megabytes";
    EXPECT_EQ(list->Get_Next_FileSize("c"), 300u);
    EXPECT_EQ(list->Get_Current_FileSize("c"), 30u);
    EXPECT_EQ(list->Get_Next_FileCRC("c"), 0x33u);
    EXPECT_EQ(list->Get_Current_FileCRC("c"), 3u);
    // An unknown name and a null pointer both read as 0 for size, CRC and megabytes.
    for (const char* name : {"zz", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(list->Get_Next_FileSize(name), 0u);
        EXPECT_EQ(list->Get_Current_FileCRC(name), 0u);
        EXPECT_EQ(list->Get_Next_FileSize_MB(name), 0.0f);
    }

    // Index bounds.
    for (auto get : {&KS_PatchList::Get_Add_FileName, &KS_PatchList::Get_Update_FileName,
                     &KS_PatchList::Get_Del_FileName, &KS_PatchList::Get_Check_FileName}) {
        // Index -1 and index 2 must give null for each list. Add and Del hold two names, so 2 is
        // just past their end, while Update holds one and Check none.
        EXPECT_EQ((list.list->*get)(-1), nullptr);
        EXPECT_EQ((list.list->*get)(2), nullptr);
    }

    // A failed Load_Next keeps the next list; a failed Load_Current empties the current one.
    EXPECT_FALSE(list->Load_Next(temp.Path().c_str(), "missing.txt"));
    // The four entries (b, c, e, f) from next.txt are still there.
    EXPECT_EQ(list->m_NextCRC.size(), 4u);
    EXPECT_FALSE(list->Load_Current(temp.Path().c_str(), "missing.txt"));
    EXPECT_TRUE(list->m_CurrentCRC.empty());
    // Fresh install: everything is added, in byte order.
    ASSERT_TRUE(list->Compare());
    EXPECT_EQ(Names(*list.list, &KS_PatchList::Get_Add_FileName, list->Get_AddCount()),
              Strings({"b", "c", "e", "f"}));
    EXPECT_EQ(list->Get_DelCount(), 0);
    EXPECT_EQ(list->Get_Total_AddSize(), 2500326u);

    // Without a next list Compare fails and keeps what the last one found.
    List fresh;
    EXPECT_FALSE(fresh->Load_Next(temp.Path().c_str(), "missing.txt"));
    // fresh never loaded a next list, so there is nothing to compare.
    EXPECT_FALSE(fresh->Compare());
    temp.Write("blank.txt", "no entries\n");
    ASSERT_TRUE(list->Load_Next(temp.Path().c_str(), "blank.txt"));
    // blank.txt loads without error but yields no entries. Compare still fails, and the four adds
    // from the last Compare remain.
    EXPECT_FALSE(list->Compare());
    EXPECT_EQ(list->Get_AddCount(), 4);
}

// Installed files against a current list, by CRC-32 and by size, with the ".exb" twin rule.
class PatchListChecks : public ::testing::Test {
protected:
    // All eight entries carry the CRC and the 10-byte size of "good bytes", and each file on disk
    // breaks the match in a different way. "other byte" is also 10 bytes, so bad.bin and wrong.exe
    // differ only in CRC.
    void SetUp() override
    {
        const std::string good = "good bytes", other = "other byte";
        std::string text = Line("ok.bin", good) + Line("game.exb", good) + Line("lone.exb", good) +
                           Line("wrong.exb", good) + Line("missing.bin", good) +
                           Line("bad.bin", good) + Line("empty.bin", good) + Line("long.bin", good);
        temp.Write("cpatchlist.txt", text);
        temp.Write("ok.bin", good);
        temp.Write("game.exe", good);    // twin of a missing ".exb", matching
        temp.Write("wrong.exe", other);  // twin that differs
        temp.Write("bad.bin", other);    // same size, other CRC
        temp.Write("empty.bin", "");
        temp.Write("long.bin", good + "!");
        ASSERT_TRUE(list->Load_Current(temp.Path().c_str(), "cpatchlist.txt"));
    }

    // The check list only has names after a check has finished, so this reads whatever the last
    // full or stepwise check left.
    Strings CheckList() const { return Names(*list.list, &KS_PatchList::Get_Check_FileName, list->Get_CheckCount()); }

    TempFolder temp;
    List list;
};

TEST_F(PatchListChecks, FullAndStepwiseCrc)
{
    // In byte order, the failures are: a changed CRC, an empty file, an extra byte, an absent
    // file, and a missing ".exb" whose ".exe" twin differs. game.exb, whose twin matches, and
    // lone.exb, which has no twin, are not reported by the CRC check.
    const Strings expected = {"bad.bin", "empty.bin", "long.bin", "missing.bin", "wrong.exb"};
    list->Check_Current_CRC();
    EXPECT_EQ(CheckList(), expected);

    // Start clears the check count and puts the cursor on the first entry.
    // Get_Check_Current_CRC_FileName shows the entry the next step will check and returns null
    // once all eight are done.
    ASSERT_TRUE(list->Check_Current_CRC_Start());
    EXPECT_EQ(list->Get_CheckCount(), 0);
    Strings walked;
    while (const char* name = list->Get_Check_Current_CRC_FileName()) {
        walked.push_back(name);
        ASSERT_TRUE(list->Check_Current_CRC_Next());
        EXPECT_EQ(list->Get_CheckCount(), 0) << "the count is set only at the end";
        EXPECT_EQ(list->Get_Check_FileName(0), nullptr);
    }
    EXPECT_EQ(walked.size(), 8u);
    // A step past the end returns false and leaves the published result as it was.
    EXPECT_FALSE(list->Check_Current_CRC_Next());
    EXPECT_EQ(CheckList(), expected);
}

TEST_F(PatchListChecks, StepwiseSizeSharesTheCursor)
{
    ASSERT_TRUE(list->Check_Current_CRC_Start());
    int steps = 0;
    // Size steps move the cursor set by Check_Current_CRC_Start, so eight steps cover the whole
    // list.
    while (list->Check_Current_Size_Next())
        ++steps;
    EXPECT_EQ(steps, 8);
    // bad.bin and wrong.exb's twin have the listed size; lone.exb has no twin to measure.
    EXPECT_EQ(CheckList(), Strings({"empty.bin", "lone.exb", "long.bin", "missing.bin"}));

    // Mixed steps walk one cursor into one check list.
    ASSERT_TRUE(list->Check_Current_CRC_Start());
    // Even steps check the CRC and odd steps check the size, in byte order. Traced: bad.bin (CRC,
    // fail), empty.bin (size, fail), game.exb (CRC, pass), lone.exb (size, fail), long.bin (CRC,
    // fail), missing.bin (size, fail), ok.bin (CRC, pass), wrong.exb (size, pass). That gives five
    // failures.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(i % 2 ? list->Check_Current_Size_Next() : list->Check_Current_CRC_Next());
    EXPECT_FALSE(list->Check_Current_CRC_Next());
    EXPECT_EQ(list->Get_CheckCount(), 5);

    // Loading the current list again ends a stepwise check.
    ASSERT_TRUE(list->Check_Current_CRC_Start());
    // Reloading the current list drops the cursor, so afterwards the name getter returns null and
    // Next returns false.
    ASSERT_TRUE(list->Load_Current(temp.Path().c_str(), "cpatchlist.txt"));
    EXPECT_EQ(list->Get_Check_Current_CRC_FileName(), nullptr);
    EXPECT_FALSE(list->Check_Current_CRC_Next());
}

TEST_F(PatchListChecks, EmptyListsAndExistence)
{
    // The results fit this rule: null is false, and otherwise the answer is false whenever an
    // entry whose name contains the text is absent from the folder. "no such part" matches no
    // entry and is true, "ok." matches only the present ok.bin, and "missing" and ".exb" match
    // absent entries.
    EXPECT_FALSE(list->Check_Current_File(""));
    EXPECT_FALSE(list->Check_Current_File(nullptr));
    EXPECT_FALSE(list->Check_Current_File("missing"));
    EXPECT_FALSE(list->Check_Current_File(".exb")) << "the twins do not count here";
    EXPECT_TRUE(list->Check_Current_File("ok."));
    EXPECT_TRUE(list->Check_Current_File("no such part"));

    List empty;
    // On an empty list, "" matches no entry and is true. The stepwise check cannot start and never
    // produces a count.
    EXPECT_TRUE(empty->Check_Current_File(""));
    EXPECT_FALSE(empty->Check_Current_CRC_Start());
    EXPECT_FALSE(empty->Check_Current_CRC_Next());
    EXPECT_EQ(empty->Get_CheckCount(), 0);
    EXPECT_FALSE(empty->Check_Current_Size_Next());
}

TEST(PatchList, TwinRuleLooksAtTheNameOnly)
{
    // The list's folder has ".exb" in its name: a missing entry is not excused by the folder.
    TempFolder temp;
    const std::string folder = temp.File("pack.exb");
    ASSERT_TRUE(ks::file::KS_FileSystem::MakeDirectories(folder));
    // The only entry, gone.bin, is absent. It must be reported even though its folder's name ends
    // in ".exb".
    temp.Write("pack.exb/cpatchlist.txt", Line("gone.bin", "x"));
    List list;
    ASSERT_TRUE(list->Load_Current(folder.c_str(), "cpatchlist.txt"));
    list->Check_Current_CRC();
    EXPECT_EQ(list->Get_CheckCount(), 1);
}

TEST(PatchList, EntriesWithoutAFolderAreRelative)
{
    // Loaded without a folder, entries are checked as plain names, never from the drive's root.
    TempFolder temp;
    temp.Write("rel.txt", Line("here.bin", "abc"));
    temp.Write("here.bin", "abc");
    // The working directory is saved so it can be restored at the end, because the load is made
    // relative to temp.
    const std::filesystem::path before = std::filesystem::current_path();
    ASSERT_TRUE(ks::file::KS_FileSystem::SetWorkingDirectory(temp.Path()));
    List list;
    ASSERT_TRUE(list->Load_Current(nullptr, "rel.txt"));
    // With a null folder the stored folder is empty, so entries are looked up under the working
    // directory rather than from a root.
    EXPECT_EQ(list->m_CurrentDir, "");
    list->Check_Current_CRC();
    EXPECT_EQ(list->Get_CheckCount(), 0);
    EXPECT_TRUE(list->Check_Current_File("here"));
    std::filesystem::current_path(before);
}

TEST(PatchList, DownloadsAreVerifiedAgainstTheComparedList)
{
    TempFolder temp;
    const std::string dir = temp.Path();
    // Compare over these lists makes sub/new.bin ("hello", 5 bytes) an add, upd.bin ("v2!", 3
    // bytes) an update, and gone.bin a delete. same.bin is unchanged. Verify_Download is static
    // and checks a local path against these expected downloads.
    temp.Write("cpatchlist.txt", Line("same.bin", "kept") + Line("gone.bin", "old") + Line("upd.bin", "v1"));
    temp.Write("patchlist.txt", Line("same.bin", "kept") + Line("upd.bin", "v2!") + Line("sub/new.bin", "hello"));
    List list;
    ASSERT_TRUE(list->Load_Current(dir.c_str(), "cpatchlist.txt"));
    ASSERT_TRUE(list->Load_Next(dir.c_str(), "patchlist.txt"));
    ASSERT_TRUE(list->Compare());

    // Upper case and backslashes still find the sub/new.bin entry, because the wrong sum under
    // this spelling is refused.
    std::string caseAndSlashes = dir + "\\SUB\\New.BIN";
    struct Case {
        const char* name;
        std::string local;
        std::string bytes;
        bool replaces;
    };
    // replaces is whether the download may take the file's place. Any size or CRC that differs
    // from the listed value is refused. A path that is not an expected download is accepted
    // whatever its bytes.
    const Case cases[] = {
        {"added, right", dir + "/sub/new.bin", "hello", true},
        {"added, one byte wrong", dir + "/sub/new.bin", "hellp", false},
        {"added, too long", dir + "/sub/new.bin", "hello!", false},
        {"added, empty", dir + "/sub/new.bin", "", false},
        {"path key: case and separators", caseAndSlashes, "hellp", false},
        {"updated, right", dir + "/upd.bin", "v2!", true},
        {"updated, old content", dir + "/upd.bin", "v1", false},
        {"unchanged entries are not downloads", dir + "/same.bin", "anything", true},
        {"unlisted (the list itself)", dir + "/patchlist.txt", "anything", true},
    };
    // The size and sum a writer counted while writing the download.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kstest::LogCapture log;
        EXPECT_EQ(KS_PatchList::Verify_Download(c.local.c_str(), c.bytes.size(), Crc(c.bytes)), c.replaces);
        const std::string lines = log.Take();
        if (!c.replaces) {
            char listed[64];
            // A refusal logs the listed values: the CRC of "v2!" and size 3 for upd.bin, and the
            // CRC of "hello" and size 5 for the sub/new.bin cases.
            snprintf(listed, sizeof(listed), "listed CRC %08X size %u",
                     c.local.find("upd") != std::string::npos ? Crc("v2!") : Crc("hello"),
                     c.local.find("upd") != std::string::npos ? 3u : 5u);
            EXPECT_NE(lines.find(listed), std::string::npos) << lines;
        }
    }
    // A null path is accepted.
    EXPECT_TRUE(KS_PatchList::Verify_Download(nullptr, 1, 2));

    // Destroying the list forgets its downloads.
    ks::file::Del_PatchList(list.list);
    list.list = nullptr;
    // The sum that was refused while the list lived is now accepted, so the expected downloads go
    // away with the list.
    EXPECT_TRUE(KS_PatchList::Verify_Download((dir + "/sub/new.bin").c_str(), 5, Crc("hellp")));
}

TEST(PatchList, FileCrc)
{
    TempFolder temp;
    // 0xCBF43926 is the standard CRC-32 check value for "123456789".
    EXPECT_EQ(ks::file::Get_File_CRC(temp.Write("f", "123456789").c_str()), 0xCBF43926u);
    EXPECT_EQ(ks::file::Get_File_CRC(temp.Write("e", "").c_str()), 0u);
    // An empty file, a missing file and a null path all read as 0, so a CRC of 0 alone cannot tell
    // them apart.
    EXPECT_EQ(ks::file::Get_File_CRC(temp.File("missing").c_str()), 0u);
    EXPECT_EQ(ks::file::Get_File_CRC(nullptr), 0u);
}

}  // namespace
