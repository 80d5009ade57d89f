#include "win32/Win32File.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using ks::win32::Get_WinUtil;
using ks::win32::Win32File;

namespace {

std::string CurrentDirectory()
{
    char dir[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, dir);
    return dir;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Win32File, KnowsTheExecutable)
{
    Win32File* util = Get_WinUtil();
    ASSERT_NE(util, nullptr);
    EXPECT_EQ(Get_WinUtil(), util);

    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string folder = module;
    const size_t cut = folder.find_last_of('\\');
    ASSERT_NE(cut, std::string::npos);
    folder.resize(cut);
    for (char& c : folder)
        c = c == '\\' ? '/' : c;

    EXPECT_STREQ(util->Get_MainExe(), "test_win32.exe");
    EXPECT_EQ(std::string(util->Get_BackupDir()), folder);
    EXPECT_STREQ(util->Get_WorkDir(), util->Get_BackupDir());
    EXPECT_EQ(std::string(util->Get_BackupDir()).find('\\'), std::string::npos);
    EXPECT_EQ(util->GetHwnd(), nullptr);
}

TEST(Win32File, WorkDirectory)
{
    Win32File* util = Get_WinUtil();
    ASSERT_NE(util, nullptr);
    ASSERT_TRUE(util->Set_CurrentDirectory());
    const std::string start = CurrentDirectory();

    // Too short: nothing changes.
    EXPECT_FALSE(util->Set_WorkDir("D:"));
    EXPECT_EQ(CurrentDirectory(), start);
    EXPECT_STREQ(util->Get_WorkDir(), util->Get_BackupDir());

    // Created when missing, stored as given (forward slashes), made current with backslashes.
    std::string target = util->Get_BackupDir();
    target += "/workdir_test";
    RemoveDirectoryA((target + "/X").c_str());
    RemoveDirectoryA(target.c_str());
    CreateDirectoryA(target.c_str(), nullptr);
    target += "/X";
    EXPECT_TRUE(util->Set_WorkDir(target.c_str()));
    EXPECT_EQ(std::string(util->Get_WorkDir()), target);
    EXPECT_EQ(std::string(util->Get_Dir()), target);
    std::string backslashed = target;
    for (char& c : backslashed)
        c = c == '/' ? '\\' : c;
    EXPECT_EQ(CurrentDirectory(), backslashed);

    // Over 255 characters would be cut to another folder: refused.
    const std::string tooLong = "C:/" + std::string(300, 'd');
    EXPECT_FALSE(util->Set_WorkDir(tooLong.c_str()));
    EXPECT_EQ(std::string(util->Get_WorkDir()), target);

    // A folder that cannot be made (its parent is a file): false, work folder and
    // current directory as they were.
    const std::string blocker = std::string(util->Get_BackupDir()) + "/workdir_blocker.txt";
    std::ofstream(blocker) << "x";
    EXPECT_FALSE(util->Set_WorkDir((blocker + "/sub").c_str()));
    EXPECT_EQ(std::string(util->Get_WorkDir()), target);
    EXPECT_EQ(CurrentDirectory(), backslashed);
    DeleteFileA(blocker.c_str());
    EXPECT_TRUE(util->Set_WorkDir(target.c_str()));

    // No argument repeats the last request.
    util->Restore_Dir();
    EXPECT_EQ(CurrentDirectory(), start);
    EXPECT_TRUE(util->Set_WorkDir(nullptr));
    EXPECT_EQ(CurrentDirectory(), backslashed);

    util->Restore_Dir();
    EXPECT_STREQ(util->Get_WorkDir(), util->Get_BackupDir());
    EXPECT_EQ(CurrentDirectory(), start);
    RemoveDirectoryA(backslashed.c_str());
}

TEST(Win32File, TextModeFiles)
{
    Win32File* util = Get_WinUtil();
    ASSERT_NE(util, nullptr);
    ASSERT_TRUE(util->Set_CurrentDirectory());
    const std::string path = std::string(util->Get_BackupDir()) + "/win32file_test.txt";

    EXPECT_TRUE(util->SaveFile(path.c_str(), "a\nb\n", 4));
    EXPECT_EQ(ReadBytes(path), "a\r\nb\r\n");

    // The size is what arrived after CR LF became LF, and the text is terminated.
    int32_t size = -1;
    uint8_t* data = util->LoadFile(path.c_str(), &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 4);
    EXPECT_STREQ(reinterpret_cast<char*>(data), "a\nb\n");
    free(data);

    EXPECT_FALSE(util->SaveFile(nullptr, "x", 1));
    EXPECT_FALSE(util->SaveFile(path.c_str(), nullptr, 1));
    size = -1;
    EXPECT_EQ(util->LoadFile((path + ".missing").c_str(), &size), nullptr);
    EXPECT_EQ(size, -1);
    EXPECT_EQ(util->LoadFile(nullptr, &size), nullptr);
    DeleteFileA(path.c_str());
}

// A write that fails (no room left) is not reported as success.
TEST(Win32File, SaveFileReportsAFailedWrite)
{
    Win32File* util = Get_WinUtil();
    ASSERT_NE(util, nullptr);
    // Wine shows the host's device that is always full through drive Z:.
    const char* full = "Z:\\dev\\full";
    FILE* probe = fopen(full, "w");
    if (probe)
        fclose(probe);
    else
        GTEST_SKIP() << "no always-full device here (Wine's Z:\\dev\\full)";
    const std::string data(64 * 1024, 'x');
    EXPECT_FALSE(util->SaveFile(full, data.data(), static_cast<int32_t>(data.size())));
}

}  // namespace
