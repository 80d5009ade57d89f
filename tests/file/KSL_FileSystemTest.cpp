// The script file globals as C++ functions: null texts, results past what the file system
// gives, folders with attributes, and the log lines.
#include "file/KSL_FileSystem.h"

#include "TempFolder.h"
#include "WriterTestFiles.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

using ks::file::KSL_FileSystem;
using ks::test::TempFolder;

namespace {

// Widens each char on its own into a wchar_t, so only ASCII paths convert correctly for the wide
// Windows calls below.
std::wstring Wide(const std::string& path) { return std::wstring(path.begin(), path.end()); }

// Each global is called with a null text in each text argument in turn; each must return null,
// false or 0 instead of touching the text.
TEST(ScriptFileGlobals, NullTextsGiveTheEmptyResult)
{
    EXPECT_EQ(KSL_FileSystem::File_GetDirectory(nullptr), nullptr);
    EXPECT_FALSE(KSL_FileSystem::File_IsFileExist(nullptr));
    EXPECT_FALSE(KSL_FileSystem::File_IsDirExist(nullptr));
    EXPECT_EQ(KSL_FileSystem::File_Size(nullptr), 0u);
    EXPECT_FALSE(KSL_FileSystem::File_Delete(nullptr));
    EXPECT_FALSE(KSL_FileSystem::File_Rename(nullptr, "x"));
    EXPECT_FALSE(KSL_FileSystem::File_Rename("x", nullptr));
    EXPECT_FALSE(KSL_FileSystem::File_Copy(nullptr, "x"));
    EXPECT_FALSE(KSL_FileSystem::File_Copy("x", nullptr));
    EXPECT_FALSE(KSL_FileSystem::File_MakeDir(nullptr));
    EXPECT_EQ(KSL_FileSystem::File_FindFirst_Ext(nullptr, "txt"), nullptr);
    EXPECT_EQ(KSL_FileSystem::File_FindFirst_Ext(".", nullptr), nullptr);
}

// Longer than a scratch slot of the memory manager (1,023 characters).
TEST(ScriptFileGlobals, DirectoryOfALongPathComesBackWhole)
{
    // Mixed separators: the expected folder keeps its backslash before "sub", and the cut falls at
    // the last '/' or '\\' whichever it is.
    const std::string folder = "C:/" + std::string(3000, 'd') + "\\sub";
    EXPECT_EQ(std::string(KSL_FileSystem::File_GetDirectory((folder + "/name.txt").c_str())), folder);
    // A name with no separator gives an empty text, not null, unlike the null input above.
    EXPECT_STREQ(KSL_FileSystem::File_GetDirectory("name.txt"), "");
}

TEST(ScriptFileGlobals, SizeFromFourGibibytesIsTheLargestUint)
{
    TempFolder temp;
    // Each case pairs a file length with the size File_Size must report; lengths of 4 GiB and
    // above clamp to 0xFFFFFFFF.
    const struct {
        LONGLONG size;
        uint32_t expected;
    } cases[] = {
        {5, 5},
        {0xFFFFFFFFLL, 0xFFFFFFFFu},
        {0x100000000LL, 0xFFFFFFFFu},
        {0x100000005LL, 0xFFFFFFFFu},  // the low 32 bits would say 5
    };
    for (const auto& c : cases) {
        // The same path every round; CREATE_ALWAYS recreates it, and it is deleted at the end of
        // each round.
        const std::string path = temp.File("sparse.bin");
        // A sparse file: no 4 GiB written.
        HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        LARGE_INTEGER end;
        end.QuadPart = c.size;
        // Moving the pointer past the end and calling SetEndOfFile extends the file to exactly
        // c.size bytes.
        ASSERT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file)) << c.size;
        CloseHandle(file);
        EXPECT_EQ(KSL_FileSystem::File_Size(path.c_str()), c.expected) << c.size;
        DeleteFileW(Wide(path).c_str());
    }
    // A missing file reports 0, the same as an empty one.
    EXPECT_EQ(KSL_FileSystem::File_Size(temp.File("missing").c_str()), 0u);
}

// The directory bit decides, whatever else the folder carries.
TEST(ScriptFileGlobals, DirExistTestsTheDirectoryBit)
{
    TempFolder temp;
    const std::string plain = temp.File("plain");
    const std::string hidden = temp.File("hidden");
    const std::string readOnly = temp.File("readonly");
    for (const std::string& folder : {plain, hidden, readOnly})
        ASSERT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr));
    // SetFileAttributesW sets the whole attribute mask; the directory bit stays because it cannot
    // be changed this way.
    SetFileAttributesW(Wide(hidden).c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesW(Wide(readOnly).c_str(), FILE_ATTRIBUTE_READONLY);
    const std::string file = temp.Write("file.txt", "x");
    EXPECT_TRUE(KSL_FileSystem::File_IsDirExist(plain.c_str()));
    EXPECT_TRUE(KSL_FileSystem::File_IsDirExist(hidden.c_str()));
    EXPECT_TRUE(KSL_FileSystem::File_IsDirExist(readOnly.c_str()));
    EXPECT_FALSE(KSL_FileSystem::File_IsDirExist(file.c_str()));
    EXPECT_FALSE(KSL_FileSystem::File_IsDirExist(temp.File("missing").c_str()));
    // Wine keeps the hidden bit of a folder (not its read-only bit): the folder really carries more than 16.
    EXPECT_NE(GetFileAttributesW(Wide(hidden).c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    // Clears the read-only bit again before temp goes out of scope.
    SetFileAttributesW(Wide(readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(ScriptFileGlobals, MakeDirReportsTheRealResult)
{
    TempFolder temp;
    // Mixed separators, and none of a, b or c exist yet: every level is created and the call
    // reports true.
    EXPECT_TRUE(KSL_FileSystem::File_MakeDir(temp.File("a/b\\c").c_str()));
    EXPECT_TRUE(KSL_FileSystem::File_IsDirExist(temp.File("a/b/c").c_str()));
    // A folder that already exists counts as success.
    EXPECT_TRUE(KSL_FileSystem::File_MakeDir(temp.File("a/b").c_str()));
    temp.Write("file", "x");
    EXPECT_FALSE(KSL_FileSystem::File_MakeDir(temp.File("file/below").c_str()));
    EXPECT_FALSE(KSL_FileSystem::File_IsFileExist(temp.File("file/below").c_str()));
}

TEST(ScriptFileGlobals, LogTakesTheTextAsAnArgumentAndCompareLogsNulls)
{
    kstest::LogCapture log;
    // The format specifiers are printed as they stand, which shows the text is passed as an
    // argument and not used as the format.
    KSL_FileSystem::File_Log("100%s %d %n");
    // A null text logs no line: the expected output below has none for it.
    KSL_FileSystem::File_Log(nullptr);
    // The logged name is the argument position, "a" for the first and "b" for the second, not the
    // text passed; equal and unequal texts log nothing.
    EXPECT_FALSE(KSL_FileSystem::File_Compare_String(nullptr, "b"));
    EXPECT_FALSE(KSL_FileSystem::File_Compare_String("a", nullptr));
    EXPECT_TRUE(KSL_FileSystem::File_Compare_String("a", "a"));
    EXPECT_FALSE(KSL_FileSystem::File_Compare_String("a", "ab"));
    EXPECT_EQ(log.Take(), "[KSL_FileSystem::Log] ## LUA : 100%s %d %n\n"
                          "[KSL_FileSystem::Compare_String] ## Compare_String a : NULL\n"
                          "[KSL_FileSystem::Compare_String] ## Compare_String b : NULL\n");
}

}  // namespace
