/*
 * Tests of the KS_Pack front end against loose files in a scratch folder. They cover whole and
 * partial loads into a KS_FileBuffer, what a failed load leaves behind, moving and deleting, path
 * splitting, and path resolution through folder redirects and a language subfolder. Most tests use
 * the process-wide instance from GetInstance, so any state it keeps carries from one test to the
 * next. The resolve test builds its own KS_Pack so its redirects and language folder stay local.
 * The reload test asks K_MemoryManager whether a replaced block is still classed as in use.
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
using ks::file::KS_FileBuffer;
using ks::file::KS_Pack;
using ks::test::TempFolder;

namespace {

// Views exactly bufSize bytes as text, so embedded zero bytes are kept and no terminator is
// needed; a null m_Data with zero size gives an empty string.
std::string Content(const KS_FileBuffer& b)
{
    return std::string(reinterpret_cast<const char*>(b.m_Data), b.bufSize);
}

TEST(PackFront, InitMakesTheProgramFolderCurrent)
{
    // The current folder is process-wide. It is moved into the scratch folder first so Init has to
    // visibly change it, and it is restored at the end so later tests see relative paths as
    // before.
    TempFolder temp;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(temp.Path());
    EXPECT_TRUE(KS_Pack::GetInstance()->Init());
    std::string program;
    ks::file::GetProgramDirectory(program);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(program));
    std::filesystem::current_path(before);
}

TEST(PackFront, LoadFileFromDisk)
{
    TempFolder temp;
    const std::string path = temp.Write("hello.txt", "hello");
    KS_FileBuffer buffer;
    ASSERT_TRUE(KS_Pack::GetInstance()->LoadFile(&buffer, path.c_str()));
    EXPECT_EQ(Content(buffer), "hello");
    // m_OwnsData set means the loaded bytes belong to the buffer itself.
    EXPECT_TRUE(buffer.m_OwnsData);
}

TEST(PackFront, FailedLoadLeavesTheBufferAsItWas)
{
    TempFolder temp;
    KS_FileBuffer empty;
    EXPECT_FALSE(KS_Pack::GetInstance()->LoadFile(&empty, temp.File("nowhere.txt").c_str()));
    EXPECT_EQ(empty.m_Data, nullptr);
    EXPECT_EQ(empty.bufSize, 0u);

    const std::string path = temp.Write("kept.txt", "kept");
    KS_FileBuffer full;
    ASSERT_TRUE(KS_Pack::GetInstance()->LoadFile(&full, path.c_str()));
    EXPECT_FALSE(KS_Pack::GetInstance()->LoadFile(&full, temp.File("nowhere.txt").c_str()));
    EXPECT_EQ(Content(full), "kept");
    EXPECT_FALSE(KS_Pack::GetInstance()->LoadFile(nullptr, path.c_str()));
    EXPECT_FALSE(KS_Pack::GetInstance()->LoadFile(&full, nullptr));
}

TEST(PackFront, ReloadFreesTheOldBlock)
{
    TempFolder temp;
    const std::string a = temp.Write("a.txt", "first");
    const std::string b = temp.Write("b.txt", "second file");
    KS_FileBuffer buffer;
    KS_Pack* pack = KS_Pack::GetInstance();
    ASSERT_TRUE(pack->LoadFile(&buffer, a.c_str()));
    // The old pointers are kept only to ask the memory manager afterwards; a class of 0 is what
    // these checks accept as "no longer held".
    const uint8_t* old = buffer.m_Data;
    ASSERT_TRUE(pack->LoadFile(&buffer, b.c_str()));
    EXPECT_EQ(Content(buffer), "second file");
    EXPECT_EQ(K_MemoryManager::GetInstance()->BlockClass(old), 0u) << "old block leaked";

    const uint8_t* whole = buffer.m_Data;
    // Offset 7, length 4 of "second file" is "file", counting s=0 through the space at 6 and f at
    // 7; a partial load also gives up the block of the earlier whole load.
    ASSERT_TRUE(pack->LoadFilePartial(&buffer, 7, 4, b.c_str()));
    EXPECT_EQ(Content(buffer), "file");
    EXPECT_EQ(K_MemoryManager::GetInstance()->BlockClass(whole), 0u) << "old block leaked";
}

TEST(PackFront, LoadFilePartial)
{
    TempFolder temp;
    const std::string path = temp.Write("digits", "0123456789");
    KS_FileBuffer buffer;
    KS_Pack* pack = KS_Pack::GetInstance();
    ASSERT_TRUE(pack->LoadFilePartial(&buffer, 2, 3, path.c_str()));
    EXPECT_EQ(Content(buffer), "234");
    // Offset 8 plus 3 bytes runs to 11, past the 10-byte file, so the load fails and the earlier
    // "234" stays.
    EXPECT_FALSE(pack->LoadFilePartial(&buffer, 8, 3, path.c_str()));
    EXPECT_EQ(Content(buffer), "234");
}

TEST(PackFront, DeleteAndMove)
{
    TempFolder temp;
    const std::string a = temp.Write("a", "A");
    const std::string b = temp.Write("b", "B");
    KS_Pack* pack = KS_Pack::GetInstance();
    // Moving onto an existing name fails and leaves both files; moving to the free name "c"
    // succeeds, and "c" can be deleted once but not a second time.
    EXPECT_FALSE(pack->MoveFile(a.c_str(), b.c_str()));
    EXPECT_TRUE(pack->MoveFile(a.c_str(), temp.File("c").c_str()));
    EXPECT_TRUE(pack->DeleteFile(temp.File("c").c_str()));
    EXPECT_FALSE(pack->DeleteFile(temp.File("c").c_str()));
    EXPECT_FALSE(pack->DeleteFile(nullptr));
}

TEST(PackFront, PathFunctions)
{
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
        const char* stripped;
    };
    // The cases expect StripExtension to cut at the last dot anywhere in the path, folder part
    // included, so "dir.v2/name" gives "dir" and a dotless path gives an empty string; presetting
    // "junk" shows the output is always overwritten.
    const Case cases[] = {
        {"ui/main.kss", "ui", "main.kss", "ui/main"},
        {"noext", "", "noext", ""},  // no dot at all: empty, not the path
        {"dir.v2/name", "dir.v2", "name", "dir"},
        {"a.b/c.d.e", "a.b", "c.d.e", "a.b/c.d"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        std::string directory, name, stripped = "junk";
        KS_Pack::GetDirectoryOf(directory, c.path);
        KS_Pack::GetFileNameOf(name, c.path);
        KS_Pack::StripExtension(stripped, c.path);
        EXPECT_EQ(directory, c.directory) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(stripped, c.stripped) << c.path;
    }
}

TEST(PackFront, ResolvePathWithRedirectAndLanguageFolder)
{
    TempFolder temp;
    const std::string from = temp.Path() + "/ui";
    const std::string to = temp.Path() + "/ui_hd";
    std::filesystem::create_directories(to + "/ko");
    temp.Write("ui_hd/both.txt", "hd");
    temp.Write("ui_hd/ko/both.txt", "ko");
    temp.Write("ui_hd/plain.txt", "hd");

    KS_Pack pack;
    std::string resolved;
    pack.ResolvePath(from + "/both.txt", resolved);
    EXPECT_EQ(resolved, from + "/both.txt") << "nothing set: the path itself";

    // A redirect replaces the folder part, and the rewritten path is used only when a file exists
    // there.
    pack.m_DirRedirects[from] = to;
    pack.ResolvePath(from + "/both.txt", resolved);
    EXPECT_EQ(resolved, to + "/both.txt");
    // A backslash path inside the redirect's destination matches no redirect key, so it comes back
    // exactly as given.
    const std::string unredirected = to + "\\plain.txt";
    pack.ResolvePath(unredirected, resolved);
    EXPECT_EQ(resolved, unredirected) << "a folder without a redirect is not rebuilt";
    pack.ResolvePath(from + "/missing.txt", resolved);
    EXPECT_EQ(resolved, from + "/missing.txt") << "a redirect to nothing keeps the path";

    // With a language folder set, a copy in that subfolder of the redirected folder wins; without
    // one the plain redirected file is used.
    pack.m_LangFolder = "ko/";
    pack.ResolvePath(from + "/both.txt", resolved);
    EXPECT_EQ(resolved, to + "/ko/both.txt");
    pack.ResolvePath(from + "/plain.txt", resolved);
    EXPECT_EQ(resolved, to + "/plain.txt") << "no language copy: the redirected file";

    KS_FileBuffer buffer;
    // LoadFile goes through the same resolution, so it reads the language copy.
    ASSERT_TRUE(pack.LoadFile(&buffer, (from + "/both.txt").c_str()));
    EXPECT_EQ(Content(buffer), "ko");
}

}  // namespace
