// Logger::ArchiveLog: "log_data.txt" beside the program into the "Log" folder.
#include "base/Logger.h"

#include "WriterTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include <zlib.h>

using ks::base::Logger;
using namespace writer_test;

namespace {

class LogArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Dir = ExeFolder();
        m_Log = m_Dir + "/Log";
        m_Source = m_Dir + "/log_data.txt";
        RemoveTree(m_Log);
        DeleteSource();
    }
    void TearDown() override
    {
        RemoveTree(m_Log);
        DeleteSource();
    }
    void DeleteSource() { std::remove(m_Source.c_str()); }

    // The one archive in the folder, checked for its name.
    Bytes OnlyArchive()
    {
        const std::vector<std::string> names = List(m_Log);
        EXPECT_EQ(names.size(), 1u);
        if (names.empty())
            return {};
        EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(log-\d{8}-\d{6}\.txt)"))) << names[0];
        Bytes data;
        EXPECT_TRUE(ReadAll(m_Log + "/" + names[0], data));
        return data;
    }

    // The one archive is a container, smaller than `text`, that inflates to it.
    void ExpectSmallerContainerOf(const std::string& text)
    {
        const Bytes archive = OnlyArchive();
        Bytes inflated;
        ASSERT_TRUE(InflateContainer(archive, inflated));
        EXPECT_EQ(std::string(inflated.begin(), inflated.end()), text);
        EXPECT_LT(archive.size(), text.size());
    }

    std::string m_Dir, m_Log, m_Source;
};

TEST_F(LogArchiveTest, LongLogIsArchivedAsMkz)
{
    std::string text;
    for (int i = 0; text.size() < 20000; ++i)
        text += "[2026-12-12 19:00:00] [lua_tinker::print_error] attempt to call a nil value " +
                std::to_string(i) + "\n";
    ASSERT_TRUE(WriteText(m_Source, text));
    Logger::ArchiveLog();
    ExpectSmallerContainerOf(text);
}

// A live log that is itself a container is inflated first, so the archive holds the text once
// wrapped, not a container inside a container. Stored (level 0) blocks make the source larger
// than the text, so only an archive of the inflated text can come out smaller than it.
TEST_F(LogArchiveTest, ContainerLogIsInflatedBeforeArchiving)
{
    std::string text;
    while (text.size() < 8000)
        text += "[2026-12-12 19:00:00] [lua_tinker::print_error] stack traceback\n";
    uLongf streamSize = compressBound(uLong(text.size()));
    Bytes source(8 + streamSize);
    ASSERT_EQ(compress2(source.data() + 8, &streamSize,
                        reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()), 0),
              Z_OK);
    source.resize(8 + streamSize);
    const uint32_t size = uint32_t(text.size());
    const uint8_t header[8] = {'M', 'K', 'Z', 0, uint8_t(size), uint8_t(size >> 8),
                               uint8_t(size >> 16), uint8_t(size >> 24)};
    std::copy(header, header + 8, source.begin());
    ASSERT_GT(source.size(), text.size());
    ASSERT_TRUE(WriteAll(m_Source, source));

    Logger::ArchiveLog();
    ExpectSmallerContainerOf(text);
}

TEST_F(LogArchiveTest, ShortLogIsArchivedPlain)
{
    ASSERT_TRUE(WriteText(m_Source, "x\n"));
    Logger::ArchiveLog();
    EXPECT_EQ(OnlyArchive(), ToBytes("x\n"));
}

TEST_F(LogArchiveTest, ExistingFolderGainsOneFile)
{
    ASSERT_TRUE(MakeFolder(m_Log));
    ASSERT_TRUE(WriteText(m_Log + "/earlier.txt", "kept"));
    ASSERT_TRUE(WriteText(m_Source, "second error"));
    Logger::ArchiveLog();
    std::vector<std::string> names = List(m_Log);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(ReadText(m_Log + "/earlier.txt"), "kept");
}

// "Log" taken by a plain file: the archive cannot be written and the file stays as it was.
TEST_F(LogArchiveTest, FolderThatCannotBeMadeLosesOnlyTheArchive)
{
    ASSERT_TRUE(WriteText(m_Log, "not a folder"));
    ASSERT_TRUE(WriteText(m_Source, "error text"));
    Logger::ArchiveLog();
    EXPECT_EQ(ReadText(m_Log), "not a folder");
    std::remove(m_Log.c_str());
}

TEST_F(LogArchiveTest, NoLogFileArchivesNothing)
{
    Logger::ArchiveLog();
    EXPECT_TRUE(List(m_Log).empty());
}

} // namespace
