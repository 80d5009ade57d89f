/*
 * Tests KS_FileSystem's path helpers, whole and partial reads, CRC and size queries, file moves,
 * copies and replaces, file identity, full paths, folder creation and extension search, all
 * against files made in a TempFolder. Most tests are tables of cases run in a loop, with the path
 * or case name streamed into each failure message. Block holds a buffer returned by the read calls
 * and frees it through K_MemoryManager, so those buffers must come from that manager. ZlibCrc
 * supplies the reference checksum that GetFileCRC is compared against. The sparse-file and
 * folder-attribute tests skip themselves when the file system cannot provide what they need.
 */
#include "file/KS_FileSystem.h"

#include "TempFolder.h"
#include "base/K_MemoryManager.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using ks::base::K_MemoryManager;
using ks::file::KS_FileSystem;
using ks::test::NoiseBytes;
using ks::test::TempFolder;

namespace {

// A file read through KS_FileSystem::ReadFile, freed on scope exit.
struct Block {
    // Set by the read call; every failing read in these tests expects it to stay null.
    uint8_t* data = nullptr;
    // Filled by ReadFile; after ReadFilePartial the test sets it itself, because that call takes
    // the size as input and reports none back.
    uint32_t size = 0;
    // Frees through the same manager the read calls allocate from; FileSystemRead.WholeFile checks
    // that ownership with BlockClass.
    ~Block() { K_MemoryManager::GetInstance()->Free(data); }
    // Copies exactly size bytes, so embedded zeros survive: "abc\0def" comes back as all 7
    // characters.
    std::string Text() const { return std::string(reinterpret_cast<const char*>(data), size); }
};

// The path in capitals, and with '\\' for '/': other spellings of the same file.
std::string Capitals(std::string path)
{
    // Passing each char through unsigned char keeps std::toupper defined for bytes above 127.
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::toupper(c); });
    return path;
}

// Turns every '/' into '\\', so "C:/t/a.bin" becomes "C:\\t\\a.bin"; used as another spelling of
// the same file.
std::string Backslashed(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Seeds with crc32(0, Z_NULL, 0), zlib's initial value, and runs over all the bytes in one call;
// the cast to uInt limits it to buffers below 4 GiB.
uint32_t ZlibCrc(const std::vector<uint8_t>& bytes)
{
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes.data(),
                                       static_cast<uInt>(bytes.size())));
}

TEST(FileSystemPaths, DirectoryNameAndExtension)
{
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
        const char* extension;
    };
    // Each row gives the input path, then the expected directory, name and extension. The
    // directory drops its trailing separator, a lone leading separator leaves it empty, and the
    // extension is whatever follows the last dot anywhere in the path, so "x.tar.gz" gives "gz".
    const Case cases[] = {
        {"a/b/c.txt", "a/b", "c.txt", "txt"},
        {"a\\b\\c.txt", "a\\b", "c.txt", "txt"},
        {"a/b\\c.txt", "a/b", "c.txt", "txt"},
        {"a\\b/c.txt", "a\\b", "c.txt", "txt"},
        {"c.txt", "", "c.txt", "txt"},
        {"/c.txt", "", "c.txt", "txt"},
        {"\\c.txt", "", "c.txt", "txt"},
        {"C:/Games/x.tar.gz", "C:/Games", "x.tar.gz", "gz"},
        // A dot in a folder counts when the name has none.
        {"dir.v2/sub/name", "dir.v2/sub", "name", "v2/sub/name"},
        {"a/b/", "a/b", "", ""},
        {"noext", "", "noext", ""},
        {"a/.hidden", "a", ".hidden", "hidden"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        // Seeded with "junk" so that a getter leaving its output untouched on an empty result
        // fails; every getter must overwrite the string.
        std::string directory = "junk", name = "junk", extension = "junk";
        KS_FileSystem::GetDirectory(directory, c.path);
        KS_FileSystem::GetFileName(name, c.path);
        KS_FileSystem::GetExtension(extension, c.path);
        EXPECT_EQ(directory, c.directory) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(extension, c.extension) << c.path;
    }
}

TEST(FileSystemPaths, ReplaceAll)
{
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* result;
    };
    // "aaa" with 'a' to "aa" gives six letters: the scan resumes after each inserted copy, so
    // three matches make three replacements rather than an endless loop.
    const Case cases[] = {
        {"a/b/c", "/", "\\", "a\\b\\c"},
        {"aaa", "a", "aa", "aaaaaa"},  // replaced text is never rescanned
        {"abab", "ab", "", ""},
        {"xyz", "q", "r", "xyz"},
        {"xyz", "", "r", "xyz"},  // an empty pattern changes nothing
        {"", "a", "b", ""},
        {"%s\\log", "\\", "/", "%s/log"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // The free function edits text in place; the stream message names the row that failed.
        ks::file::ReplaceAll(text, c.from, c.to);
        EXPECT_EQ(text, c.result) << c.text << " / " << c.from;
    }
}

TEST(FileSystemPaths, ProgramDirectoryIsTheExecutablesFolder)
{
    wchar_t module[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, module, MAX_PATH), 0u);
    // The expected folder is the running executable's path with its file name dropped by
    // parent_path.
    const std::filesystem::path expected = std::filesystem::path(module).parent_path();

    std::string directory;
    ks::file::GetProgramDirectory(directory);
    ASSERT_FALSE(directory.empty());
    // No trailing backslash, so callers can append "/name" directly, as the Exists check below
    // does.
    EXPECT_NE(directory.back(), '\\');
    // Compared as std::filesystem::path objects, element by element, rather than as raw strings.
    EXPECT_EQ(std::filesystem::path(directory), expected);
    // Relies on the test binary being named test_file.exe in that folder.
    EXPECT_TRUE(KS_FileSystem::Exists(directory + "/test_file.exe"));
}

TEST(FileSystemRead, WholeFile)
{
    TempFolder temp;
    // The embedded zero makes a reader that stops at the first zero return only "abc".
    const std::string path = temp.Write("data.bin", std::string("abc\0def", 7));

    // Reads the same file twice, once as written and once with its last '/' turned into '\\', so
    // both separators must work.
    for (const std::string& p : {path, std::string(path).replace(path.rfind('/'), 1, "\\")}) {
        Block b;
        ASSERT_TRUE(KS_FileSystem::ReadFile(b.data, b.size, p)) << p;
        EXPECT_EQ(b.Text(), std::string("abc\0def", 7));
        // A nonzero block class shows the buffer belongs to the memory manager, which Block's
        // destructor needs.
        EXPECT_NE(K_MemoryManager::GetInstance()->BlockClass(b.data), 0u)
            << "the block comes from the memory manager";
    }
}

TEST(FileSystemRead, EmptyAndMissingFilesFail)
{
    TempFolder temp;
    const std::string empty = temp.Write("empty.txt", "");
    Block b;
    // An empty file counts as a failed read, not as a zero-length success, and leaves no block
    // behind.
    EXPECT_FALSE(KS_FileSystem::ReadFile(b.data, b.size, empty));
    EXPECT_EQ(b.data, nullptr);
    // A missing file fails the same way.
    EXPECT_FALSE(KS_FileSystem::ReadFile(b.data, b.size, temp.File("missing.txt")));
    EXPECT_EQ(b.data, nullptr);
}

TEST(FileSystemRead, Partial)
{
    TempFolder temp;
    const std::string eleven = temp.Write("eleven", "0123456789A");
    // The two files hold 11 and 12 bytes, so one request of 12 bytes fits one file exactly and
    // overruns the other by one byte.
    const std::string twelve = temp.Write("twelve", "0123456789AB");
    struct Case {
        const std::string* path;
        uint32_t offset;
        uint32_t size;
        const char* result;  // null: fails
    };
    // Rows 3 to 5 probe the end: 10+2 ends exactly at 12 and is read, 11+2 ends at 13 and 12+1
    // starts at the end, so both fail; a zero size also fails.
    const Case cases[] = {
        {&twelve, 0, 12, "0123456789AB"},
        {&eleven, 0, 12, nullptr},
        {&twelve, 10, 2, "AB"},  // exactly at the end
        {&twelve, 11, 2, nullptr},
        {&twelve, 12, 1, nullptr},
        {&twelve, 3, 4, "3456"},
        {&twelve, 0, 0, nullptr},
        // Offset + size wraps in 32 bits to 0x10, which a 32-bit check would let through.
        {&twelve, 0xFFFFFFF0u, 0x20, nullptr},
        {&twelve, 0xFFFFFFFFu, 1, nullptr},
        // Wraps to 8: a 32-bit check would take a 4 GiB block before the read fails.
        {&twelve, 0x10, 0xFFFFFFF8u, nullptr},
    };
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    for (const Case& c : cases) {
        Block b;
        // The size class this request would use, and its capacity taken before the call.
        const uint32_t sizeClass = K_MemoryManager::SizeClass(c.size);
        const int32_t classBefore = memory->Capacity(sizeClass);
        const bool ok = KS_FileSystem::ReadFilePartial(b.data, c.offset, c.size, *c.path);
        // The allocation check runs only when the class had a negative capacity before: still
        // negative after a failed call means no block of that class was made for the range, as the
        // message states.
        if (!ok && classBefore < 0) {
            EXPECT_LT(memory->Capacity(sizeClass), 0)
                << "a range outside the file is refused before allocating: " << c.offset << "+"
                << c.size;
        }
        // Success must match the table exactly, whether or not the allocation check ran.
        EXPECT_EQ(ok, c.result != nullptr) << *c.path << " @" << c.offset << "+" << c.size;
        if (ok && c.result) {
            // ReadFilePartial reports no size, so Block gets the requested one before comparing
            // text.
            b.size = c.size;
            EXPECT_EQ(b.Text(), c.result);
        }
        if (!ok) {
            // A failed partial read also leaves the pointer null.
            EXPECT_EQ(b.data, nullptr);
        }
    }
    Block b;
    // A missing file fails even for a one-byte range.
    EXPECT_FALSE(KS_FileSystem::ReadFilePartial(b.data, 0, 1, temp.File("missing")));
}

TEST(FileSystemCrc, MatchesZlib)
{
    TempFolder temp;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The usual CRC-32 check input, nine ASCII digits.
    const std::string check = "123456789";
    const Case cases[] = {
        {"check", std::vector<uint8_t>(check.begin(), check.end())},
        {"one", {0x5A}},
        {"chunk", NoiseBytes(65536, 1)},  // a whole chunk, then an empty read
        {"two chunks", NoiseBytes(131072, 2)},
        {"chunk and a bit", NoiseBytes(65537, 3)},
        {"odd", NoiseBytes(200000, 4)},
        // Large files are read ahead on a second thread.
        {"just below 4 MiB", NoiseBytes((4u << 20) - 1, 5)},
        {"4 MiB", NoiseBytes(4u << 20, 6)},
        {"past 4 MiB", NoiseBytes((4u << 20) + 12345, 7)},
        {"9 MiB and a byte", NoiseBytes((9u << 20) + 1, 8)},
    };
    // Each case writes a file named after the case and compares GetFileCRC with zlib over the same
    // bytes.
    for (const Case& c : cases) {
        const std::string path = temp.Write(c.name, c.bytes);
        EXPECT_EQ(KS_FileSystem::GetFileCRC(path.c_str()), ZlibCrc(c.bytes)) << c.name;
    }
    // Rewrites "check" through the string overload of Write, replacing the file from the table
    // loop.
    const std::string path = temp.Write("check", check);
    // A fixed expected value, independent of the zlib comparison above.
    EXPECT_EQ(KS_FileSystem::GetFileCRC(path.c_str()), 0xCBF43926u);
}

TEST(FileSystemCrc, ZeroWhenNothingToRead)
{
    TempFolder temp;
    const std::string empty = temp.Write("empty", "");
    EXPECT_EQ(KS_FileSystem::GetFileCRC(nullptr), 0u);
    // Zero is also the CRC-32 of no bytes, so an empty file and an unreadable one give the same
    // result.
    EXPECT_EQ(KS_FileSystem::GetFileCRC(empty.c_str()), 0u);
    EXPECT_EQ(KS_FileSystem::GetFileCRC(temp.File("missing").c_str()), 0u);
    // A folder opens with CreateFileW only with backup semantics, so it is unreadable here.
    EXPECT_EQ(KS_FileSystem::GetFileCRC(temp.Path().c_str()), 0u);
}

TEST(FileSystemSize, SizesOfSmallAndHugeFiles)
{
    TempFolder temp;
    // A null path and a missing file both report size 0.
    EXPECT_EQ(KS_FileSystem::GetFileSize(nullptr), 0u);
    EXPECT_EQ(KS_FileSystem::GetFileSize(temp.File("missing").c_str()), 0u);
    const std::string five = temp.Write("five", "12345");
    EXPECT_EQ(KS_FileSystem::GetFileSize(five.c_str()), 5u);

    // A sparse file just past 4 GiB: its real size, and a whole read that cannot fit fails.
    const std::string huge = temp.File("huge.bin");
    // 2^32 + 10 = 4,294,967,306 bytes, just past the 32-bit range; a 32-bit size would wrap to 10.
    const uint64_t hugeSize = (1ull << 32) + 10;
    {
        HANDLE h = CreateFileA(huge.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD ignored = 0;
        // Marks the file sparse so the size below costs no disk space; the result is ignored
        // because the sizing step decides whether the test runs.
        DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
        LARGE_INTEGER end;
        end.QuadPart = static_cast<LONGLONG>(hugeSize);
        // Moving the pointer to hugeSize and setting the end there extends the file; the region
        // never written reads as zeros.
        const bool sized = SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
        CloseHandle(h);
        // Skips rather than fails when the volume refuses the size.
        if (!sized)
            GTEST_SKIP() << "no room for a sparse 4 GiB file here";
    }
    // The full 64-bit size must come back, not a value cut to 32 bits.
    EXPECT_EQ(KS_FileSystem::GetFileSize(huge.c_str()), hugeSize);
    Block b;
    // The whole-file read must fail because its size output is 32 bits and cannot hold this
    // length.
    EXPECT_FALSE(KS_FileSystem::ReadFile(b.data, b.size, huge));
    EXPECT_EQ(b.data, nullptr);
    // The range just below 4 GiB + 10 is inside the file: a 64-bit check lets it through.
    ASSERT_TRUE(KS_FileSystem::ReadFilePartial(b.data, 0xFFFFFFF0u, 16, huge));
    // The unwritten sparse region reads as zero.
    EXPECT_EQ(b.data[0], 0);

    // The CRC of all of it, whose second half is longer than zlib's 32-bit combine length.
    const std::vector<uint8_t> zeros(1u << 20, 0);
    // The reference CRC is built in 1 MiB pieces because zlib's crc32 takes uInt lengths: 4,096
    // full pieces, then a last piece of 10 bytes.
    uLong expected = crc32(0L, Z_NULL, 0);
    for (uint64_t left = hugeSize; left > 0;) {
        const uInt n = static_cast<uInt>(left < zeros.size() ? left : zeros.size());
        expected = crc32(expected, zeros.data(), n);
        left -= n;
    }
    // Reads all of the 4 GiB file, so this check is slow.
    EXPECT_EQ(KS_FileSystem::GetFileCRC(huge.c_str()), static_cast<uint32_t>(expected));
}

TEST(FileSystemFiles, ExistsDeleteMove)
{
    TempFolder temp;
    const std::string a = temp.Write("a.txt", "A");
    const std::string b = temp.Write("b.txt", "B");
    // Named only; never created.
    const std::string c = temp.File("c.txt");

    EXPECT_TRUE(KS_FileSystem::Exists(a));
    // Exists is true for folders as well as files.
    EXPECT_TRUE(KS_FileSystem::Exists(temp.Path()));  // folders count
    EXPECT_FALSE(KS_FileSystem::Exists(c));

    // Move refuses an existing target and leaves the source where it was.
    EXPECT_FALSE(KS_FileSystem::Move(a, b)) << "an existing target is never replaced";
    EXPECT_TRUE(KS_FileSystem::Exists(a));
    // Moving to a free name succeeds and the contents travel with the file.
    EXPECT_TRUE(KS_FileSystem::Move(a, c));
    EXPECT_FALSE(KS_FileSystem::Exists(a));
    Block moved;
    ASSERT_TRUE(KS_FileSystem::ReadFile(moved.data, moved.size, c));
    EXPECT_EQ(moved.Text(), "A");

    EXPECT_TRUE(KS_FileSystem::Delete(c));
    EXPECT_FALSE(KS_FileSystem::Exists(c));
    // A second delete of the same file fails, and so does moving a file that is gone.
    EXPECT_FALSE(KS_FileSystem::Delete(c));
    EXPECT_FALSE(KS_FileSystem::Move(c, a));
}

TEST(FileSystemFiles, ReplaceSwapsInOneStepAndKeepsBothOnFailure)
{
    TempFolder temp;
    const std::string fresh = temp.Write("fresh.txt", "new");
    const std::string old = temp.Write("old.txt", "old");
    // Replace moves fresh over old: the source disappears and the target holds the new bytes.
    ASSERT_TRUE(KS_FileSystem::Replace(fresh, old));
    EXPECT_FALSE(KS_FileSystem::Exists(fresh));
    Block replaced;
    ASSERT_TRUE(KS_FileSystem::ReadFile(replaced.data, replaced.size, old));
    EXPECT_EQ(replaced.Text(), "new");

    // A target that cannot be replaced (a folder with a file in it): both stay as they were.
    const std::string again = temp.Write("again.txt", "again");
    std::filesystem::create_directories(temp.File("folder"));
    temp.Write("folder/inside.txt", "inside");
    // A folder holding a file cannot be replaced, and both sides must survive the failed call.
    EXPECT_FALSE(KS_FileSystem::Replace(again, temp.File("folder")));
    EXPECT_TRUE(KS_FileSystem::Exists(again));
    EXPECT_TRUE(KS_FileSystem::Exists(temp.File("folder/inside.txt")));
    // A missing source fails, and the target keeps the bytes of the earlier replace.
    EXPECT_FALSE(KS_FileSystem::Replace(temp.File("missing.txt"), old));
    Block kept;
    ASSERT_TRUE(KS_FileSystem::ReadFile(kept.data, kept.size, old));
    EXPECT_EQ(kept.Text(), "new");
}

TEST(FileSystemFiles, CopyReplacesAnExistingTarget)
{
    TempFolder temp;
    const std::string a = temp.Write("a.txt", "new");
    // The old target is longer than the source, so an overwrite that did not truncate would leave
    // "new content" and fail the check.
    const std::string b = temp.Write("b.txt", "old content");
    EXPECT_TRUE(KS_FileSystem::Copy(a, b));
    Block copied;
    ASSERT_TRUE(KS_FileSystem::ReadFile(copied.data, copied.size, b));
    EXPECT_EQ(copied.Text(), "new");
    // The source is kept after copying.
    EXPECT_TRUE(KS_FileSystem::Exists(a));
    // A failed copy must not create an empty target.
    EXPECT_FALSE(KS_FileSystem::Copy(temp.File("missing.txt"), temp.File("c.txt")));
    EXPECT_FALSE(KS_FileSystem::Exists(temp.File("c.txt")));
}

// One file under any of its names; two files with the same bytes are still two. Identify names
// the file as the file system resolves the name: one identity whatever the folder steps,
// separators, letter case, short name or trailing dots and spaces; a hard link is the same file
// under another path. Nothing to read: no identity.
TEST(FileSystemFiles, SameFileThroughAnyName)
{
    TempFolder temp;
    std::filesystem::create_directory(temp.File("sub"));
    // A long name makes the file system give the file a distinct short name; the assert below
    // fails if the short name still holds the long one.
    const std::string name = "a-file-with-a-long-name.bin";
    const std::string file = temp.Write(name, "bytes");
    const std::string twin = temp.Write("twin.bin", "bytes");
    const std::string link = temp.File("link.bin");
    // A hard link is a second name for the same file data.
    ASSERT_TRUE(CreateHardLinkA(link.c_str(), file.c_str(), nullptr));
    char shortName[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameA(file.c_str(), shortName, MAX_PATH), 0u);
    ASSERT_EQ(std::string(shortName).find("long-name"), std::string::npos) << shortName;
    std::string identity;
    // The identity of the original path, against which every other name is compared.
    ASSERT_TRUE(KS_FileSystem::Identify(file, identity));

    enum Named { kNone, kOther, kSame };
    const struct {
        const char* name;
        std::string other;
        bool same;
        // kNone when Identify fails, kSame when it yields the reference identity, kOther when it
        // yields a different one. A hard link is kOther: IsSameFile treats it as the same file,
        // but Identify gives it an identity of its own.
        Named named;  // by Identify
    } cases[] = {
        {"itself", file, true, kSame},
        {"short name", shortName, true, kSame},
        {"hard link", link, true, kOther},
        {"other case", Capitals(file), true, kSame},
        {"backslashes", Backslashed(file), true, kSame},
        {"a . folder", temp.Path() + "/./" + name, true, kSame},
        {"a .. step", temp.Path() + "/sub/../" + name, true, kSame},
        {"a doubled separator", temp.Path() + "//" + name, true, kSame},
        {"a trailing dot", file + ".", true, kSame},
        {"a trailing space", file + " ", true, kSame},
        {"same bytes, other file", twin, false, kOther},
        {"missing", temp.File("missing.bin"), false, kNone},
        {"the folder", temp.Path(), false, kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Checked in both argument orders, so IsSameFile must be symmetric.
        EXPECT_EQ(KS_FileSystem::IsSameFile(file, c.other), c.same);
        EXPECT_EQ(KS_FileSystem::IsSameFile(c.other, file), c.same);
        std::string other;
        const Named named = !KS_FileSystem::Identify(c.other, other) ? kNone : other == identity ? kSame : kOther;
        EXPECT_EQ(named, c.named);
    }
    // A missing file is not the same file as itself, because it has nothing to identify.
    EXPECT_FALSE(KS_FileSystem::IsSameFile(temp.File("missing.bin"), temp.File("missing.bin")));
    // With the temp folder as the working folder, a relative name that mixes separators and takes
    // a ".." step must resolve to the same identity.
    ks::test::WorkingFolder here(temp.Path());
    std::string relative;
    ASSERT_TRUE(KS_FileSystem::Identify("sub/..\\" + name, relative));
    EXPECT_EQ(relative, identity);
    // An empty name has no identity.
    EXPECT_FALSE(KS_FileSystem::Identify("", relative));
}

// The full path takes the room it needs, past MAX_PATH too; the current folder in front.
TEST(FileSystemPaths, FullPathOfAnyLength)
{
    wchar_t current[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, current), 0u);
    const std::string folder = std::filesystem::path(current).string();
    // The second name, 300 characters plus "/x.lua", is longer than MAX_PATH (260), so a
    // fixed-size buffer would cut it short.
    for (const std::string& name : {std::string("a/b.lua"), std::string(300, 'n') + "/x.lua"}) {
        std::string full;
        EXPECT_TRUE(KS_FileSystem::GetFullPath(full, name));
        // Adds a backslash unless the current folder already ends in one, as a drive root does.
        std::string expected = folder + (folder.back() == '\\' ? "" : "\\") + name;
        // The expected full path uses backslashes throughout.
        std::replace(expected.begin(), expected.end(), '/', '\\');
        EXPECT_EQ(full, expected);
    }
    std::string full = "kept";
    // An empty name fails and also clears the output.
    EXPECT_FALSE(KS_FileSystem::GetFullPath(full, ""));
    EXPECT_EQ(full, "");
}

TEST(FileSystemFolders, MakeDirectoriesCreatesEveryMissingLevel)
{
    TempFolder temp;
    // Mixes '/' and '\\' between levels; all three missing levels must be created.
    const std::string deep = temp.Path() + "/one\\two/three";
    EXPECT_TRUE(KS_FileSystem::MakeDirectories(deep));
    EXPECT_TRUE(std::filesystem::is_directory(temp.Path() + "/one/two/three"));
    // Calling it again on folders that already exist still succeeds.
    EXPECT_TRUE(KS_FileSystem::MakeDirectories(deep)) << "existing folders are success";
    EXPECT_TRUE(KS_FileSystem::MakeDirectoryPath(temp.Path() + "/p/q"));
    EXPECT_TRUE(std::filesystem::is_directory(temp.Path() + "/p/q"));
    // An empty path counts as success for both calls.
    EXPECT_TRUE(KS_FileSystem::MakeDirectory(""));
    EXPECT_TRUE(KS_FileSystem::MakeDirectories(""));
}

// Test runs started together make their shared scratch folders at once: whoever comes second
// finds the folder made between its check and its own attempt.
TEST(FileSystemFolders, FoldersMadeAtTheSameTimeAreSuccessForAll)
{
    TempFolder temp;
    constexpr int kThreads = 8;
    for (int round = 0; round < 20; ++round) {
        const std::string deep = temp.Path() + "/r" + std::to_string(round) + "/a/b/c";
        std::atomic<int> ready{0};
        std::atomic<int> made{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&] {
                ++ready;
                while (ready.load() < kThreads) {
                }
                // Every thread must report success, including those that lost the race to create a
                // level.
                made += KS_FileSystem::MakeDirectories(deep) ? 1 : 0;
            });
        for (std::thread& t : threads)
            t.join();
        // A fresh path for each of the 20 rounds gives the race 20 chances to show up.
        ASSERT_EQ(made.load(), kThreads) << "round " << round;
        ASSERT_TRUE(std::filesystem::is_directory(deep));
    }
}

TEST(FileSystemFolders, ExistingFolderWithMoreAttributesIsSuccess)
{
    TempFolder temp;
    // The dot name: Wine shows dot folders as hidden, whatever it keeps of the bits set below.
    const std::string folder = temp.Path() + "/.kept";
    ASSERT_TRUE(KS_FileSystem::MakeDirectory(folder));
    const std::wstring wide = std::filesystem::path(folder).wstring();
    // Adds the read-only and archive bits, so the folder's attributes are more than the directory
    // bit alone.
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // If only the directory bit remains, the file system kept neither bit; the test restores the
    // folder and skips.
    if (attributes == FILE_ATTRIBUTE_DIRECTORY) {
        SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
        GTEST_SKIP() << "this file system keeps no further attribute bits on folders";
    }
    // An existing folder with extra attribute bits still counts as success, both directly and as a
    // level under a new folder.
    EXPECT_TRUE(KS_FileSystem::MakeDirectory(folder));
    EXPECT_TRUE(KS_FileSystem::MakeDirectories(folder + "/inner"));
    // Clears the read-only bit so the folder can be removed with the temp folder.
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(FileSystemFolders, AFileInTheWayIsFailure)
{
    TempFolder temp;
    const std::string file = temp.Write("plain", "x");
    // A plain file at the path fails folder creation.
    EXPECT_FALSE(KS_FileSystem::MakeDirectory(file));
    EXPECT_FALSE(KS_FileSystem::MakeDirectories(file + "/below/deeper"));
    // The failed call must not create anything below the file.
    EXPECT_FALSE(std::filesystem::exists(file + "/below"));
}

TEST(FileSystemFind, FirstByExtension)
{
    TempFolder temp;
    temp.Write("only.kpj", "{}");
    temp.Write("other.txt", "");
    // The extension is given without its dot; the name found is then read from GetFoundName.
    EXPECT_TRUE(KS_FileSystem::FindFirstByExtension(temp.Path(), "kpj"));
    EXPECT_STREQ(KS_FileSystem::GetFoundName(), "only.kpj");
    // No file with that extension exists in the folder, so the search fails.
    EXPECT_FALSE(KS_FileSystem::FindFirstByExtension(temp.Path(), "png"));
    EXPECT_STREQ(KS_FileSystem::GetFoundName(), "only.kpj") << "a miss keeps the last name";
}

}  // namespace
