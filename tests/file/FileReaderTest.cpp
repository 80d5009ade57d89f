/*
 * Tests KS_FileReader, which loads a file into a buffer and then serves lines, byte reads and
 * seeks from it. Readers are handed out and taken back by the pool KS_FileReaderManager, and
 * PooledReader ties one pooled reader to a scope. The tests cover line splitting, bounds on reads
 * and seeks, and reloading a reader with another file. They also cover MKZ data being expanded on
 * load, and the pool's reuse of readers and buffers, including from several threads at once.
 */
#include "file/KS_FileBuffer.h"
#include "file/KS_FileBufferManager.h"
#include "file/KS_FileReader.h"
#include "file/KS_FileReaderManager.h"
#include "file/MkzContainer.h"

#include "TempFolder.h"
#include "base/K_MemoryManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using ks::base::K_MemoryManager;
using ks::file::KS_FileReader;
using ks::file::KS_FileReaderManager;
using ks::test::TempFolder;

namespace {

// A pooled reader, given back on scope exit.
class PooledReader {
public:
    // New hands out a reader that comes with a buffer. The destructor gives it back, so a test
    // that stops early on a failed assertion still releases it.
    PooledReader() : m_Reader(KS_FileReaderManager::GetInstance()->New()) {}
    ~PooledReader() { KS_FileReaderManager::GetInstance()->Release(m_Reader); }
    KS_FileReader* operator->() { return m_Reader; }
    KS_FileReader* get() { return m_Reader; }

private:
    KS_FileReader* m_Reader;
};

// Collects lines until ReadText returns false; the line from that failing call is not added.
std::vector<std::string> AllLines(KS_FileReader* reader)
{
    std::vector<std::string> lines;
    std::string line;
    while (reader->ReadText(line))
        lines.push_back(line);
    return lines;
}

TEST(FileReaderLines, LineEnds)
{
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string content;
        Lines lines;
    };
    // A line ends at LF, CR LF or NUL, and a lone CR is dropped from the line instead of ending
    // it. A final LF adds no empty line, but a file holding only a CR yields one empty line.
    const Case cases[] = {
        {"CR LF, LF, none", "a\r\nb\nc", {"a", "b", "c"}},
        {"NUL ends a line", std::string("one\0two\n", 8), {"one", "two"}},
        {"lone CR dropped", "x\ry\rz\n", {"xyz"}},
        {"empty lines", "\n\r\n\nq", {"", "", "", "q"}},
        {"trailing LF adds no line", "last\n", {"last"}},
        {"only CR", "\r", {""}},
    };
    TempFolder temp;
    for (const Case& c : cases) {
        const std::string path = temp.Write("lines.txt", c.content);
        PooledReader reader;
        ASSERT_TRUE(reader->Create(path.c_str())) << c.name;
        EXPECT_EQ(AllLines(reader.get()), c.lines) << c.name;
        // Past the last line, ReadText returns false and clears the string it was given, so stale
        // text cannot pass for a line.
        std::string line = "junk";
        EXPECT_FALSE(reader->ReadText(line)) << c.name;
        EXPECT_EQ(line, "") << c.name;
        EXPECT_TRUE(reader->IsEnd()) << c.name;
    }
}

TEST(FileReaderBytes, ReadAndSeek)
{
    TempFolder temp;
    const std::string path = temp.Write("bytes", "0123456789");
    PooledReader reader;
    ASSERT_TRUE(reader->Create(path.c_str()));
    EXPECT_EQ(reader->GetSize(), 10u);
    EXPECT_STREQ(reader->GetFilename(), path.c_str());

    char out[16] = {};
    ASSERT_TRUE(reader->Seek(4));
    EXPECT_EQ(reader->GetLeftSize(), 6u);
    // Read checks the count against the bytes left before copying anything. Here 7 > 6, so it
    // fails with the position and the output untouched.
    EXPECT_FALSE(reader->Read(out, 7)) << "one byte more than is left";
    EXPECT_EQ(reader->GetPos(), 4u);
    EXPECT_EQ(out[0], 0) << "nothing copied";
    // Added to position 4, 0xFFFFFFFF would wrap past 32 bits to 3; the read is still refused.
    EXPECT_FALSE(reader->Read(out, 0xFFFFFFFFu)) << "a count that wraps 32 bits";
    EXPECT_EQ(reader->GetPos(), 4u);
    ASSERT_TRUE(reader->Read(out, 6));
    EXPECT_EQ(std::string(out, 6), "456789");
    EXPECT_TRUE(reader->IsEnd());
    EXPECT_TRUE(reader->IsEOF());
    EXPECT_EQ(reader->GetLeftSize(), 0u);

    EXPECT_TRUE(reader->Seek(10)) << "the end itself is a valid position";
    EXPECT_FALSE(reader->Seek(11));
    EXPECT_EQ(reader->GetPos(), 10u);
    // -1 as uint32_t is 0xFFFFFFFF, far past the end, so the seek fails and the position stays at
    // 10.
    EXPECT_FALSE(reader->Seek(static_cast<uint32_t>(-1)));
    EXPECT_EQ(reader->GetPos(), 10u);
    reader->Init();
    EXPECT_EQ(reader->GetPos(), 0u);
}

TEST(FileReaderBytes, WithoutBuffer)
{
    // A reader without a buffer reports an empty file that has already ended, and refuses every
    // seek and read.
    KS_FileReader reader;  // not from the pool: no buffer at all
    char out[4];
    std::string line;
    EXPECT_EQ(reader.GetSize(), 0u);
    EXPECT_EQ(reader.GetLeftSize(), 0u);
    EXPECT_EQ(reader.GetBuffer(), nullptr);
    EXPECT_TRUE(reader.IsEnd());
    EXPECT_FALSE(reader.Seek(0));
    EXPECT_FALSE(reader.Read(out, 1));
    EXPECT_FALSE(reader.ReadText(line));
}

TEST(FileReaderLoad, PositionKeptAcrossReloadAndTolerated)
{
    TempFolder temp;
    const std::string longer = temp.Write("long", "abcdefghij");
    const std::string shorter = temp.Write("short", "xyz");
    PooledReader reader;
    ASSERT_TRUE(reader->Create(longer.c_str()));
    const uint8_t* old = reader->GetBuffer();
    ASSERT_TRUE(reader->Seek(8));
    // Reloading with a 3-byte file keeps position 8, which is past the new end. The reader then
    // counts as ended, with 0 bytes left and reads refused, until Init rewinds it.
    ASSERT_TRUE(reader->Create(shorter.c_str()));
    EXPECT_EQ(K_MemoryManager::GetInstance()->BlockClass(old), 0u) << "reload freed the old data";
    EXPECT_EQ(reader->GetPos(), 8u) << "Create keeps the position";
    EXPECT_TRUE(reader->IsEnd());
    EXPECT_EQ(reader->GetLeftSize(), 0u);
    char c;
    EXPECT_FALSE(reader->Read(&c, 1));
    reader->Init();
    std::string line;
    ASSERT_TRUE(reader->ReadText(line));
    EXPECT_EQ(line, "xyz");

    // A failed Create leaves the earlier three-byte file loaded.
    EXPECT_FALSE(reader->Create(temp.File("missing").c_str()));
    EXPECT_EQ(reader->GetSize(), 3u) << "a failed load keeps the earlier file";
}

TEST(FileReaderLoad, CompressedFileReadsAsItsText)
{
    const std::string json =
        "{\r\n\t\"!DATA_INT\" : {\r\n\t\t\"a\" : 1,\r\n\t\t\"b\" : 2\r\n\t}\r\n}\r\n"
        "{\r\n\t\"!DATA_INT\" : {\r\n\t\t\"a\" : 1,\r\n\t\t\"b\" : 2\r\n\t}\r\n}\r\n";
    uint8_t* block = nullptr;
    uint32_t used = 0, capacity = 0;
    // The JSON is compressed into a block from the memory manager. The block is written to disk as
    // it is and then freed.
    ASSERT_TRUE(ks::file::CompressMKZ(reinterpret_cast<const uint8_t*>(json.data()),
                                      static_cast<uint32_t>(json.size()), block, used, capacity));
    TempFolder temp;
    const std::string path =
        temp.Write("user.dat", std::string(reinterpret_cast<char*>(block), used));
    K_MemoryManager::GetInstance()->Free(block);

    PooledReader reader;
    // Create expands the MKZ data, so the buffer holds the original text byte for byte.
    ASSERT_TRUE(reader->Create(path.c_str()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reader->GetBuffer()), reader->GetSize()), json);

    // A container cut short is a failed load, and its bytes stay as they were read.
    const std::string cut = temp.Write("cut.dat", std::string("MKZ\0\x10\0\0\0\x78", 9));
    PooledReader broken;
    EXPECT_FALSE(broken->Create(cut.c_str()));
    EXPECT_EQ(broken->GetSize(), 9u);
}

TEST(FileReaderPool, NewAndReuse)
{
    KS_FileReaderManager* pool = KS_FileReaderManager::GetInstance();
    // Emptying the free list first makes New build a fresh reader instead of handing out a used
    // one.
    pool->FlushFreeList();
    KS_FileReader* fresh = pool->New();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->m_fileBuf, nullptr) << "a new reader comes with a buffer";
    EXPECT_EQ(fresh->m_RefCount, 1);
    // A new reader's ID is its own address.
    EXPECT_EQ(fresh->m_ID, reinterpret_cast<int64_t>(fresh));

    TempFolder temp;
    const std::string path = temp.Write("f", "data");
    ASSERT_TRUE(fresh->Create(path.c_str()));
    fresh->Seek(2);
    // Release returns the reader's buffer to the buffer pool and clears its file name, even though
    // the reader had a file loaded and sat at position 2.
    pool->Release(fresh);
    EXPECT_EQ(fresh->m_fileBuf, nullptr) << "the buffer went back with the reader";
    EXPECT_STREQ(fresh->GetFilename(), "");

    KS_FileReader* reused = pool->New();
    // The released reader is handed out again, rewound and still without a buffer, and Create
    // still succeeds on it.
    EXPECT_EQ(reused, fresh);
    EXPECT_EQ(reused->GetPos(), 0u);
    EXPECT_EQ(reused->m_fileBuf, nullptr);
    ASSERT_TRUE(reused->Create(path.c_str()));
    EXPECT_EQ(reused->GetSize(), 4u);
    pool->Release(reused);
}

}  // namespace

namespace {

// Reused readers take buffers outside the reader lock while others give theirs back:
// without the buffer pool's own lock this corrupts the pool now and then.
TEST(FileReaderPool, ReadersAndTheirBuffersFromSeveralThreads)
{
    TempFolder temp;
    const std::string path = temp.Write("shared.txt", "alpha\nbeta\n");
    KS_FileReaderManager* pool = KS_FileReaderManager::GetInstance();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // Eight threads each take, load, read and release a reader 1000 times. Any failed or wrong
    // step is counted in an atomic shared by all threads.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                KS_FileReader* reader = pool->New();
                std::string first, second;
                if (!reader || !reader->Create(path.c_str()) || !reader->ReadText(first) ||
                    !reader->ReadText(second) || first != "alpha" || second != "beta")
                    ++wrong;
                pool->Release(reader);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    // Once every thread has joined, no reader may remain live in the reader pool.
    EXPECT_TRUE(pool->m_Live.empty());
    EXPECT_TRUE(ks::file::KS_FileBufferManager::GetInstance()->m_Live.empty())
        << "every buffer went back with its reader";
}

}  // namespace
