/*
 * Tests KS_FileMap, a container stored in one .sft file, and KS_FileMapManager, which maps a
 * path's first folder to such a container. The file starts with a directory region: a 32-bit entry
 * count, then 256-byte entries sorted by name. Each entry holds the name (at most 239 characters,
 * zero-padded to 240 bytes), the stored size at 240, a word the tests expect to be zero at 244,
 * the block offset at 248 and the reserved block length at 252. Granule-aligned data blocks follow
 * the region. Tests write, close, then inspect or damage the raw bytes and reopen.
 */
#include "PackTestUtil.h"
#include "PackWriter.h"
#include "TempFolder.h"
#include "base/K_MemoryManager.h"
#include "base/Logger.h"
#include "file/KS_FileMap.h"
#include "file/KS_FileMapManager.h"
#include "file/KS_FileSystem.h"
#include "file/KS_FileWriter.h"
#include "file/KS_FileWriterManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using ks::base::Logger;
using ks::file::KS_FileMap;
using ks::file::KS_FileMapManager;
using ks::file::KS_FileSystem;
using ks::file::KS_FileWriter;
using ks::file::KS_FileWriterManager;
using ks::test::NoiseBytes;
using ks::test::TempFolder;

namespace {

// Copies four bytes starting at at, in native byte order. A read past the end records a test
// failure and returns 0xFFFFFFFF instead of reading beyond the vector.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    if (at + 4 > b.size()) {
        ADD_FAILURE() << "read at " << at << " of " << b.size() << " bytes";
        return 0xFFFFFFFF;
    }
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

// Containers are opened unshared: only a closed one can be looked at from outside.
uint64_t SizeOf(const std::string& file) { return KS_FileSystem::GetFileSize(file.c_str()); }

// Returns the entry's bytes, or an empty vector when Read fails. A missing or refused entry
// therefore looks the same as an empty one.
std::vector<uint8_t> ReadEntry(KS_FileMap& map, const std::string& name)
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!map.Read(name, data, size))
        return {};
    std::vector<uint8_t> out(data, data + size);
    ks::base::K_MemoryManager::GetInstance()->Free(data);
    return out;
}

// A map outside any pool, closed when the test ends.
struct Map {
    KS_FileMap map;
    // Resetting on destruction lets a later scope reopen the same base, or read and rewrite the
    // .sft bytes from outside.
    ~Map() { map.Reset(); }
};

// Runs with the temp folder as current directory and file maps on; leaves
// neither behind, nor an open container.
struct MapsOn {
    TempFolder temp;
    std::filesystem::path before = std::filesystem::current_path();
    // The working directory changes before maps are enabled, so relative container names such as
    // fs resolve to files inside the temp folder.
    MapsOn()
    {
        std::filesystem::current_path(temp.Path());
        KS_FileMapManager::GetInstance()->SetEnabled(true);
    }
    // Maps are disabled and their containers deleted before the directory is restored. temp is
    // destroyed after this body runs, so it is no longer current by then.
    ~MapsOn()
    {
        KS_FileMapManager::GetInstance()->SetEnabled(false);
        KS_FileMapManager::GetInstance()->DeleteAll();
        std::filesystem::current_path(before);
    }
};

TEST(FileMap, BlocksAndRegionFollowTheGranularity)
{
    struct Case {
        uint32_t size, granularity, block;
    } blocks[] = {
        {0, 65536, 65536},      {1, 65536, 65536},      {65535, 65536, 65536},
        {65536, 65536, 131072}, {65537, 65536, 131072}, {4096, 4096, 8192},
    };
    // Each block is floor(size / granularity) + 1 granules, so an exact multiple still gets a
    // spare granule. For example, 65536 at 65536 gives 2 × 65536 = 131072, and a size of 0 still
    // gives one granule.
    for (const Case& c : blocks)
        EXPECT_EQ(KS_FileMap::BlockLength(c.size, c.granularity), c.block) << c.size << " / " << c.granularity;
    // Each expected region is a whole number of granules: 10027008 = 153 × 65536, 10002432 = 2442
    // × 4096, and 10001000 = 10001 × 1000.
    EXPECT_EQ(KS_FileMap::RegionSize(65536), 10027008u);
    EXPECT_EQ(KS_FileMap::RegionSize(4096), 10002432u);
    EXPECT_EQ(KS_FileMap::RegionSize(1000), 10001000u);  // a whole extra granule
}

TEST(FileMap, WritesReopensAndReads)
{
    TempFolder temp;
    const std::string base = temp.File("box");
    const std::vector<uint8_t> big = NoiseBytes(65536, 3);
    // A throwaway Map supplies the alignment before any container is opened. The region and block
    // sizes checked below depend on it.
    const uint32_t g = Map().map.GetAlignment();
    const uint32_t region = KS_FileMap::RegionSize(g);
    {
        Map m;
        ASSERT_EQ(m.map.Open(base), KS_FileMap::OPEN_OK);
    }
    // An empty container is extended to the region and holds no entry.
    EXPECT_EQ(SizeOf(base + ".sft"), region);
    EXPECT_EQ(U32(kstest::ReadAll(base + ".sft"), 0), 0u);
    {
        Map m;
        ASSERT_EQ(m.map.Open(base), KS_FileMap::OPEN_OK);
        // The third name uses backslashes; the directory check below shows it stored with forward
        // slashes.
        EXPECT_TRUE(m.map.Write(kstest::Bytes("hello").data(), 5, "box/x.txt"));
        EXPECT_TRUE(m.map.Write(big.data(), 65536, "box/big.bin"));
        EXPECT_TRUE(m.map.Write(kstest::Bytes("deep").data(), 4, "box\\sub\\y.txt"));
    }
    // The file grows by exactly one BlockLength-sized block for each new entry, on top of the
    // region.
    EXPECT_EQ(SizeOf(base + ".sft"), region + KS_FileMap::BlockLength(5, g) + KS_FileMap::BlockLength(65536, g) +
                                         KS_FileMap::BlockLength(4, g));

    // The directory as stored: count, then 256-byte entries in name order.
    const std::vector<uint8_t> file = kstest::ReadAll(base + ".sft");
    ASSERT_EQ(U32(file, 0), 3u);
    const char* names[] = {"box/big.bin", "box/sub/y.txt", "box/x.txt"};
    for (size_t i = 0; i < 3; ++i) {
        // Entry i starts after the 4-byte count. box/big.bin comes first because after box/ the
        // letter b sorts before s and x.
        const size_t e = 4 + 256 * i;
        EXPECT_STREQ(reinterpret_cast<const char*>(&file[e]), names[i]);
        // Every byte after the name, up to offset 240, must be zero, so no stale characters follow
        // the terminator.
        for (size_t k = std::strlen(names[i]); k < 240; ++k)
            ASSERT_EQ(file[e + k], 0) << names[i];
        EXPECT_EQ(U32(file, e + 244), 0u);
        EXPECT_EQ(U32(file, e + 248) % g, 0u) << names[i];
    }
    EXPECT_EQ(U32(file, 4 + 240), 65536u);
    EXPECT_EQ(U32(file, 4 + 252), 2 * 65536u);  // exactly one granule more than 65,536 bytes
    // Entry 0's offset points at the raw bytes of big.bin inside the file.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + U32(file, 4 + 248), file.begin() + U32(file, 4 + 248) + 65536), big);

    Map again;
    ASSERT_EQ(again.map.Open(base), KS_FileMap::OPEN_OK);
    EXPECT_EQ(ReadEntry(again.map, "box/x.txt"), kstest::Bytes("hello"));
    // Lookups accept backslashes as well and still find the name stored with forward slashes.
    EXPECT_EQ(ReadEntry(again.map, "box\\big.bin"), big);
    EXPECT_EQ(ReadEntry(again.map, "box/sub/y.txt"), kstest::Bytes("deep"));
    EXPECT_TRUE(ReadEntry(again.map, "box/none").empty());
}

TEST(FileMap, RewritesInPlaceOrInANewBlock)
{
    TempFolder temp;
    const std::string base = temp.File("re");
    Map m;
    ASSERT_EQ(m.map.Open(base), KS_FileMap::OPEN_OK);
    const uint32_t g = m.map.GetAlignment();
    ASSERT_TRUE(m.map.Write(NoiseBytes(100, 1).data(), 100, "re/f"));
    const uint32_t first = m.map.GetDirectory().at("re/f").m_Offset;
    const uint64_t size = m.map.GetMappingSize();  // the mapping is the file's length

    // A 200-byte rewrite still fits the first block, so the entry keeps its offset and the file
    // keeps its length.
    ASSERT_TRUE(m.map.Write(NoiseBytes(200, 2).data(), 200, "re/f"));
    EXPECT_EQ(m.map.GetDirectory().at("re/f").m_Offset, first);
    EXPECT_EQ(m.map.GetMappingSize(), size);
    EXPECT_EQ(ReadEntry(m.map, "re/f"), NoiseBytes(200, 2));

    // g + 10 bytes need BlockLength(g + 10, g) = 2g, more than the old block holds. The entry
    // therefore moves to a new block appended at the old end of the file.
    const std::vector<uint8_t> larger = NoiseBytes(g + 10, 4);
    ASSERT_TRUE(m.map.Write(larger.data(), static_cast<uint32_t>(larger.size()), "re/f"));
    EXPECT_EQ(m.map.GetDirectory().at("re/f").m_Offset, size);  // the old block is dead space
    EXPECT_EQ(m.map.GetMappingSize(), size + 2 * g);
    EXPECT_EQ(ReadEntry(m.map, "re/f"), larger);
}

TEST(FileMap, RenamesRemovesAndRefusesWhatItCannotStore)
{
    TempFolder temp;
    const std::string base = temp.File("rn");
    {
        Map m;
        ASSERT_EQ(m.map.Open(base), KS_FileMap::OPEN_OK);
        ASSERT_TRUE(m.map.Write(kstest::Bytes("one").data(), 3, "rn/a"));
        ASSERT_TRUE(m.map.Write(kstest::Bytes("two").data(), 3, "rn/b"));
        // Rename accepts backslash paths and moves the entry's data to rn/c.
        EXPECT_TRUE(m.map.Rename("rn\\a", "rn\\c"));
        EXPECT_TRUE(m.map.Rename("rn/c", "rn/c"));  // to itself: kept
        EXPECT_FALSE(m.map.Rename("rn/none", "rn/d"));
        EXPECT_TRUE(m.map.Remove("rn/b"));
        EXPECT_FALSE(m.map.Remove("rn/b"));

        // A name must leave room for its terminator in the 240-byte field: 239 characters fit,
        // while 240 are refused by both Write and Rename.
        const std::string longest(239, 'n'), tooLong(240, 'n');
        EXPECT_TRUE(m.map.Write(kstest::Bytes("x").data(), 1, longest));
        EXPECT_FALSE(m.map.Write(kstest::Bytes("x").data(), 1, tooLong));
        EXPECT_FALSE(m.map.Rename("rn/c", tooLong));
        EXPECT_EQ(ReadEntry(m.map, longest), kstest::Bytes("x"));
    }
    Map again;
    ASSERT_EQ(again.map.Open(base), KS_FileMap::OPEN_OK);
    // After reopening, the directory holds only rn/c and the 239-character name. The removals and
    // renames were stored in the file, not just kept in memory.
    EXPECT_TRUE(ReadEntry(again.map, "rn/a").empty());
    EXPECT_TRUE(ReadEntry(again.map, "rn/b").empty());
    EXPECT_EQ(ReadEntry(again.map, "rn/c"), kstest::Bytes("one"));
    EXPECT_EQ(again.map.GetDirectory().size(), 2u);
}

TEST(FileMap, DamagedDirectoriesAreNotTrusted)
{
    TempFolder temp;
    const std::string base = temp.File("bad");
    {
        Map m;
        ASSERT_EQ(m.map.Open(base), KS_FileMap::OPEN_OK);
        ASSERT_TRUE(m.map.Write(kstest::Bytes("data").data(), 4, "bad/a"));
    }
    std::vector<uint8_t> file = kstest::ReadAll(base + ".sft");
    // A stored size beyond the entry's block: reading must not run past it.
    std::vector<uint8_t> oversize = file;
    // block is entry 0's reserved length. Copying it into the size field and adding one to the low
    // byte makes the stored size one byte more than the block.
    const uint32_t block = U32(file, 4 + 252);
    std::memcpy(&oversize[4 + 240], &block, 4);
    oversize[4 + 240] += 1;
    ASSERT_TRUE(kstest::PackWriter::WriteFile(base + ".sft", oversize));
    {
        Map m;
        // The container still opens, but Read refuses the entry instead of copying past its block.
        ASSERT_EQ(m.map.Open(base), KS_FileMap::OPEN_OK);
        EXPECT_TRUE(ReadEntry(m.map, "bad/a").empty());
    }
    // A count the directory region cannot hold.
    std::vector<uint8_t> counted = file;
    // 0x01000000 entries of 256 bytes each would need 4 GiB of directory, far more than the
    // region, so Open fails.
    const uint32_t huge = 0x01000000;
    std::memcpy(&counted[0], &huge, 4);
    ASSERT_TRUE(kstest::PackWriter::WriteFile(base + ".sft", counted));
    Map m;
    EXPECT_EQ(m.map.Open(base), KS_FileMap::OPEN_FAILED);
}

// A directory whose blocks are out of place is refused whole: reading or writing through such an
// entry would reach the directory's or another entry's bytes.
TEST(FileMap, BlocksOutOfPlaceRefuseTheContainer)
{
    TempFolder temp;
    const std::string base = temp.File("place");
    uint32_t g = 0;
    {
        Map m;
        ASSERT_EQ(m.map.Open(base), KS_FileMap::OPEN_OK);
        g = m.map.GetAlignment();
        // Three adjacent blocks in name order: a, b, c.
        ASSERT_TRUE(m.map.Write(kstest::Bytes("first").data(), 5, "place/a"));
        ASSERT_TRUE(m.map.Write(NoiseBytes(g, 1).data(), g, "place/b"));
        ASSERT_TRUE(m.map.Write(kstest::Bytes("third").data(), 5, "place/c"));
    }
    const std::vector<uint8_t> file = kstest::ReadAll(base + ".sft");
    const uint32_t region = KS_FileMap::RegionSize(g);
    const auto offsetAt = [](size_t entry) { return 4 + 256 * entry + 248; };
    const auto reservedAt = [](size_t entry) { return 4 + 256 * entry + 252; };
    // Entries sort as a, b, c, so directory entries 0, 1 and 2 hold those names. b's block is 2g
    // because a g-byte entry needs BlockLength(g, g) = 2g.
    const uint32_t a = U32(file, offsetAt(0)), b = U32(file, offsetAt(1)), c = U32(file, offsetAt(2));
    ASSERT_EQ(b, a + g);  // adjacent: a's block ends where b's begins
    ASSERT_EQ(c, b + 2 * g);
    // c's 5 bytes take a single granule, and its block ends the file, so c + g is the file length.
    ASSERT_EQ(c + g, file.size());

    // Each case overwrites one 32-bit field of a clean copy. The damage is an offset inside the
    // region, an offset at or past the end of the file, an offset equal to or overlapping another
    // block, or a reserved length that runs past the file or into the next block.
    struct Case {
        const char* name;
        size_t at;  // byte of the directory to change
        uint32_t value;
        const char* entry;  // the entry the log line names
    } cases[] = {
        {"offset 0", offsetAt(0), 0, "place/a"},
        {"into the directory", offsetAt(1), region - g, "place/b"},
        {"starts at the end of the file", offsetAt(2), c + g, "place/c"},
        {"runs past the end by one byte", reservedAt(2), g + 1, "place/c"},
        {"offset near 4 GiB", offsetAt(0), 0xFFFFFFFF, "place/a"},
        {"equal to another entry's", offsetAt(2), a, "place/c"},
        {"overlaps the block before by one byte", offsetAt(1), b - 1, "place/b"},
        {"reserved size reaching into the next block", reservedAt(0), g + 1, "place/b"},
    };
    // The test relies on this logger setup sending Open's refusal line to stdout, where
    // CaptureStdout can compare it exactly.
    Logger* logger = Logger::GetInstance() ? Logger::GetInstance() : Logger::Create();
    ASSERT_NE(logger, nullptr);
    logger->SetConsole(nullptr);
    logger->SetOutput(1);
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = file;
        std::memcpy(&damaged[c.at], &c.value, 4);
        ASSERT_TRUE(kstest::PackWriter::WriteFile(base + ".sft", damaged)) << c.name;
        // Flushing before and after the capture keeps earlier output out of it and makes sure the
        // log line is inside it.
        fflush(stdout);
        ::testing::internal::CaptureStdout();
        int result = -1;
        {
            Map m;
            result = m.map.Open(base);
            // A refused container exposes no entries and refuses writes, so nothing can reach the
            // directory or another block through a bad field.
            EXPECT_TRUE(m.map.GetDirectory().empty()) << c.name;
            EXPECT_FALSE(m.map.Write(kstest::Bytes("x").data(), 1, "place/a")) << c.name;
        }
        fflush(stdout);
        const std::string lines = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, KS_FileMap::OPEN_FAILED) << c.name;
        EXPECT_EQ(lines, "[ks::file::KS_FileMap::Open] # Damaged container " + base + ".sft: entry " + c.entry +
                             " out of place\n")
            << c.name;
        // Refused means untouched.
        EXPECT_EQ(kstest::ReadAll(base + ".sft"), damaged) << c.name;
    }
    logger->SetOutput(0);

    // The container as written, blocks edge to edge, opens and reads.
    ASSERT_TRUE(kstest::PackWriter::WriteFile(base + ".sft", file));
    Map m;
    ASSERT_EQ(m.map.Open(base), KS_FileMap::OPEN_OK);
    EXPECT_EQ(ReadEntry(m.map, "place/a"), kstest::Bytes("first"));
    EXPECT_EQ(ReadEntry(m.map, "place/b"), NoiseBytes(g, 1));
    EXPECT_EQ(ReadEntry(m.map, "place/c"), kstest::Bytes("third"));
}

TEST(FileMapManager, PicksTheContainerByFirstFolder)
{
    // The first folder names the container, and a bare file name goes to pack. The folder brc and
    // rooted paths get no container. A first folder of 300 characters is cut to 256.
    struct Case {
        std::string path, container;
    } cases[] = {
        {"dir/sub/file.txt", "dir"}, {"dir\\file.txt", "dir"}, {"file.txt", "pack"},
        {"brc/file.txt", ""},        {"/rooted", ""},          {std::string(300, 'd') + "/f", std::string(256, 'd')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KS_FileMapManager::ContainerName(c.path), c.container) << c.path;
}

TEST(FileMapManager, OffByDefaultSoTheDiskAloneAnswers)
{
    TempFolder temp;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(temp.Path());
    ASSERT_FALSE(KS_FileMapManager::GetInstance()->IsEnabled());
    // With maps off, Find returns null and KS_FileSystem answers from the disk alone: nothing
    // exists, nothing is deleted, and no off.sft is created.
    EXPECT_EQ(KS_FileMapManager::GetInstance()->Find("off/x.txt"), nullptr);
    EXPECT_FALSE(KS_FileSystem::Exists("off/x.txt"));
    EXPECT_FALSE(KS_FileSystem::Delete("off/x.txt"));
    EXPECT_FALSE(std::filesystem::exists("off.sft"));
    std::filesystem::current_path(before);
}

TEST(FileMapManager, FileSystemReachesIntoContainers)
{
    MapsOn on;
    // Find returns a container for the fs folder even though nothing has been stored in it yet.
    // Any path under fs reaches the same one.
    KS_FileMap* map = KS_FileMapManager::GetInstance()->Find("fs/x.txt");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(KS_FileMapManager::GetInstance()->Find("fs\\other"), map);  // one container per folder
    ASSERT_TRUE(map->Write(kstest::Bytes("0123456789").data(), 10, "fs/x.txt"));

    uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(KS_FileSystem::ReadFile(data, size, "fs\\x.txt"));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "0123456789");
    ks::base::K_MemoryManager::GetInstance()->Free(data);
    // ReadFilePartial takes an offset and a length. 4 bytes at offset 6 are "6789", while 4 bytes
    // at offset 7 would end at 11, past the 10 stored, and fail.
    ASSERT_TRUE(KS_FileSystem::ReadFilePartial(data, 6, 4, "fs/x.txt"));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 4), "6789");
    ks::base::K_MemoryManager::GetInstance()->Free(data);
    EXPECT_FALSE(KS_FileSystem::ReadFilePartial(data, 7, 4, "fs/x.txt"));

    EXPECT_TRUE(KS_FileSystem::Exists("fs/x.txt"));
    EXPECT_TRUE(KS_FileSystem::MakeDirectoryPath("fs/new/folder"));
    EXPECT_FALSE(std::filesystem::exists("fs"));  // nothing made on disk
    // Move renames the entry inside the container. Delete then removes it, and a second Delete
    // reports false.
    EXPECT_TRUE(KS_FileSystem::Move("fs/x.txt", "fs/y.txt"));
    EXPECT_FALSE(KS_FileSystem::Exists("fs/x.txt"));
    EXPECT_TRUE(KS_FileSystem::Delete("fs/y.txt"));
    EXPECT_FALSE(KS_FileSystem::Exists("fs/y.txt"));
    EXPECT_FALSE(KS_FileSystem::Delete("fs/y.txt"));
}

// A writer's close stores into the container that covers its path; no disk file appears.
TEST(FileMapManager, WriterCloseStoresIntoTheContainer)
{
    MapsOn on;
    KS_FileWriterManager* writers = KS_FileWriterManager::GetInstance();
    KS_FileWriter* writer = writers->New();
    ASSERT_NE(writer, nullptr);
    ASSERT_TRUE(writer->Create("wr/sub/data.bin"));
    writer->WriteString("payload");
    EXPECT_TRUE(writer->MakeBackup());
    // The writer reports its path with backslashes even though it was created with forward
    // slashes.
    EXPECT_EQ(writer->GetPath(), "wr\\sub\\data.bin");
    writers->Release(writer);

    // Releasing the writer closes it, and its payload is read back through KS_FileSystem while no
    // wr folder exists on disk.
    EXPECT_FALSE(std::filesystem::exists("wr"));
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(KS_FileSystem::ReadFile(data, size, "wr/sub/data.bin"));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "payload");
    ks::base::K_MemoryManager::GetInstance()->Free(data);
}

TEST(FileMapManager, CompactsAContainerFullOfDeadSpace)
{
    MapsOn on;
    const std::vector<uint8_t> small = kstest::Bytes("small file");
    std::vector<uint8_t> grown;
    uint32_t g = 0;
    {
        Map m;
        // The relative name cmp places the container in the temp folder that MapsOn made current.
        ASSERT_EQ(m.map.Open("cmp"), KS_FileMap::OPEN_OK);
        g = m.map.GetAlignment();
        ASSERT_TRUE(m.map.Write(small.data(), static_cast<uint32_t>(small.size()), "cmp/small.txt"));
        // Each larger write leaves the earlier block behind.
        for (uint32_t i = 0; i < 8; ++i) {
            // Each size is g larger than the last, so BlockLength needs one more granule than the
            // previous block. The entry cannot reuse that block and moves to a fresh one.
            grown = NoiseBytes(1000000 + i * g, i);
            ASSERT_TRUE(m.map.Write(grown.data(), static_cast<uint32_t>(grown.size()), "cmp/grown.bin"));
        }
    }
    {
        Map m;
        // Reopening a container with this much dead space reports OPEN_COMPACT.
        ASSERT_EQ(m.map.Open("cmp"), KS_FileMap::OPEN_COMPACT);
    }

    KS_FileMap* map = KS_FileMapManager::GetInstance()->Find("cmp/grown.bin");
    ASSERT_NE(map, nullptr);
    const uint64_t live = KS_FileMap::BlockLength(static_cast<uint32_t>(small.size()), g) +
                          KS_FileMap::BlockLength(static_cast<uint32_t>(grown.size()), g);
    // Once compacted, the file holds the region plus only the two live blocks, and both entries
    // keep their content.
    EXPECT_EQ(map->GetMappingSize(), KS_FileMap::RegionSize(g) + live);
    EXPECT_EQ(ReadEntry(*map, "cmp/grown.bin"), grown);
    EXPECT_EQ(ReadEntry(*map, "cmp/small.txt"), small);
    EXPECT_FALSE(std::filesystem::exists("cmp_Back.sft"));
    EXPECT_FALSE(std::filesystem::exists("cmp_Old.sft"));
}

}  // namespace
