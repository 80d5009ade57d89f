// Loading the user data of an earlier install through a test uninstall entry.
#include "InstalledUserData.h"

#include "file/KS_UserData.h"
#include "InstallerTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using ks::ui::KS_UserData;
using ks::win32::LoadInstalledUserData;
using kelvra_test::UninstallEntry;

namespace {

// The folder recorded under "Launcher" in the entry is where dorva_data.dat is looked for. The
// document's path is set to that file, and its saved "Install Dir" value is read back.
TEST(InstalledUserData, LoadsTheFileInTheRecordedLauncherFolder)
{
    kelvra_test::ScratchDir folder(L"installed");
    const std::string file = folder.Narrow() + "\\dorva_data.dat";
    {
        KS_UserData saved;
        saved.Set_String("Install Dir", "C:\\Quor Games");
        ASSERT_TRUE(saved.Save(file.c_str()));
    }
    UninstallEntry entry("UserData");
    ASSERT_TRUE(entry.Write(folder.Narrow().c_str()));

    KS_UserData data;
    EXPECT_TRUE(LoadInstalledUserData(&data, entry.Name()));
    EXPECT_EQ(data.GetPath(), file);
    EXPECT_STREQ(data.Get_String("Install Dir"), "C:\\Quor Games");
}

TEST(InstalledUserData, NothingLoadedWithoutAnEntryOrALauncherFolder)
{
    UninstallEntry entry("UserData");
    KS_UserData data;
    data.SetTemp_Int("IsUninstall", 1);
    // The first call runs before anything is written, so there is no entry. Each failing call
    // below must leave the document untouched: its path stays empty and the temp int survives. A
    // null document also gives false.
    EXPECT_FALSE(LoadInstalledUserData(&data, entry.Name()));  // no entry

    // An empty "Launcher" value counts as no folder.
    ASSERT_TRUE(entry.Write(""));
    EXPECT_FALSE(LoadInstalledUserData(&data, entry.Name()));
    EXPECT_EQ(data.GetPath(), "");
    EXPECT_EQ(data.GetTemp_Int("IsUninstall"), 1);
    EXPECT_FALSE(LoadInstalledUserData(nullptr, entry.Name()));
}

// A recorded folder without the file still returns true. The path is set to where the file would
// be, and the document has no values.
TEST(InstalledUserData, RecordedFolderWithoutTheFileGivesAnEmptyDocument)
{
    kelvra_test::ScratchDir folder(L"installed_empty");
    UninstallEntry entry("UserData");
    ASSERT_TRUE(entry.Write(folder.Narrow().c_str()));
    KS_UserData data;
    EXPECT_TRUE(LoadInstalledUserData(&data, entry.Name()));
    EXPECT_EQ(data.GetPath(), folder.Narrow() + "\\dorva_data.dat");
    EXPECT_EQ(data.Get_String("Install Dir"), nullptr);
}

}  // namespace
