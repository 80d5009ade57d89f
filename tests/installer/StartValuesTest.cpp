// The temporary user data the installer window writes before its UI starts: the drive scan
// (through a stand-in for the system's drives) and the values of each start mode.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "Install.h"
#include "InstallerTestSupport.h"
#include "file/KS_UserData.h"

namespace w = ks::win32;
using ks::ui::KS_UserData;

namespace {

// The drives the scan sees: a mask and free bytes by root; the thread's error mode during the
// scan is recorded.
DWORD g_Mask = 0;
// Free bytes for each root. A root missing from the map counts as a failed query and FakeFree
// returns 0 for it.
std::map<std::string, uint64_t> g_Free;
// FakeFree records the thread's error mode, so the test can check that the scan set
// SEM_FAILCRITICALERRORS while it queried.
UINT g_ErrorModeSeen = 0;

// Drive bitmask as GetLogicalDrives returns it: bit 0 is A:, bit 2 is C:, bit 25 is Z:.
DWORD FakeDrives() { return g_Mask; }

uint64_t FakeFree(const std::string& root)
{
    g_ErrorModeSeen = GetThreadErrorMode();
    auto it = g_Free.find(root);
    return it != g_Free.end() ? it->second : 0;
}

// SetUp installs this source and TearDown clears it, so no other test sees the fake drives.
const w::KSS_DiskDriveSource kFakeDrives = {&FakeDrives, &FakeFree};

class StartValues : public ::testing::Test {
protected:
    void SetUp() override { w::SetDiskDriveSource(&kFakeDrives); }
    void TearDown() override { w::SetDiskDriveSource(nullptr); }
};

// Sizes are reported in whole units of 1,000,000 bytes, truncated. For example, 300*kUnit+999999
// bytes reports 300.
constexpr uint64_t kUnit = 1000000;

TEST_F(StartValues, DriveScanRows)
{
    const struct {
        const char* name;
        DWORD mask;
        std::map<std::string, uint64_t> free;
        std::vector<std::pair<std::string, int32_t>> drives;  // name, size, in order
        // Expected default: the first drive in letter order with more than 300 units. When none
        // qualifies, it is "C:\\", even when C: is absent (the failed-query case), and a size too
        // large for int32 is capped at INT32_MAX.
        const char* defaultDir;
    } cases[] = {
        {"one drive over 300", 1u << 2, {{"C:\\", 301 * kUnit}}, {{"C:\\", 301}}, "C:\\"},
        {"exactly 300 is not enough", (1u << 2) | (1u << 3), {{"C:\\", 300 * kUnit + 999999}, {"D:\\", 301 * kUnit}},
         {{"C:\\", 300}, {"D:\\", 301}}, "D:\\"},
        {"none qualifies", (1u << 2) | (1u << 3), {{"C:\\", 300 * kUnit}, {"D:\\", 0}}, {{"C:\\", 300}, {"D:\\", 0}},
         "C:\\"},
        {"first qualifying in letter order", (1u << 0) | (1u << 5) | (1u << 25),
         {{"A:\\", 0}, {"F:\\", 5000 * kUnit}, {"Z:\\", 9000 * kUnit}}, {{"A:\\", 0}, {"F:\\", 5000}, {"Z:\\", 9000}},
         "F:\\"},
        {"a failed query counts 0", 1u << 4, {}, {{"E:\\", 0}}, "C:\\"},
        {"huge free space stays positive", 1u << 2, {{"C:\\", UINT64_C(1) << 62}}, {{"C:\\", INT32_MAX}}, "C:\\"},
    };
    for (const auto& c : cases) {
        g_Mask = c.mask;
        g_Free = c.free;
        g_ErrorModeSeen = 0;
        KS_UserData data;
        w::ScanDiskDrives(data);
        // The count comes first, and the names and sizes are numbered from 1.
        EXPECT_EQ(data.GetTemp_Int("DiskDrives Count"), static_cast<int32_t>(c.drives.size())) << c.name;
        for (size_t n = 1; n <= c.drives.size(); ++n) {
            const std::string index = std::to_string(n);
            EXPECT_STREQ(data.GetTemp_String(("DiskDrives Name " + index).c_str()), c.drives[n - 1].first.c_str())
                << c.name << " " << n;
            EXPECT_EQ(data.GetTemp_Int(("DiskDrives Size " + index).c_str()), c.drives[n - 1].second)
                << c.name << " " << n;
        }
        // Nothing is written past the last drive.
        EXPECT_FALSE(data.IsTemp_String(("DiskDrives Name " + std::to_string(c.drives.size() + 1)).c_str()));
        EXPECT_STREQ(data.GetTemp_String("Default Install Dir"), c.defaultDir) << c.name;
        // Checked in every case: the scan suppressed the system's critical-error box while it
        // queried.
        EXPECT_TRUE(g_ErrorModeSeen & SEM_FAILCRITICALERRORS) << c.name << ": no system box for an empty drive";
    }
    // After the scans, the thread's error mode no longer has the flag.
    EXPECT_FALSE(GetThreadErrorMode() & SEM_FAILCRITICALERRORS) << "the error mode is put back";
}

// With no drives, only a count of 0 is written and there is no default folder, unlike "none
// qualifies", which falls back to "C:\\".
TEST_F(StartValues, NoDrivesWritesOnlyTheCount)
{
    g_Mask = 0;
    KS_UserData data;
    w::ScanDiskDrives(data);
    EXPECT_TRUE(data.IsTemp_Int("DiskDrives Count"));
    EXPECT_EQ(data.GetTemp_Int("DiskDrives Count"), 0);
    EXPECT_FALSE(data.IsTemp_String("DiskDrives Name 1"));
    EXPECT_FALSE(data.IsTemp_String("Default Install Dir"));
}

TEST_F(StartValues, InstallAndUninstallModesScanTheDrives)
{
    g_Mask = 1u << 2;
    g_Free = {{"C:\\", 500 * kUnit}};
    for (const int32_t mode : {w::START_INSTALL, w::START_UNINSTALL}) {
        for (const bool other : {false, true}) {
            KS_UserData data;
            // The entry name has no entry behind it. Install and uninstall modes never load data,
            // so it does not matter here.
            w::WriteStartValues(data, mode, other, "KelvraTest no such entry");
            // Both modes write IsUninstall 0 and a URL TYPE of 0, and Overlap EXE follows the
            // other-instance flag.
            EXPECT_EQ(data.GetTemp_Int("IsUninstall"), 0) << mode;
            EXPECT_EQ(data.GetTemp_Int("Overlap EXE"), other ? 1 : 0) << mode;
            EXPECT_TRUE(data.IsTemp_Int("URL TYPE"));
            EXPECT_EQ(data.GetTemp_Int("URL TYPE"), 0);
            EXPECT_EQ(data.GetTemp_Int("DiskDrives Count"), 1) << mode;
            EXPECT_STREQ(data.GetTemp_String("Default Install Dir"), "C:\\") << mode;
            EXPECT_EQ(data.GetPath(), "") << "nothing loaded outside mode 2";
        }
    }
}

TEST_F(StartValues, RelocatedUninstallerLoadsTheInstalledDataBeforeItsValues)
{
    kelvra_test::ScratchDir folder(L"start_values");
    const std::string file = folder.Narrow() + "\\dorva_data.dat";
    {
        KS_UserData saved;
        saved.Set_String("Install Dir", "D:\\Quor Games");
        ASSERT_TRUE(saved.Save(file.c_str()));
    }
    kelvra_test::UninstallEntry entry("StartValues");
    ASSERT_TRUE(entry.Write(folder.Narrow().c_str()));

    g_Mask = 1u << 2;
    g_Free = {{"C:\\", 500 * kUnit}};
    // A document loaded before: the installed one replaces it, and the values survive that.
    KS_UserData data;
    kelvra_test::ScratchDir earlier(L"start_values_earlier");
    // Loading from an empty folder still sets a path, which the installed data must replace.
    data.Load((earlier.Narrow() + "\\other.dat").c_str());
    // The 7 becomes 1 at 420, which shows that the start values are written after the installed
    // data is loaded.
    data.SetTemp_Int("Overlap EXE", 7);
    w::WriteStartValues(data, w::START_RELOCATED, true, entry.Name());
    // The data's path is now the file saved in the entry's Launcher folder.
    EXPECT_EQ(data.GetPath(), file);
    EXPECT_STREQ(data.Get_String("Install Dir"), "D:\\Quor Games");
    EXPECT_EQ(data.GetTemp_Int("IsUninstall"), 1);
    EXPECT_EQ(data.GetTemp_Int("Overlap EXE"), 1);
    EXPECT_TRUE(data.IsTemp_Int("URL TYPE"));
    // Relocated mode does not scan the drives.
    EXPECT_FALSE(data.IsTemp_Int("DiskDrives Count")) << "no drives in mode 2";
    EXPECT_FALSE(data.IsTemp_String("Default Install Dir"));
}

TEST_F(StartValues, RelocatedUninstallerWithoutInstalledDataStillMarksItself)
{
    kelvra_test::UninstallEntry entry("StartValuesNone");
    KS_UserData data;
    // The entry is never written, so nothing is loaded and the path stays empty, yet IsUninstall
    // is still 1.
    w::WriteStartValues(data, w::START_RELOCATED, false, entry.Name());
    EXPECT_EQ(data.GetPath(), "");
    EXPECT_EQ(data.GetTemp_Int("IsUninstall"), 1);
    EXPECT_EQ(data.GetTemp_Int("Overlap EXE"), 0);
}

}  // namespace
