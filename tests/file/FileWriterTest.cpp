// KS_FileWriter and its pool: growth, close, backups, MKZ, position and direct mode.
#include "file/KS_FileWriter.h"
#include "file/KS_FileWriterManager.h"

#include "TempFolder.h"
#include "WriterTestFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

using ks::base::K_Lock;
using ks::file::KS_FileWriter;
using ks::file::KS_FileWriterManager;
using ks::test::NoiseBytes;
using namespace writer_test;

namespace {

// Hands out writers from the shared pool and returns every one still held on teardown, so a failed
// assert does not keep a writer out of the pool.
class FileWriterTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Give removes the writer from m_Taken, so this loop ends once the list is empty.
        while (!m_Taken.empty())
            Give(m_Taken.back());
    }

    KS_FileWriter* Take()
    {
        KS_FileWriter* w = KS_FileWriterManager::GetInstance()->New();
        m_Taken.push_back(w);
        return w;
    }
    // Back to the pool under its lock, as every caller does.
    void Give(KS_FileWriter* w)
    {
        // Drops the writer from m_Taken first so teardown never releases it twice; a null writer
        // is only dropped.
        m_Taken.erase(std::remove(m_Taken.begin(), m_Taken.end(), w), m_Taken.end());
        if (!w)
            return;
        KS_FileWriterManager* pool = KS_FileWriterManager::GetInstance();
        // The scope holds the pool lock until Release returns.
        K_Lock::Scope hold(pool->m_PoolLock);
        pool->Release(w);
    }
    std::string Path(const std::string& name) const { return m_Folder + "/" + name; }

    ks::test::TempFolder m_Temp;
    // Initialized after m_Temp because it is declared after it, so the folder path is already
    // valid here.
    std::string m_Folder = m_Temp.Path();
    std::vector<KS_FileWriter*> m_Taken;
};

// Byte i is start + 7i modulo 256; because 7 is odd the pattern repeats only every 256 bytes, so
// misplaced bytes show up.
Bytes Pattern(size_t size, uint8_t start)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(start + i * 7);
    return bytes;
}

TEST_F(FileWriterTest, BufferGrowsByDoublingOrTwiceTheRequest)
{
    struct Case {
        const char* name;
        std::vector<int32_t> appends;
        int32_t capacity;
    };
    // The buffer starts at 1,024 bytes. It doubles when that is enough: 1,000 + 100 = 1,100 needs
    // 2,048. Otherwise it takes twice the need: 3,000 at once gives 6,000. Exactly 1,024 bytes
    // fits without growing, and 2,100 bytes needs two doublings, to 4,096.
    const Case cases[] = {
        {"1,000 then 100", {1000, 100}, 2048},
        {"3,000 at once", {3000}, 6000},
        {"exactly full", {1024}, 1024},
        {"one past full", {1024, 1}, 2048},
        {"grows twice", {1000, 100, 1000}, 4096},
    };
    int n = 0;
    for (const Case& c : cases) {
        KS_FileWriter* w = Take();
        const std::string path = Path("grow" + std::to_string(n++) + ".bin");
        ASSERT_TRUE(w->Create(path.c_str()));
        Bytes expected;
        for (int32_t count : c.appends) {
            // Each append starts its pattern at the current length, so a chunk copied to the wrong
            // place differs from the expected bytes.
            const Bytes part = Pattern(size_t(count), uint8_t(expected.size()));
            w->Write(part.data(), count);
            expected.insert(expected.end(), part.begin(), part.end());
        }
        EXPECT_EQ(w->GetCapacity(), c.capacity) << c.name;
        EXPECT_EQ(w->GetPos(), int32_t(expected.size())) << c.name;
        // Growing must carry the earlier bytes over.
        EXPECT_TRUE(w->MakeBackup()) << c.name;
        Bytes onDisk;
        ASSERT_TRUE(ReadAll(path, onDisk)) << c.name;
        EXPECT_EQ(onDisk, expected) << c.name;
        Give(w);
    }
}

TEST_F(FileWriterTest, CloseWritesTheWholeFileAndTurnsSlashes)
{
    KS_FileWriter* w = Take();
    const std::string path = Path("doc.json");
    ASSERT_TRUE(w->Create(path.c_str()));
    // Outside text mode the CR LF pairs and tabs must reach the file unchanged.
    w->WriteString("{\r\n\t\"a\"\t:\t1\r\n}");
    EXPECT_TRUE(w->MakeBackup());
    EXPECT_EQ(ReadText(path), "{\r\n\t\"a\"\t:\t1\r\n}");
    // The stored path has its '/' separators turned into '\\'.
    EXPECT_EQ(w->GetPath().find('/'), std::string::npos);
    EXPECT_NE(w->GetPath().find('\\'), std::string::npos);
    // The buffer is gone after closing.
    EXPECT_EQ(w->GetBuffer(), nullptr);
    // Closed: a second close has nothing to write.
    EXPECT_FALSE(w->MakeBackup());
    // No temporary file stays beside the target.
    EXPECT_EQ(List(m_Folder), std::vector<std::string>{"doc.json"});
}

TEST_F(FileWriterTest, EmptyBufferLeavesTheTargetUntouched)
{
    const std::string path = Path("keep.txt");
    ASSERT_TRUE(WriteText(path, "old content"));
    KS_FileWriter* w = Take();
    ASSERT_TRUE(w->Create(path.c_str()));
    // A created writer with nothing written reports false on close and leaves the old target
    // alone.
    EXPECT_FALSE(w->MakeBackup());
    EXPECT_EQ(ReadText(path), "old content");

    // Giving back an empty writer does not touch it either.
    KS_FileWriter* w2 = Take();
    ASSERT_TRUE(w2->Create(path.c_str()));
    // Returning such an empty writer to the pool also leaves the file untouched.
    Give(w2);
    EXPECT_EQ(ReadText(path), "old content");
}

TEST_F(FileWriterTest, GivingBackWritesTheFile)
{
    const std::string path = Path("released.txt");
    KS_FileWriter* w = Take();
    ASSERT_TRUE(w->Create(path.c_str()));
    w->Write_Char("written by the reset slot");
    // Returning the writer to the pool writes its pending bytes without an explicit MakeBackup.
    Give(w);
    EXPECT_EQ(ReadText(path), "written by the reset slot");
}

TEST_F(FileWriterTest, TextModeTurnsLineFeedsIntoCrLf)
{
    struct Case {
        bool textMode;
        const char* expected;
    };
    // In text mode each '\n' becomes "\r\n"; otherwise the bytes pass through unchanged.
    const Case cases[] = {{true, "a\r\nb\r\n"}, {false, "a\nb\n"}};
    for (const Case& c : cases) {
        const std::string path = Path(c.textMode ? "text.txt" : "binary.txt");
        KS_FileWriter* w = Take();
        ASSERT_TRUE(w->Create(path.c_str()));
        w->SetTextMode(c.textMode);
        w->WriteString("a\nb\n");
        EXPECT_TRUE(w->MakeBackup());
        EXPECT_EQ(ReadText(path), c.expected) << "text mode " << c.textMode;
        Give(w);
    }
}

TEST_F(FileWriterTest, SetZipWrapsOnlyWhatGetsSmaller)
{
    std::string text;
    // Repeats one line until the text reaches at least 4,000 bytes, so compression shrinks it
    // well.
    while (text.size() < 4000)
        text += "\t\"InstallDir\"\t:\t\"C:/Quor Games\",\r\n";
    struct Case {
        const char* name;
        Bytes data;
        bool zipped;
    };
    // One byte and random noise do not get smaller, so Set_Zip returns false and the file is
    // written raw.
    const Case cases[] = {
        {"text that compresses", ToBytes(text), true},
        {"one byte", ToBytes("x"), false},
        {"noise", NoiseBytes(2000, 7), false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = Path("zip" + std::to_string(n++) + ".dat");
        KS_FileWriter* w = Take();
        ASSERT_TRUE(w->Create(path.c_str()));
        w->Write(c.data.data(), int32_t(c.data.size()));
        EXPECT_EQ(w->Set_Zip(), c.zipped) << c.name;
        EXPECT_TRUE(w->MakeBackup()) << c.name;
        Bytes onDisk;
        ASSERT_TRUE(ReadAll(path, onDisk)) << c.name;
        if (c.zipped) {
            // The container is the four bytes 'M', 'K', 'Z', 0, then the original length as a
            // little-endian 32-bit value in bytes 4 to 7, then the compressed data.
            ASSERT_GE(onDisk.size(), 8u) << c.name;
            EXPECT_EQ(Bytes(onDisk.begin(), onDisk.begin() + 4), (Bytes{'M', 'K', 'Z', 0})) << c.name;
            const uint32_t announced = onDisk[4] | onDisk[5] << 8 | onDisk[6] << 16 | onDisk[7] << 24;
            EXPECT_EQ(announced, c.data.size()) << c.name;
            EXPECT_LT(onDisk.size(), c.data.size()) << c.name;
            Bytes inflated;
            // Inflating the container must give back the original bytes exactly.
            ASSERT_TRUE(InflateContainer(onDisk, inflated)) << c.name;
            EXPECT_EQ(inflated, c.data) << c.name;
        } else {
            EXPECT_EQ(onDisk, c.data) << c.name;
        }
        Give(w);
    }
}

TEST_F(FileWriterTest, SetZipWithoutDataRefuses)
{
    KS_FileWriter* w = Take();
    // Set_Zip fails with no buffer at all, and also on a created but empty one; the position stays
    // 0.
    EXPECT_FALSE(w->Set_Zip());
    ASSERT_TRUE(w->Create(Path("none.dat").c_str()));
    EXPECT_FALSE(w->Set_Zip());
    EXPECT_EQ(w->GetPos(), 0);
}

TEST_F(FileWriterTest, BackupNameCarriesDateAndTime)
{
    struct Case {
        const char* path;
        int y, mo, d, h, mi, s;
        const char* expected;
    };
    // The name is the path, a dot, the date and time as YYYY_MMDD_HHMMSS and ".backup". The year
    // is zero-padded to four digits, so 999 becomes 0999, and an empty path leaves only the
    // suffix.
    const Case cases[] = {
        {"C:\\Quor Games\\Launcher\\dorva_data.dat", 2026, 1, 2, 3, 4, 5,
         "C:\\Quor Games\\Launcher\\dorva_data.dat.2026_0102_030405.backup"},
        {"a.json", 2026, 12, 31, 23, 59, 58, "a.json.2026_1231_235958.backup"},
        {"", 999, 7, 7, 0, 0, 0, ".0999_0707_000000.backup"},
    };
    for (const Case& c : cases) {
        std::string name;
        ASSERT_TRUE(KS_FileWriter::FormatBackupName(name, c.path, c.y, c.mo, c.d, c.h, c.mi, c.s));
        EXPECT_EQ(name, c.expected);
    }
    // 1,023 characters fit the name buffer; one more would be cut, so no name is made.
    const std::string fits(1023 - std::string(".2026_0102_030405.backup").size(), 'p');
    std::string name = "unchanged";
    EXPECT_TRUE(KS_FileWriter::FormatBackupName(name, fits, 2026, 1, 2, 3, 4, 5));
    EXPECT_EQ(name.size(), 1023u);
    name = "unchanged";
    EXPECT_FALSE(KS_FileWriter::FormatBackupName(name, fits + "p", 2026, 1, 2, 3, 4, 5));
    // On failure the output string keeps its previous contents.
    EXPECT_EQ(name, "unchanged");
}

TEST_F(FileWriterTest, AutoBackupCopiesTheOldTargetFirst)
{
    const std::string path = Path("user.dat");
    ASSERT_TRUE(WriteText(path, "previous"));
    KS_FileWriter* w = Take();
    ASSERT_TRUE(w->Create(path.c_str()));
    // With auto-backup on, closing first copies the existing target to a dated backup name.
    w->SetAutobackup(true);
    w->WriteString("current");
    EXPECT_TRUE(w->MakeBackup());

    EXPECT_EQ(ReadText(path), "current");
    std::vector<std::string> backups;
    for (const std::string& name : List(m_Folder))
        if (name != "user.dat")
            backups.push_back(name);
    ASSERT_EQ(backups.size(), 1u);
    // Only the shape of the name is checked, since the date and time come from the clock.
    EXPECT_TRUE(std::regex_match(backups[0], std::regex(R"(user\.dat\.\d{4}_\d{4}_\d{6}\.backup)")))
        << backups[0];
    EXPECT_EQ(ReadText(m_Folder + "/" + backups[0]), "previous");
}

TEST_F(FileWriterTest, AutoBackupWithoutTargetMakesNoCopy)
{
    const std::string path = Path("fresh.dat");
    KS_FileWriter* w = Take();
    ASSERT_TRUE(w->Create(path.c_str()));
    w->SetAutobackup(true);
    w->WriteString("first");
    EXPECT_TRUE(w->MakeBackup());
    // With no earlier target there is nothing to copy, so only the new file appears.
    EXPECT_EQ(List(m_Folder), std::vector<std::string>{"fresh.dat"});
}

TEST_F(FileWriterTest, UnopenableTargetMakesCloseReportFalse)
{
    struct Case {
        const char* name;
        std::string path;
    };
    // Create succeeds for each of these, so the failure shows only when the writer closes.
    const Case cases[] = {
        {"missing folder", Path("missing/deeper/x.txt")},
        {"target is a folder", m_Folder},
        {"empty path", ""},
    };
    for (const Case& c : cases) {
        KS_FileWriter* w = Take();
        ASSERT_TRUE(w->Create(c.path.c_str())) << c.name;
        w->WriteString("lost");
        EXPECT_FALSE(w->MakeBackup()) << c.name;
        // The buffer is freed even when the write fails.
        EXPECT_EQ(w->GetBuffer(), nullptr) << c.name;
        Give(w);
    }
    // Nothing is left in the folder; the missing folders in the first case are not created.
    EXPECT_TRUE(List(m_Folder).empty());
}

// A target that cannot be replaced keeps every old byte, and no temporary
// file is left behind.
TEST_F(FileWriterTest, FailedWriteLeavesTheOldFileByteForByte)
{
    // The old bytes include a zero, 0xFF and a CR LF pair, so any truncation or line-end
    // conversion would show.
    const Bytes old = {'o', 'l', 'd', 0, 0xFF, '\r', '\n', 'x'};
    {
        SCOPED_TRACE("read-only target");
        const std::string path = Path("readonly.dat");
        ASSERT_TRUE(WriteAll(path, old));
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
        KS_FileWriter* w = Take();
        ASSERT_TRUE(w->Create(path.c_str()));
        w->WriteString("replacement that must not land");
        EXPECT_FALSE(w->MakeBackup());
        Bytes onDisk;
        ASSERT_TRUE(ReadAll(path, onDisk));
        EXPECT_EQ(onDisk, old);
        // Clears the read-only bit before listing the folder, so the file can be removed at
        // cleanup.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        // The failed replace leaves no temporary file beside the target.
        EXPECT_EQ(List(m_Folder), std::vector<std::string>{"readonly.dat"});
        Give(w);
    }
    {
        SCOPED_TRACE("target held open without sharing");
        const std::string path = Path("locked.dat");
        ASSERT_TRUE(WriteAll(path, old));
        // Share mode 0 keeps every other opener out while this handle is held.
        HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        KS_FileWriter* w = Take();
        ASSERT_TRUE(w->Create(path.c_str()));
        w->WriteString("replacement that must not land");
        EXPECT_FALSE(w->MakeBackup());
        // The handle is closed before the file is read back.
        CloseHandle(held);
        Bytes onDisk;
        ASSERT_TRUE(ReadAll(path, onDisk));
        EXPECT_EQ(onDisk, old);
        Give(w);
    }
    // Only the two original targets may remain in the folder.
    for (const std::string& name : List(m_Folder))
        EXPECT_TRUE(name == "readonly.dat" || name == "locked.dat") << "left behind: " << name;
}

TEST_F(FileWriterTest, SetPosStaysInsideTheBuffer)
{
    struct Case {
        const char* name;
        const char* first;
        std::vector<int32_t> moves;
        const char* then;
        std::string expected;
    };
    // Moving back cuts the written length at the new position. Moving forward again within bytes
    // already written keeps them, so 2 then 6 still gives "abcdef". Only the bytes past the old
    // end become zeros: "abcd", back to 1 then out to 6, gives "abcd\0\0". Writing at 2 replaces
    // and cuts, giving "abXY".
    const Case cases[] = {
        {"back cuts the file", "abcdef", {3}, "", "abc"},
        {"back then forward keeps written bytes", "abcdef", {2, 6}, "", "abcdef"},
        {"past the end fills zeros", "abc", {6}, "d", std::string("abc\0\0\0d", 7)},
        {"back, past the end, zeros only beyond the written bytes", "abcd", {1, 6}, "",
         std::string("abcd\0\0", 6)},
        {"overwrite in the middle", "abcdef", {2}, "XY", "abXY"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = Path("pos" + std::to_string(n++) + ".bin");
        KS_FileWriter* w = Take();
        ASSERT_TRUE(w->Create(path.c_str()));
        w->WriteString(c.first);
        for (int32_t m : c.moves)
            EXPECT_TRUE(w->SetPos(m)) << c.name;
        w->WriteString(c.then);
        EXPECT_TRUE(w->MakeBackup()) << c.name;
        EXPECT_EQ(ReadText(path), c.expected) << c.name;
        Give(w);
    }
}

TEST_F(FileWriterTest, SetPosRefusesNegativeAndMissingBuffer)
{
    KS_FileWriter* w = Take();
    // With no buffer the move is refused and the position stays 0.
    EXPECT_FALSE(w->SetPos(10));
    EXPECT_EQ(w->GetPos(), 0);
    ASSERT_TRUE(w->Create(Path("p.bin").c_str()));
    w->WriteString("abc");
    // A negative position is refused and the position stays at 3.
    EXPECT_FALSE(w->SetPos(-1));
    EXPECT_EQ(w->GetPos(), 3);

    // Far past the buffer: it grows and the gap is zeros, not stale memory.
    EXPECT_TRUE(w->SetPos(5000));
    EXPECT_GE(w->GetCapacity(), 5000);
    EXPECT_TRUE(w->MakeBackup());
    Bytes onDisk;
    ASSERT_TRUE(ReadAll(Path("p.bin"), onDisk));
    ASSERT_EQ(onDisk.size(), 5000u);
    // Bytes 3 to 4,999 of the file must all be zero.
    EXPECT_EQ(Bytes(onDisk.begin() + 3, onDisk.end()), Bytes(4997, 0));
}

TEST_F(FileWriterTest, PooledWriterComesBackWithBothFlagsOff)
{
    KS_FileWriter* w = Take();
    ASSERT_TRUE(w->Create(Path("flags.txt").c_str()));
    w->SetTextMode(true);
    w->SetAutobackup(true);
    w->WriteString("x");
    Give(w);

    KS_FileWriter* again = Take();
    EXPECT_EQ(again, w) << "the pool hands out the writer it cached last";
    // Release turns both flags off and clears the buffer, the direct stream and the position.
    EXPECT_FALSE(again->GetTextMode());
    EXPECT_FALSE(again->GetAutobackup());
    EXPECT_EQ(again->GetBuffer(), nullptr);
    EXPECT_EQ(again->GetDirectFile(), nullptr);
    EXPECT_EQ(again->GetPos(), 0);
}

// Init clears the text mode of an idle writer and keeps its auto-backup, which the next close uses.
TEST_F(FileWriterTest, InitKeepsAutoBackupAndActsOnlyOnAnIdleWriter)
{
    const std::string kept = Path("kept.dat");
    ASSERT_TRUE(WriteText(kept, "previous"));
    KS_FileWriter* w = Take();
    w->SetTextMode(true);
    w->SetAutobackup(true);
    // On an idle writer Init clears text mode but keeps auto-backup, which the next close then
    // uses.
    w->Init();
    EXPECT_FALSE(w->GetTextMode());
    EXPECT_TRUE(w->GetAutobackup());
    ASSERT_TRUE(w->Create(kept.c_str()));
    w->WriteString("current");
    EXPECT_TRUE(w->MakeBackup());
    EXPECT_EQ(ReadText(kept), "current");
    // Two files remain: the new target and the backup of its previous contents.
    EXPECT_EQ(List(m_Folder).size(), 2u) << "the old file was backed up";

    ASSERT_TRUE(w->Create(Path("busy.txt").c_str()));
    w->SetTextMode(true);
    w->WriteString("kept");
    // On a writer with an open buffer Init changes nothing: text mode and position stay as they
    // were.
    w->Init();
    EXPECT_TRUE(w->GetTextMode());
    EXPECT_EQ(w->GetPos(), 4);
    EXPECT_TRUE(w->MakeBackup());
    EXPECT_EQ(ReadText(Path("busy.txt")), "kept");
}

// A closed writer keeps its old position; a new buffer must not be written at it.
TEST_F(FileWriterTest, CreateAfterCloseStartsAnEmptyBuffer)
{
    KS_FileWriter* w = Take();
    ASSERT_TRUE(w->Create(Path("first.bin").c_str()));
    const Bytes big = Pattern(3000, 1);
    w->Write(big.data(), int32_t(big.size()));
    EXPECT_TRUE(w->MakeBackup());
    ASSERT_TRUE(w->Create(Path("second.bin").c_str()));
    // Create resets the position; otherwise "small" would land at offset 3,000 after a gap.
    EXPECT_EQ(w->GetPos(), 0);
    w->WriteString("small");
    EXPECT_TRUE(w->MakeBackup());
    EXPECT_EQ(ReadText(Path("second.bin")), "small");
}

TEST_F(FileWriterTest, ValueWritersAppendLittleEndianBytes)
{
    const std::string path = Path("values.bin");
    KS_FileWriter* w = Take();
    // Nothing to append to yet: dropped.
    w->Write_Int(1);
    w->WriteString("dropped");
    EXPECT_EQ(w->GetPos(), 0);

    ASSERT_TRUE(w->Create(path.c_str()));
    w->Write_Int(0x01020304);
    w->Write_Int(-2);
    w->Write_float(1.0f);
    w->WriteBinaryString("ab");
    w->Write_Char(nullptr);
    w->Write_Char("cd");
    w->Write(nullptr, 4);
    w->Write("zz", -1);
    EXPECT_TRUE(w->MakeBackup());
    Bytes onDisk;
    ASSERT_TRUE(ReadAll(path, onDisk));
    // 0x01020304 is stored as 04 03 02 01, -2 as FE FF FF FF, and 1.0f as the IEEE single 00 00 80
    // 3F, all little-endian. The bytes end at 'd', so the null and negative-length writes add
    // nothing.
    const Bytes expected = {4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0x80, 0x3F, 'a', 'b', 0, 'c', 'd'};
    EXPECT_EQ(onDisk, expected);
}

TEST_F(FileWriterTest, DirectModeWritesStraightThrough)
{
    const std::string path = Path("direct.bin");
    KS_FileWriter* w = Take();
    // With nothing open, writes and close fail, and so does opening with a null path.
    EXPECT_FALSE(w->DirectFileWrite("x", 1));
    EXPECT_FALSE(w->DirectFileClose());
    EXPECT_FALSE(w->DirectFileOpen(nullptr));
    ASSERT_TRUE(w->DirectFileOpen(path.c_str()));
    // The stored path has '\\' in place of every '/'.
    EXPECT_EQ(w->GetPath().find('/'), std::string::npos);
    // A second open is refused while a stream is open, and its file is never created.
    EXPECT_FALSE(w->DirectFileOpen(Path("other.bin").c_str())) << "open twice";
    EXPECT_FALSE(Exists(Path("other.bin")));

    EXPECT_TRUE(w->DirectFileWrite("head", 4));
    // A zero length and a null pointer are both refused without ending the stream.
    EXPECT_FALSE(w->DirectFileWrite("x", 0));
    EXPECT_FALSE(w->DirectFileWrite(nullptr, 3));
    EXPECT_TRUE(w->DirectFileWrite("tail", 4));
    EXPECT_TRUE(w->DirectFileClose());
    // A second close fails because the stream is already gone.
    EXPECT_FALSE(w->DirectFileClose());
    EXPECT_EQ(ReadText(path), "headtail");

    // Opening in a missing folder fails and leaves no stream behind.
    EXPECT_FALSE(w->DirectFileOpen(Path("missing/x.bin").c_str()));
    EXPECT_EQ(w->GetDirectFile(), nullptr);
}

// The next New would drop the stream with its unflushed bytes.
TEST_F(FileWriterTest, GivingBackClosesAnOpenDirectStream)
{
    const std::string path = Path("direct_released.bin");
    KS_FileWriter* w = Take();
    ASSERT_TRUE(w->DirectFileOpen(path.c_str()));
    // 22 is the length of the text, which may still sit unflushed in the stream's buffer.
    EXPECT_TRUE(w->DirectFileWrite("buffered in the stream", 22));
    Give(w);
    // Returning the writer flushed the stream's bytes to the file.
    EXPECT_EQ(ReadText(path), "buffered in the stream");
    // The delete succeeds only when no open handle on the file blocks it.
    EXPECT_TRUE(DeleteFileA(path.c_str())) << "the stream's handle is closed";
}

} // namespace
