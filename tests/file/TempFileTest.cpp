/*
 * Tests KS_TempFile: a file written through an open handle, then renamed over a target or
 * discarded. Each case opens, writes and calls ReplaceTarget while the handle stays open, then
 * checks after Close which name holds the bytes. Windows handles opened without delete sharing
 * show that a target in use is neither replaced nor changed. OpenBeside picks a fresh numbered
 * name next to the target, and Discard deletes the file through its handle under whatever name it
 * has by then.
 */
#include "file/KS_TempFile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using ks::file::KS_TempFile;
using ks::test::TempFolder;

namespace {

// Reads the whole file as binary; a missing file gives an empty string because the stream fails to
// open.
std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

TEST(TempFile, ReplacesItsTargetThroughTheOpenHandle)
{
    struct Case {
        const char* name;
        const char* existing;  // target's bytes before, null: no target
        const char* target;    // as given, relative to the folder
        // onDisk is where the checks look, since a backslash target must land on the same file as
        // its slash form.
        const char* onDisk;    // the same with '/'
        bool replaced;
    };
    const Case cases[] = {
        {"no target yet", nullptr, "sub/final.bin", "sub/final.bin", true},
        {"older target replaced", "old bytes, longer than the new", "sub/final.bin", "sub/final.bin", true},
        {"backslashes in the target", "old", "sub\\final.bin", "sub/final.bin", true},
        {"other folder", nullptr, "final.bin", "final.bin", true},
        {"target in a missing folder", nullptr, "missing/final.bin", "missing/final.bin", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case keeps one case's files out of the next.
        TempFolder temp;
        std::filesystem::create_directories(temp.File("sub"));
        const std::string target = temp.File(c.target);
        const std::string onDisk = temp.File(c.onDisk);
        if (c.existing)
            temp.Write(c.onDisk, c.existing);
        // The temp file is always in "sub", so the "other folder" case moves it up into the parent
        // folder.
        const std::string tempPath = temp.File("sub/final.bin_tmp");

        KS_TempFile file;
        ASSERT_TRUE(file.Open(tempPath));
        ASSERT_TRUE(file.Write("new ", 4));
        ASSERT_TRUE(file.Write(std::string(5000, 'x').data(), 5000));
        // The rename comes before the last write and the close, so the final "!" on disk shows the
        // handle follows the file to its new name.
        EXPECT_EQ(file.ReplaceTarget(target), c.replaced);
        // Still open either way: it may take more bytes.
        EXPECT_TRUE(file.Write("!", 1));
        EXPECT_TRUE(file.Close());
        const std::string expected = "new " + std::string(5000, 'x') + "!";
        // On success the bytes live only under the target name and the temp name is gone; on
        // failure they stay under the temp name and no target appears.
        if (c.replaced) {
            EXPECT_EQ(Contents(onDisk), expected);
            EXPECT_FALSE(Exists(tempPath));
        } else {
            EXPECT_EQ(Contents(tempPath), expected);
            EXPECT_FALSE(Exists(onDisk));
        }
    }
}

TEST(TempFile, TargetHeldOpenWithoutDeleteSharingStays)
{
    TempFolder temp;
    const std::string target = temp.Write("final.bin", "old");
    // Shares read only, without FILE_SHARE_DELETE, so the target cannot be renamed over or removed
    // while this handle is open.
    HANDLE reader = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    KS_TempFile file;
    ASSERT_TRUE(file.Open(temp.File("final.bin_tmp")));
    ASSERT_TRUE(file.Write("new", 3));
    EXPECT_FALSE(file.ReplaceTarget(target));
    EXPECT_TRUE(file.Close());
    CloseHandle(reader);
    // After the reader closes, the target still has its old bytes and the temp file keeps the new
    // ones.
    EXPECT_EQ(Contents(target), "old");
    EXPECT_EQ(Contents(temp.File("final.bin_tmp")), "new");
}

TEST(TempFile, DiscardDeletesTheFileThatCouldNotBePlaced)
{
    TempFolder temp;
    KS_TempFile file;
    EXPECT_FALSE(file.Discard()) << "not open";
    const std::string target = temp.Write("final.bin", "old");
    const std::string tempPath = temp.File("final.bin_tmp");
    HANDLE reader = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(file.Open(tempPath));
    ASSERT_TRUE(file.Write("new", 3));
    EXPECT_FALSE(file.ReplaceTarget(target));
    // Discard after a failed replace closes the handle and removes the temp file, while the target
    // keeps its old bytes.
    EXPECT_TRUE(file.Discard());
    EXPECT_FALSE(file.IsOpen());
    CloseHandle(reader);
    EXPECT_FALSE(Exists(tempPath));
    EXPECT_EQ(Contents(target), "old");
    // The name is free at once.
    ASSERT_TRUE(file.Open(tempPath));
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(Exists(tempPath));
}

TEST(TempFile, OpenEmptiesAnExistingFileAndRefusesMisuse)
{
    TempFolder temp;
    // The leftover is longer than what gets written, so reading back just "ab" shows Open
    // truncates.
    const std::string path = temp.Write("x_tmp", "left over from an earlier run");
    KS_TempFile file;
    EXPECT_FALSE(file.Write("a", 1)) << "not open";
    EXPECT_FALSE(file.ReplaceTarget(temp.File("x"))) << "not open";
    EXPECT_FALSE(file.Close()) << "not open";
    // A missing folder makes Open fail and leaves the object closed.
    EXPECT_FALSE(file.Open(temp.File("missing/x_tmp")));
    EXPECT_FALSE(file.IsOpen());
    ASSERT_TRUE(file.Open(path));
    // A second Open while open is refused and creates nothing, as the last check confirms.
    EXPECT_FALSE(file.Open(temp.File("other_tmp"))) << "open twice";
    EXPECT_TRUE(file.Write("ab", 2));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(Contents(path), "ab");
    EXPECT_FALSE(Exists(temp.File("other_tmp")));
}

// A file beside its target never takes an existing name, and discarding it deletes it through
// its handle, under the name it has by then.
TEST(TempFile, BesideItsTargetUnderANewNameAndDiscarded)
{
    TempFolder temp;
    const std::string target = temp.Write("final.bin", "target");
    temp.Write("final.bin_tmp", "someone else's");

    KS_TempFile first;
    // "final.bin_tmp" is taken, so numbering starts at 1, and the second file gets 2.
    ASSERT_TRUE(first.OpenBeside(target));
    EXPECT_EQ(first.GetPath(), temp.File("final.bin_tmp1"));
    KS_TempFile second;
    ASSERT_TRUE(second.OpenBeside(target));
    EXPECT_EQ(second.GetPath(), temp.File("final.bin_tmp2"));
    EXPECT_FALSE(second.OpenBeside(target)) << "open twice";
    EXPECT_FALSE(KS_TempFile().OpenBeside(temp.File("missing/final.bin")));

    ASSERT_TRUE(first.Write("new", 3));
    EXPECT_TRUE(first.Discard());
    EXPECT_FALSE(first.IsOpen());
    EXPECT_FALSE(Exists(temp.File("final.bin_tmp1")));
    // GetPath still reports the name after the discard.
    EXPECT_EQ(first.GetPath(), temp.File("final.bin_tmp1")) << "kept after the close";
    EXPECT_FALSE(first.Discard()) << "nothing open";

    // Renamed first: the discard deletes the file under its new name.
    ASSERT_TRUE(second.Write("new", 3));
    // After the rename to moved.bin, Discard must delete moved.bin, and the old _tmp2 name must
    // not come back.
    ASSERT_TRUE(second.ReplaceTarget(temp.File("moved.bin")));
    EXPECT_TRUE(second.Discard());
    EXPECT_FALSE(Exists(temp.File("moved.bin")));
    EXPECT_FALSE(Exists(temp.File("final.bin_tmp2")));

    // Neither the target nor the unrelated file with the plain _tmp name is touched.
    EXPECT_EQ(Contents(target), "target");
    EXPECT_EQ(Contents(temp.File("final.bin_tmp")), "someone else's");
}

}  // namespace
