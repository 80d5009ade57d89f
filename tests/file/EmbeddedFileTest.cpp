/*
 * Tests the embedded-resource fallback of the file layer. Names registered once per suite are
 * matched by file name alone, whatever the folder. A global switch decides whether they are read
 * before the disk or only when the disk has no such file. The suite checks direct lookup, the
 * order ReadFile follows, the identity Identify reports, and the pack's whole and partial loads.
 * TearDown turns embedded reading off after every test, so a test that needs it on must switch it
 * on itself.
 */
#include "file/KS_FileBuffer.h"
#include "file/KS_FileBufferManager.h"
#include "file/KS_FileSystem.h"
#include "file/KS_Pack.h"

#include "TempFolder.h"
#include "base/K_MemoryManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using ks::base::K_MemoryManager;
using ks::file::KS_FileSystem;
using ks::test::TempFolder;

namespace {

// Resources of test_file.rc.
const std::string kNote = "embedded note\r\n";
const std::string kScript = "print('embedded script')";

class EmbeddedFiles : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the registrations hold for every test. Registering a name
    // again replaces its earlier number. A name whose number has no resource is still never found.
    static void SetUpTestSuite()
    {
        ks::file::RegisterEmbeddedFile("note.txt", 201);
        ks::file::RegisterEmbeddedFile("main_install.lua", 999);  // replaced below
        ks::file::RegisterEmbeddedFile("main_install.lua", 202);
        ks::file::RegisterEmbeddedFile("ghost.txt", 299);  // no such resource
    }
    void TearDown() override { ks::file::SetEmbeddedFilesEnabled(false); }

    // Reads through KS_FileSystem::ReadFile and frees the returned block through K_MemoryManager.
    // It returns "<failed>" so that a failed read compares unequal to any expected content.
    static std::string Read(const std::string& path)
    {
        uint8_t* data = nullptr;
        uint32_t size = 0;
        if (!KS_FileSystem::ReadFile(data, size, path))
            return "<failed>";
        std::string text(reinterpret_cast<const char*>(data), size);
        K_MemoryManager::GetInstance()->Free(data);
        return text;
    }
};

TEST_F(EmbeddedFiles, ResourceFoundByFileNameWhateverTheFolder)
{
    struct Case {
        const char* path;
        const std::string* content;  // null: not found
    };
    const Case cases[] = {
        {"note.txt", &kNote},
        {"some/folder/note.txt", &kNote},
        {"C:\\any\\where\\main_install.lua", &kScript},
        {"NOTE.txt", nullptr},  // names compare case-sensitively
        {"ghost.txt", nullptr},
        {"unregistered.txt", nullptr},
    };
    for (const Case& c : cases) {
        uint8_t* data = nullptr;
        uint32_t size = 0;
        // Only the file-name part of the path is matched, so all three folder forms find their
        // resource. A name in another case, or one with no resource behind it, is not found.
        const bool found = ks::file::LoadResourceFile(data, size, c.path);
        ASSERT_EQ(found, c.content != nullptr) << c.path;
        if (found) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), *c.content) << c.path;
            K_MemoryManager::GetInstance()->Free(data);
        }
    }
}

TEST_F(EmbeddedFiles, EmbeddedBeforeDiskOnlyWhenEnabled)
{
    TempFolder temp;
    std::filesystem::create_directories(temp.Path() + "/script");
    const std::string onDisk = temp.Write("script/main_install.lua", "print('disk')");

    // The same disk path gives the disk's text while embedded reading is off. It gives the
    // embedded script once reading is on, because only the file name main_install.lua is matched.
    ks::file::SetEmbeddedFilesEnabled(false);
    EXPECT_EQ(Read(onDisk), "print('disk')");
    ks::file::SetEmbeddedFilesEnabled(true);
    EXPECT_EQ(Read(onDisk), kScript);
}

TEST_F(EmbeddedFiles, EmbeddedIsTheLastResortWhenDisabled)
{
    TempFolder temp;
    // With reading off, a path with no file on disk still gets the embedded note as a last resort.
    // A registered name without a resource still fails.
    ks::file::SetEmbeddedFilesEnabled(false);
    EXPECT_EQ(Read(temp.File("note.txt")), kNote);
    EXPECT_EQ(Read(temp.File("ghost.txt")), "<failed>");
}

// Identify names the file ReadFile reads: the embedded one by its file name, whatever the folder,
// first when embedded reading is on; the disk's first otherwise, the embedded one last.
TEST_F(EmbeddedFiles, IdentifyFollowsTheReadOrder)
{
    TempFolder temp;
    const std::string onDisk = temp.Write("note.txt", "disk note");
    auto id = [](const std::string& path) {
        std::string identity;
        return KS_FileSystem::Identify(path, identity) ? identity : std::string("<none>");
    };
    ks::file::SetEmbeddedFilesEnabled(true);
    EXPECT_NE(id("note.txt"), "<none>");
    EXPECT_EQ(id(onDisk), id("note.txt"));
    EXPECT_EQ(id("some/folder/note.txt"), id("note.txt"));
    EXPECT_NE(id(temp.File("NOTE.txt")), id("note.txt"));  // the disk's, in another case
    ks::file::SetEmbeddedFilesEnabled(false);
    // With reading off, the disk file answers for onDisk. Two missing paths that share the file
    // name note.txt both fall back to the same embedded note.
    EXPECT_NE(id(onDisk), id("missing/note.txt"));
    // The test expects the disk lookup of NOTE.txt in the temp folder to reach the note.txt
    // written above.
    EXPECT_EQ(id(temp.File("NOTE.txt")), id(onDisk));
    EXPECT_EQ(id("missing/note.txt"), id("other/note.txt"));
    EXPECT_EQ(id(temp.File("ghost.txt")), "<none>");
}

TEST_F(EmbeddedFiles, PackFrontReadsEmbeddedWholeButNeverPartially)
{
    ks::file::KS_FileBufferManager* pool = ks::file::KS_FileBufferManager::GetInstance();
    ks::file::KS_FileBuffer* buffer = pool->New();
    ks::file::KS_Pack* pack = ks::file::KS_Pack::GetInstance();

    // Embedded reading is off after TearDown, and this path has no disk file, so the pack falls
    // back to the embedded note. The buffer owns its copy of the data.
    ASSERT_TRUE(pack->LoadFile(buffer, "missing/dir/note.txt"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->m_Data), buffer->bufSize), kNote);
    EXPECT_TRUE(buffer->m_OwnsData);

    const uint8_t* before = buffer->m_Data;
    // A partial load never comes from an embedded resource, so this fails even though the whole
    // load of the same path succeeded.
    EXPECT_FALSE(pack->LoadFilePartial(buffer, 0, 4, "missing/dir/note.txt"));
    EXPECT_EQ(buffer->m_Data, before) << "a failed load leaves the buffer as it was";
    EXPECT_EQ(buffer->bufSize, kNote.size());
    pool->Release(buffer);
}

}  // namespace
