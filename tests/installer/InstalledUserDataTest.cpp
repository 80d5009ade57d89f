// Loading the user data of an earlier install through a test uninstall entry.
#include "InstalledUserData.h"

#include "file/KS_UserData.h"
#include "win32/KS_Registry_Win32.h"
#include "../win32/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using ks::ui::KS_UserData;
using ks::win32::KS_Registry_Win32;
using ks::win32::LoadInstalledUserData;

namespace {

// An uninstall entry of this process only, removed before and after the test.
class InstalledEntry {
public:
    InstalledEntry() : m_Name("KelvraTest UserData " + std::to_string(GetCurrentProcessId())) { Remove(); }
    ~InstalledEntry() { Remove(); }
    const char* Name() const { return m_Name.c_str(); }
    bool Write(const char* launcher)
    {
        KS_Registry_Win32 registry;
        registry.Create_Install(m_Name);
        registry.Add_Value_String("Launcher", launcher);
        registry.Add_Value_String("DisplayName", "test");
        return registry.Write_Reg();
    }

private:
    void Remove()
    {
        KS_Registry_Win32 registry;
        registry.Create_Install(m_Name);
        registry.Del_Reg();
    }
    std::string m_Name;
};

TEST(InstalledUserData, LoadsTheFileInTheRecordedLauncherFolder)
{
    kelvra_test::ScratchDir folder(L"installed");
    const std::string file = folder.Narrow() + "\\dorva_data.dat";
    {
        KS_UserData saved;
        saved.Set_String("Install Dir", "C:\\Quor Games");
        ASSERT_TRUE(saved.Save(file.c_str()));
    }
    InstalledEntry entry;
    ASSERT_TRUE(entry.Write(folder.Narrow().c_str()));

    KS_UserData data;
    EXPECT_TRUE(LoadInstalledUserData(&data, entry.Name()));
    EXPECT_EQ(data.GetPath(), file);
    EXPECT_STREQ(data.Get_String("Install Dir"), "C:\\Quor Games");
}

TEST(InstalledUserData, NothingLoadedWithoutAnEntryOrALauncherFolder)
{
    InstalledEntry entry;
    KS_UserData data;
    data.SetTemp_Int("IsUninstall", 1);
    EXPECT_FALSE(LoadInstalledUserData(&data, entry.Name()));  // no entry

    ASSERT_TRUE(entry.Write(""));
    EXPECT_FALSE(LoadInstalledUserData(&data, entry.Name()));
    EXPECT_EQ(data.GetPath(), "");
    EXPECT_EQ(data.GetTemp_Int("IsUninstall"), 1);
    EXPECT_FALSE(LoadInstalledUserData(nullptr, entry.Name()));
}

TEST(InstalledUserData, RecordedFolderWithoutTheFileGivesAnEmptyDocument)
{
    kelvra_test::ScratchDir folder(L"installed_empty");
    InstalledEntry entry;
    ASSERT_TRUE(entry.Write(folder.Narrow().c_str()));
    KS_UserData data;
    EXPECT_TRUE(LoadInstalledUserData(&data, entry.Name()));
    EXPECT_EQ(data.GetPath(), folder.Narrow() + "\\dorva_data.dat");
    EXPECT_EQ(data.Get_String("Install Dir"), nullptr);
}

}  // namespace
