// KS_BufferedFileWriter: staging, the move into the write buffer, the one-time close.
#include "file/KS_BufferedFileWriter.h"

#include "base/K_MemoryManager.h"

#include "TempFolder.h"
#include "WriterTestFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

using ks::base::K_MemoryManager;
using ks::file::KS_BufferedFileWriter;
using ks::file::KS_FileWriter;
using ks::test::NoiseBytes;
using namespace writer_test;

namespace {

// Blocks come from the memory manager and are passed to the writer along with their size.
uint8_t* Block(uint32_t size)
{
    return K_MemoryManager::GetInstance()->Alloc(size);
}

class BufferedFileWriterTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_Folder + "/" + name; }

    ks::test::TempFolder m_Temp;
    // Members start up in the order they are declared, so m_Temp exists before its path is read
    // here.
    std::string m_Folder = m_Temp.Path();
};

TEST_F(BufferedFileWriterTest, StagingGrowsToTwiceItsSizeOrTheNeed)
{
    struct Case {
        const char* name;
        int32_t capacity;
        std::vector<int32_t> appends;
        int32_t grown;
    };
    // 10 + 10 = 20 needs more than 16, so capacity doubles to 32. 100 is more than twice 16, so it
    // takes 100. 20480 fits as it is. With no block, 5 gives 5.
    const Case cases[] = {
        {"doubles", 16, {10, 10}, 32},
        {"takes the need when larger", 16, {100}, 100},
        {"fits without growing", 20480, {20480}, 20480},
        {"no block given", 0, {5}, 5},
    };
    for (const Case& c : cases) {
        KS_BufferedFileWriter w(c.capacity ? Block(uint32_t(c.capacity)) : nullptr, c.capacity);
        int32_t total = 0;
        for (int32_t n : c.appends) {
            const Bytes part(size_t(n), uint8_t('a' + total % 26));
            w.Write(part.data(), n);
            total += n;
        }
        EXPECT_EQ(w.GetStageCapacity(), c.grown) << c.name;
        EXPECT_EQ(w.GetStagedCount(), total) << c.name;
    }
}

TEST_F(BufferedFileWriterTest, StagedBytesMoveOnAbove199999AndReachTheFileInOrder)
{
    const std::string path = Path("big.bin");
    KS_BufferedFileWriter w(Block(20480), 20480);
    ASSERT_TRUE(w.Create(path.c_str()));
    const Bytes first = NoiseBytes(150000, 1);
    const Bytes second = NoiseBytes(49999, 2);
    const Bytes third = NoiseBytes(1, 3);
    const Bytes fourth = NoiseBytes(777, 4);

    // 150000 + 49999 = 199999 bytes stay staged and nothing reaches the file. The next byte makes
    // 200000, above 199999, so all of them move on and the file position becomes 200000.
    w.Write(first.data(), int32_t(first.size()));
    w.Write(second.data(), int32_t(second.size()));
    EXPECT_EQ(w.GetStagedCount(), 199999) << "exactly 199,999 stays staged";
    // The qualified call reads the base writer's position, because the writer's own GetPos answers
    // 0 as a later test expects.
    EXPECT_EQ(w.KS_FileWriter::GetPos(), 0);
    w.Write(third.data(), 1);
    EXPECT_EQ(w.GetStagedCount(), 0);
    EXPECT_EQ(w.KS_FileWriter::GetPos(), 200000);
    w.Write(fourth.data(), int32_t(fourth.size()));
    EXPECT_EQ(w.GetStagedCount(), 777);

    // MakeBackup writes the 777 bytes still staged and closes the writer; the file must then hold
    // the four parts in order.
    EXPECT_TRUE(w.MakeBackup());
    EXPECT_TRUE(w.IsClosed());
    Bytes expected = first;
    for (const Bytes* part : {&second, &third, &fourth})
        expected.insert(expected.end(), part->begin(), part->end());
    Bytes onDisk;
    ASSERT_TRUE(ReadAll(path, onDisk));
    EXPECT_EQ(onDisk, expected);
}

TEST_F(BufferedFileWriterTest, CloseRunsOnce)
{
    const std::string path = Path("once.txt");
    KS_BufferedFileWriter w(Block(64), 64);
    ASSERT_TRUE(w.Create(path.c_str()));
    w.WriteString("staged text");
    EXPECT_TRUE(w.MakeBackup());
    EXPECT_EQ(ReadText(path), "staged text");
    ASSERT_TRUE(DeleteFileA(path.c_str()));
    // A second MakeBackup returns false and does not write the file again.
    EXPECT_FALSE(w.MakeBackup());
    EXPECT_FALSE(Exists(path));
}

TEST_F(BufferedFileWriterTest, PositionIsNotAvailable)
{
    KS_BufferedFileWriter w(Block(64), 64);
    ASSERT_TRUE(w.Create(Path("pos.txt").c_str()));
    w.WriteString("abc");
    EXPECT_FALSE(w.SetPos(1));
    EXPECT_EQ(w.GetPos(), 0);
    w.WriteBinaryString("de");
    // "abc" is 3 bytes, and the binary string adds 3 more, "de" and a 0, as the file's last byte
    // shows.
    EXPECT_EQ(w.GetStagedCount(), 6);
    EXPECT_TRUE(w.MakeBackup());
    EXPECT_EQ(ReadText(Path("pos.txt")), std::string("abcde\0", 6));
}

TEST_F(BufferedFileWriterTest, DestructionWritesStagedBytesAndClosesTheDirectStream)
{
    const std::string staged = Path("staged.txt");
    const std::string direct = Path("download.bin_tmp");
    {
        KS_BufferedFileWriter w(Block(20480), 20480);
        ASSERT_TRUE(w.Create(staged.c_str()));
        w.WriteString("pending");
    }
    // Leaving scope without MakeBackup still writes the staged bytes.
    EXPECT_EQ(ReadText(staged), "pending");
    {
        // What the HTTP requester does: its own stream on the writer's field.
        KS_BufferedFileWriter w(Block(20480), 20480);
        ASSERT_TRUE(w.DirectFileOpen(direct.c_str()));
        EXPECT_TRUE(w.DirectFileWrite("body bytes", 10));
    }
    EXPECT_EQ(ReadText(direct), "body bytes");
    // DeleteFileA succeeding shows that the destructor closed the direct stream's handle.
    EXPECT_TRUE(DeleteFileA(direct.c_str())) << "the stream's handle is closed";
}

} // namespace
