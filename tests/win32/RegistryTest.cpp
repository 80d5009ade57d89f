// Registry writer: the value queue, its order, and real writes, reads and deletes
// under test keys that every test removes before and after itself.
#include "win32/KS_Registry_Win32.h"
#include "win32/WinUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using ks::win32::KS_Registry_Win32;
using ks::win32::KSS_Registry_Data;

namespace {

// The same view flag the writer adds to its key opens, so the helpers below see exactly the keys
// it writes.
constexpr REGSAM kView = KS_Registry_Win32::kView;

// Keys of this process only, so that two runs in one prefix do not meet.
std::string Own()
{
    return "KelvraTest\\" + std::to_string(GetCurrentProcessId());
}

std::string Sub(const char* rest)
{
    return Own() + "\\" + rest;
}

std::string Scheme()
{
    // A protocol scheme name carrying the process id, so parallel runs use separate
    // HKEY_CLASSES_ROOT keys.
    return "kelvratest-" + std::to_string(GetCurrentProcessId());
}

// What the writer opens under the 32-bit view, in a 32-bit or a 64-bit process alike.
std::string InView(HKEY root, const std::string& path, REGSAM view = kView)
{
    // Only paths opened with the writer's view go through ViewPath, which drops an explicit
    // WOW6432Node segment under HKEY_LOCAL_MACHINE; a path for any other view is used as given.
    return view == kView ? KS_Registry_Win32::ViewPath(root, path) : path;
}

void DeleteTree(HKEY root, const std::string& path)
{
    // A missing key makes every step here fail without effect, so cleaning a key that was never
    // written is harmless.
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, InView(root, path).c_str(), 0, KEY_ALL_ACCESS | kView, &key) ==
        ERROR_SUCCESS) {
        // With a null subkey RegDeleteTreeA empties the key of its values and subkeys but keeps
        // the key itself, which the next call then removes.
        RegDeleteTreeA(key, nullptr);
        RegCloseKey(key);
    }
    RegDeleteKeyExA(root, InView(root, path).c_str(), kView, 0);
}

// The view defaults to the writer's; tests pass KEY_WOW64_64KEY to look at the raw 64-bit layout,
// with the path taken literally.
bool KeyExists(HKEY root, const std::string& path, REGSAM view = kView)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, InView(root, path, view).c_str(), 0, KEY_READ | view, &key) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

struct RawValue {
    bool found = false;
    DWORD type = 0;
    std::vector<unsigned char> bytes;
};

// Queries twice, first for the size only and then into a buffer of that size; found stays false
// when the key or the value is missing.
RawValue ReadRaw(HKEY root, const std::string& path, const char* name)
{
    RawValue v;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, InView(root, path).c_str(), 0, KEY_READ | kView, &key) != ERROR_SUCCESS)
        return v;
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS) {
        v.bytes.resize(size);
        v.found = RegQueryValueExA(key, name, nullptr, &v.type, v.bytes.data(), &size) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return v;
}

// Takes the bytes up to the first zero as text; empty data gives an empty string.
std::string Text(const RawValue& v)
{
    return v.bytes.empty() ? std::string() : std::string(reinterpret_cast<const char*>(v.bytes.data()));
}

// Creates the key when it is missing, in the writer's view; it returns void because ASSERT_EQ may
// only be used in functions returning void.
void WriteRaw(HKEY root, const std::string& path, const char* name, DWORD type, const void* data,
              DWORD size)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, InView(root, path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | kView,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

std::vector<std::string> EnumNames(HKEY root, const std::string& path)
{
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, InView(root, path).c_str(), 0, KEY_READ | kView, &key) != ERROR_SUCCESS)
        return names;
    // Enumerates by index until RegEnumValueA fails, which is how the end of the list shows; the
    // names keep the order the registry reports.
    for (DWORD i = 0;; ++i) {
        char name[256];
        // Reset on every pass because RegEnumValueA overwrites it with the length of the name it
        // returned.
        DWORD length = sizeof(name);
        if (RegEnumValueA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    RegCloseKey(key);
    return names;
}

class Registry : public ::testing::Test {
protected:
    // Cleaning both before and after keeps keys left by an interrupted earlier run from affecting
    // the test.
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean()
    {
        DeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\" + Own());
        DeleteTree(HKEY_CURRENT_USER, "Software\\" + Own());
        // The user hive's Wow6432Node copy is cleaned as well, because KeyPrefixes writes there.
        DeleteTree(HKEY_CURRENT_USER, "Software\\Wow6432Node\\" + Own());
        DeleteTree(HKEY_CLASSES_ROOT, Scheme());
        // The shared parents go once no run holds keys below them.
        RegDeleteKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\KelvraTest", kView, 0);
        // RegDeleteKeyExA fails on a key that still has subkeys, so each shared parent stays while
        // another process's id key remains below it.
        RegDeleteKeyExA(HKEY_CURRENT_USER, "Software\\KelvraTest", kView, 0);
        RegDeleteKeyExA(HKEY_CURRENT_USER, "Software\\Wow6432Node\\KelvraTest", kView, 0);
    }
};

// ---- the queue ----

TEST(RegistryQueue, NamesInByteOrder)
{
    KS_Registry_Win32 r;
    // Names are added out of order, in both cases and with a leading underscore, to show the queue
    // sorts them on insertion.
    for (const char* name : {"Version", "alpha", "Zeta", "AutoRun", "DisplayName", "Directory", "DisplayIcon", "_x"})
        r.Add_Value_String(name, "v");
    // Byte order: capitals before '_' before small letters.
    const char* expected[] = {"AutoRun", "Directory", "DisplayIcon", "DisplayName", "Version", "Zeta", "_x", "alpha"};
    ASSERT_EQ(r.Get_Count(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(r.Get_Value_Name(i), expected[i]) << i;
    // Indexes past either end return null rather than failing.
    EXPECT_EQ(r.Get_Value_Name(8), nullptr);
    EXPECT_EQ(r.Get_Value_Name(-1), nullptr);
}

TEST(RegistryQueue, ValuesAndTheirGetters)
{
    KS_Registry_Win32 r;
    r.Add_Value_String("Directory", "C:\\Quor Games");
    r.Add_Value_Int(-2, "Version");
    const unsigned char blob[] = {0, 1, 2, 0xFF};
    r.Add_Value_Data(blob, 4, "Blob");

    EXPECT_EQ(r.Get_Value_Type("Directory"), REG_SZ);
    EXPECT_STREQ(r.Get_Value_DataString("Directory"), "C:\\Quor Games");
    // The queued size counts the 13 characters without the terminating zero, while the stored
    // REG_SZ value read in the uninstall test has 14 bytes with it.
    EXPECT_EQ(r.Get_Value_Data("Directory")->m_Size, 13u);
    EXPECT_EQ(r.Get_Value_Type("Version"), REG_DWORD);
    // -2 is stored as a DWORD, so it reads back as 0xFFFFFFFE.
    EXPECT_EQ(r.Get_Value_DataInt("Version"), 0xFFFFFFFEu);
    const KSS_Registry_Data* data = r.Get_Value_Data("Blob");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_Type, REG_BINARY);
    EXPECT_EQ(data->m_Size, 4u);
    EXPECT_EQ(std::memcmp(data->m_Data, blob, 4), 0);
    // Two zero bytes follow the data even for binary records; the retyped-record test shows why
    // every block carries them.
    EXPECT_EQ(data->m_Data[4], 0);
    EXPECT_EQ(data->m_Data[5], 0);

    // Wrong kind or missing name.
    EXPECT_EQ(r.Get_Value_DataInt("Directory"), 0u);
    EXPECT_EQ(r.Get_Value_DataString("Version"), nullptr);
    EXPECT_EQ(r.Get_Value_Type("Missing"), -1);
    EXPECT_EQ(r.Get_Value_DataString("Missing"), nullptr);
    EXPECT_EQ(r.Get_Value_Data(nullptr), nullptr);
}

TEST(RegistryQueue, EmptyInputsQueueNothing)
{
    KS_Registry_Win32 r;
    const unsigned char blob[] = {1};
    // Empty text, an empty name, zero size and null data each make the Add call do nothing, so
    // none of these six calls queues a record.
    r.Add_Value_String("Directory", "");
    r.Add_Value_String("", "x");
    r.Add_Value_Int(1, "");
    r.Add_Value_Data(blob, 0, "Blob");
    r.Add_Value_Data(nullptr, 4, "Blob");
    r.Add_Value_Data(blob, 1, "");
    EXPECT_EQ(r.Get_Count(), 0);
    EXPECT_EQ(r.Get_Value_DataString("Directory"), nullptr);
}

TEST(RegistryQueue, SameNameReplacesValueAndType)
{
    KS_Registry_Win32 r;
    r.Add_Value_String("AutoRun", "yes");
    // The same name keeps one record that takes the new type, here REG_DWORD replacing REG_SZ.
    r.Add_Value_Int(1, "AutoRun");
    EXPECT_EQ(r.Get_Count(), 1);
    EXPECT_EQ(r.Get_Value_Type("AutoRun"), REG_DWORD);
    EXPECT_EQ(r.Get_Value_DataInt("AutoRun"), 1u);
    // Grows the record from a four-byte number to a much longer text, so the block has to be
    // larger than the one it replaces.
    r.Add_Value_String("AutoRun", "a longer text than before");
    EXPECT_STREQ(r.Get_Value_DataString("AutoRun"), "a longer text than before");

    r.Del_Value("AutoRun");
    // Deleting a missing or null name does nothing.
    r.Del_Value("Missing");
    r.Del_Value(nullptr);
    EXPECT_EQ(r.Get_Count(), 0);
}

// A record's own data may be queued again, under its own name or another: the bytes are copied
// before the old block goes.
TEST(RegistryQueue, RecordDataQueuedAgainKeepsItsBytes)
{
    KS_Registry_Win32 r;
    const unsigned char blob[] = {1, 2, 0, 0xFF};
    r.Add_Value_Data(blob, 4, "Blob");
    r.Add_Value_String("Text", "abc");
    const KSS_Registry_Data* record = r.Get_Value_Data("Blob");
    // record->m_Data points into the queue's own block, so this passes the queue its own bytes as
    // the source.
    r.Add_Value_Data(record->m_Data, record->m_Size, "Copy");
    r.Add_Value_Data(record->m_Data, record->m_Size, "Blob");
    const KSS_Registry_Data* text = r.Get_Value_Data("Text");
    // A size of 2 takes only "ab" and switches Text from REG_SZ to REG_BINARY.
    r.Add_Value_Data(text->m_Data, 2, "Text");
    for (const char* name : {"Blob", "Copy"}) {
        const KSS_Registry_Data* data = r.Get_Value_Data(name);
        ASSERT_NE(data, nullptr) << name;
        EXPECT_EQ(data->m_Size, 4u) << name;
        EXPECT_EQ(std::memcmp(data->m_Data, blob, 4), 0) << name;
    }
    EXPECT_EQ(r.Get_Value_Type("Text"), REG_BINARY);
    EXPECT_EQ(r.Get_Value_Data("Text")->m_Size, 2u);
    EXPECT_EQ(std::memcmp(r.Get_Value_Data("Text")->m_Data, "ab", 2), 0);
}

// Scripts may change a record's type: every block ends in two zero bytes, so a number read
// as text stops inside it, and a number comes only from a record of four bytes.
TEST(RegistryQueue, RetypedRecordsStayInsideTheirBlocks)
{
    KS_Registry_Win32 r;
    // Its four bytes read back as "ABCD" once the type is changed, and the two zero bytes after
    // them end the text.
    r.Add_Value_Int(0x44434241, "Letters");
    r.Add_Value_String("Short", "ab");
    KSS_Registry_Data* letters = r.Get_Value_Data("Letters");
    EXPECT_EQ(letters->m_Data[4], 0);
    EXPECT_EQ(letters->m_Data[5], 0);
    letters->m_Type = REG_SZ;
    EXPECT_STREQ(r.Get_Value_DataString("Letters"), "ABCD");
    r.Get_Value_Data("Short")->m_Type = REG_DWORD;
    // Short's record is two bytes, not four, so read as a number it gives 0.
    EXPECT_EQ(r.Get_Value_DataInt("Short"), 0u);
    r.Add_Value_Int(5, "Short");
    // Queued again as a number it becomes a four-byte record and reads back normally.
    EXPECT_EQ(r.Get_Value_DataInt("Short"), 5u);
}

TEST(RegistryQueue, KeyIsChosenOnce)
{
    KS_Registry_Win32 r;
    // Set_Install_Info needs a key to have been chosen first.
    EXPECT_FALSE(r.Set_Install_Info("a", "b", "c"));  // no key yet
    // An empty name fails and does not fix the key, so the later Create_Install still succeeds.
    EXPECT_FALSE(r.Create_Install(""));
    EXPECT_FALSE(r.Create_AppInfo(true, "", false));
    EXPECT_TRUE(r.Create_Install("DORVA Launcher"));
    // Once a key is chosen, every further Create_Install or Create_AppInfo fails, whatever its
    // arguments.
    EXPECT_FALSE(r.Create_AppInfo(false, Sub("Other"), false));
    EXPECT_FALSE(r.Create_Install("Other"));
    // A null argument fails even with a key chosen.
    EXPECT_FALSE(r.Set_Install_Info("a", nullptr, "c"));
    // The arguments are the display name, an icon path and the uninstall command, queued as
    // DisplayName, DisplayIcon and UninstallString.
    EXPECT_TRUE(r.Set_Install_Info("DORVA Launcher", "", "\"C:\\u.exe\""));
    EXPECT_EQ(r.Get_Count(), 2);  // the empty icon is not queued
    EXPECT_STREQ(r.Get_Value_DataString("DisplayName"), "DORVA Launcher");
    EXPECT_STREQ(r.Get_Value_DataString("UninstallString"), "\"C:\\u.exe\"");
}

// ---- the registry ----

TEST_F(Registry, KeyPrefixes)
{
    // machine chooses HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER, and win64 adds the WOW6432Node
    // segment; the expected paths show the exact prefixes, including the differing case of
    // SOFTWARE and Software.
    const struct {
        bool machine, win64;
        HKEY root;
        std::string path;
    } cases[] = {
        {true, false, HKEY_LOCAL_MACHINE, "SOFTWARE\\" + Sub("P")},
        {true, true, HKEY_LOCAL_MACHINE, "SOFTWARE\\WOW6432Node\\" + Sub("P")},
        {false, false, HKEY_CURRENT_USER, "Software\\" + Sub("P")},
        {false, true, HKEY_CURRENT_USER, "Software\\Wow6432Node\\" + Sub("P")},
    };
    // Recorded so that the user hive's Wow6432Node is only deleted at the end if this test created
    // it.
    const bool hadUserWow = KeyExists(HKEY_CURRENT_USER, "Software\\Wow6432Node");
    for (const auto& c : cases) {
        KS_Registry_Win32 r;
        ASSERT_TRUE(r.Create_AppInfo(c.machine, Sub("P"), c.win64));
        r.Add_Value_Int(7, "Version");
        EXPECT_TRUE(r.Write_Reg()) << c.path;
        EXPECT_TRUE(r.Is_Reg()) << c.path;
        const RawValue v = ReadRaw(c.root, c.path, "Version");
        EXPECT_TRUE(v.found) << c.path;
        EXPECT_TRUE(r.Del_Reg()) << c.path;
        EXPECT_FALSE(KeyExists(c.root, c.path)) << c.path;
    }
    // Clean runs first because RegDeleteKeyExA only removes Wow6432Node once nothing is left below
    // it.
    Clean();
    if (!hadUserWow)
        RegDeleteKeyExA(HKEY_CURRENT_USER, "Software\\Wow6432Node", kView, 0);
}

TEST_F(Registry, ThirtyTwoBitView)
{
    // With or without the explicit prefix, the machine key lands in the 32-bit
    // area, where the 32-bit product's key is on 64-bit Windows.
    KS_Registry_Win32 withPrefix;
    // The return is not checked here; a failed key choice would show as a failed Write_Reg.
    withPrefix.Create_AppInfo(true, Sub("View"), true);
    withPrefix.Add_Value_String("Directory", "C:\\Games");
    ASSERT_TRUE(withPrefix.Write_Reg());

    KS_Registry_Win32 plain;
    plain.Create_AppInfo(true, Sub("View"), false);
    // A writer given the prefix and a reader without it reach the same stored value.
    ASSERT_TRUE(plain.Read_Reg());
    EXPECT_STREQ(plain.Get_Value_DataString("Directory"), "C:\\Games");
    // Opened through the 64-bit view, the key shows under WOW6432Node, so the writer's view is the
    // 32-bit one.
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\WOW6432Node\\" + Sub("View"),
                          KEY_WOW64_64KEY));
}

TEST_F(Registry, UninstallEntryEitherPathFormEitherBuild)
{
    // The scripts name the uninstall entry with or without "WOW6432Node"; a 32-bit and a
    // 64-bit process must both reach the one key the 64-bit view shows under WOW6432Node.
    const std::string sub = Sub("Uninstall\\DORVA Launcher");
    const struct {
        bool writeWin64, readWin64;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto& c : cases) {
        // Labels each row "00" to "11" in failure messages.
        const std::string row = std::to_string(c.writeWin64) + std::to_string(c.readWin64);
        KS_Registry_Win32 writer;
        ASSERT_TRUE(writer.Create_AppInfo(true, sub, c.writeWin64));
        writer.Add_Value_String("Launcher", "C:\\Quor Games\\Launcher");
        ASSERT_TRUE(writer.Write_Reg()) << row;

        KS_Registry_Win32 reader;
        ASSERT_TRUE(reader.Create_AppInfo(true, sub, c.readWin64));
        ASSERT_TRUE(reader.Read_Reg()) << row;
        EXPECT_STREQ(reader.Get_Value_DataString("Launcher"), "C:\\Quor Games\\Launcher") << row;

        HKEY key = nullptr;
        // Opened literally through the 64-bit view, without ViewPath, to see where the key really
        // is.
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\WOW6432Node\\" + sub).c_str(), 0,
                                KEY_READ | KEY_WOW64_64KEY, &key),
                  ERROR_SUCCESS)
            << row;
        RegCloseKey(key);
        // An explicit WOW6432Node in the name is not added on top of the 32-bit view, so no
        // doubled segment appears.
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\WOW6432Node\\WOW6432Node\\" + sub,
                               KEY_WOW64_64KEY))
            << row;
        EXPECT_TRUE(reader.Del_Reg()) << row;
        // Checked through the writer's view, so the key is gone wherever it lived.
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\" + sub)) << row;
    }
}

TEST(RegistryViewPath, DropsAnExplicitWowSegmentOfTheMachineKeyOnly)
{
    // The match ignores case and needs a whole segment followed by more path: a bare
    // "SOFTWARE\WOW6432Node" or "WOW6432NodeX" stays, and HKEY_CURRENT_USER paths never change.
    const struct {
        HKEY root;
        const char* in;
        const char* out;
    } cases[] = {
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\WOW6432Node\\A\\B", "SOFTWARE\\A\\B"},
        {HKEY_LOCAL_MACHINE, "software\\wow6432node\\A", "software\\A"},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\A", "SOFTWARE\\A"},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\WOW6432Node", "SOFTWARE\\WOW6432Node"},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\WOW6432NodeX\\A", "SOFTWARE\\WOW6432NodeX\\A"},
        {HKEY_CURRENT_USER, "Software\\Wow6432Node\\A", "Software\\Wow6432Node\\A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KS_Registry_Win32::ViewPath(c.root, c.in), c.out) << c.in;
}

TEST_F(Registry, UninstallEntryWrittenReadReplacedDeleted)
{
    const std::string path = "SOFTWARE\\" + Sub("Uninstall\\DORVA Launcher");
    {
        KS_Registry_Win32 r;
        // Uses the process's own bitness, which by UninstallEntryEitherPathFormEitherBuild reaches
        // the same key either way.
        ASSERT_TRUE(r.Create_AppInfo(true, Sub("Uninstall\\DORVA Launcher"),
                                     ks::win32::WinUtil_Is_Win64()));
        ASSERT_TRUE(r.Set_Install_Info("DORVA Launcher", "C:\\Quor Games\\Launcher\\DorvaPatcher.exe",
                                       "\"C:\\Quor Games\\Launcher\\VAVADAdozarodUnInstaller.exe\""));
        r.Add_Value_Int(1234, "Version");
        r.Add_Value_Int(1, "AutoRun");
        r.Add_Value_String("Directory", "C:\\Quor Games");
        r.Add_Value_String("Launcher", "C:\\Quor Games\\Launcher");
        r.Add_Value_String("DisplayVersion", "V1234");
        r.Add_Value_String("Publisher", "Quor Games Corporation");
        r.Add_Value_Int(244000, "EstimatedSize");
        ASSERT_TRUE(r.Write_Reg());
    }

    // Written in byte order of the names (Wine lists values sorted anyway; Windows
    // lists them in the order they were written).
    const std::vector<std::string> expectedOrder = {
        "AutoRun", "Directory", "DisplayIcon", "DisplayName", "DisplayVersion",
        "EstimatedSize", "Launcher", "Publisher", "UninstallString", "Version"};
    // The enumeration reads the literal key written through the writer's view.
    EXPECT_EQ(EnumNames(HKEY_LOCAL_MACHINE, path), expectedOrder);

    const RawValue directory = ReadRaw(HKEY_LOCAL_MACHINE, path, "Directory");
    EXPECT_EQ(directory.type, static_cast<DWORD>(REG_SZ));
    // 13 characters plus the terminating zero, one more than the queued size.
    ASSERT_EQ(directory.bytes.size(), 14u);  // with the terminating zero
    EXPECT_EQ(directory.bytes.back(), 0);
    const RawValue size = ReadRaw(HKEY_LOCAL_MACHINE, path, "EstimatedSize");
    EXPECT_EQ(size.type, static_cast<DWORD>(REG_DWORD));
    ASSERT_EQ(size.bytes.size(), 4u);
    DWORD estimated = 0;
    std::memcpy(&estimated, size.bytes.data(), 4);
    EXPECT_EQ(estimated, 244000u);

    // Read back into a fresh queue, as the scripts read the install.
    KS_Registry_Win32 read;
    read.Create_AppInfo(true, Sub("Uninstall\\DORVA Launcher"), false);
    ASSERT_TRUE(read.Read_Reg());
    // Ten values: the seven added directly plus DisplayName, DisplayIcon and UninstallString from
    // Set_Install_Info.
    EXPECT_EQ(read.Get_Count(), 10);
    EXPECT_STREQ(read.Get_Value_DataString("Directory"), "C:\\Quor Games");
    EXPECT_STREQ(read.Get_Value_DataString("UninstallString"),
                 "\"C:\\Quor Games\\Launcher\\VAVADAdozarodUnInstaller.exe\"");
    EXPECT_EQ(read.Get_Value_DataInt("Version"), 1234u);
    EXPECT_EQ(read.Get_Value_DataInt("AutoRun"), 1u);
    EXPECT_EQ(read.Get_Value_Data("Directory")->m_Size, 13u);

    // Replaced: a repair writes a new version over the old one.
    read.Add_Value_Int(1300, "Version");
    read.Add_Value_String("DisplayVersion", "V1300");
    ASSERT_TRUE(read.Write_Reg());
    // Reg_GetValue_String reads the registry directly, so this checks what was written, not the
    // queue.
    EXPECT_STREQ(read.Reg_GetValue_String("DisplayVersion"), "V1300");
    DWORD version = 0;
    std::memcpy(&version, ReadRaw(HKEY_LOCAL_MACHINE, path, "Version").bytes.data(), 4);
    EXPECT_EQ(version, 1300u);

    EXPECT_TRUE(read.Del_Reg());
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, path));
    EXPECT_FALSE(read.Is_Reg());
    EXPECT_FALSE(read.Read_Reg());
    // Deleting a key that is already gone still succeeds, while Is_Reg and Read_Reg fail on it.
    EXPECT_TRUE(read.Del_Reg());  // already gone
}

TEST_F(Registry, ReadSkipsOtherTypesAndOversizedValues)
{
    const std::string path = "SOFTWARE\\" + Sub("Kinds");
    const char expand[] = "%TEMP%\\x";
    // The array holds two strings and a final zero; sizeof counts one more zero added by the
    // literal.
    const char multi[] = "a\0b\0";
    const unsigned char blob[] = {9, 0, 7};
    const std::vector<unsigned char> huge(5000, 0xAB);
    WriteRaw(HKEY_LOCAL_MACHINE, path, "Expand", REG_EXPAND_SZ, expand, sizeof(expand));
    WriteRaw(HKEY_LOCAL_MACHINE, path, "Multi", REG_MULTI_SZ, multi, sizeof(multi));
    WriteRaw(HKEY_LOCAL_MACHINE, path, "Blob", REG_BINARY, blob, sizeof(blob));
    WriteRaw(HKEY_LOCAL_MACHINE, path, "Huge", REG_BINARY, huge.data(), 5000);
    // A REG_SZ holding only its terminator, which reads back as empty text and is dropped like an
    // empty Add_Value_String.
    WriteRaw(HKEY_LOCAL_MACHINE, path, "Empty", REG_SZ, "", 1);
    WriteRaw(HKEY_LOCAL_MACHINE, path, "Text", REG_SZ, "abc", 4);
    // Stored without a terminating zero; Read_Reg still yields the three letters.
    WriteRaw(HKEY_LOCAL_MACHINE, path, "Unterminated", REG_SZ, "xyz", 3);

    KS_Registry_Win32 r;
    r.Create_AppInfo(true, Sub("Kinds"), false);
    r.Add_Value_String("Text", "queued before");
    // Read_Reg merges into the queue: the queued Text is replaced by the stored one, and the count
    // of 3 shows that Text, Unterminated and Blob are all that were kept.
    ASSERT_TRUE(r.Read_Reg());
    EXPECT_EQ(r.Get_Value_Type("Expand"), -1);
    EXPECT_EQ(r.Get_Value_Type("Multi"), -1);
    // 5,000 bytes of binary data are skipped as oversized.
    EXPECT_EQ(r.Get_Value_Type("Huge"), -1);
    EXPECT_EQ(r.Get_Value_Type("Empty"), -1);
    EXPECT_STREQ(r.Get_Value_DataString("Text"), "abc");
    EXPECT_STREQ(r.Get_Value_DataString("Unterminated"), "xyz");
    const KSS_Registry_Data* data = r.Get_Value_Data("Blob");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_Size, 3u);
    EXPECT_EQ(std::memcmp(data->m_Data, blob, 3), 0);
    EXPECT_EQ(r.Get_Count(), 3);
}

TEST_F(Registry, DirectValues)
{
    KS_Registry_Win32 missing;
    missing.Create_AppInfo(true, Sub("Run"), false);
    // The key is not created by a single value.
    EXPECT_FALSE(missing.Reg_SetValue_String("DORVA", "x"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\" + Sub("Run")));
    EXPECT_FALSE(missing.Reg_DelValue("DORVA"));
    // Reading from a missing key gives an empty string, not null.
    EXPECT_STREQ(missing.Reg_GetValue_String("DORVA"), "");

    // Writing Other creates the key, so the direct writes that follow have a key to go into.
    WriteRaw(HKEY_LOCAL_MACHINE, "SOFTWARE\\" + Sub("Run"), "Other", REG_DWORD, "\1\0\0\0", 4);
    KS_Registry_Win32 run;
    run.Create_AppInfo(true, Sub("Run"), false);
    const char* startUp = "\"C:\\Quor Games\\Launcher\\DorvaPatcher.exe\" StartUp";
    EXPECT_TRUE(run.Reg_SetValue_String("DORVA", startUp));
    EXPECT_EQ(Text(ReadRaw(HKEY_LOCAL_MACHINE, "SOFTWARE\\" + Sub("Run"), "DORVA")), startUp);
    EXPECT_STREQ(run.Reg_GetValue_String("DORVA"), startUp);
    // A value of another type reads as an empty string.
    EXPECT_STREQ(run.Reg_GetValue_String("Other"), "");  // not REG_SZ
    EXPECT_STREQ(run.Reg_GetValue_String(nullptr), "");
    EXPECT_EQ(run.Get_Count(), 0);  // the queue is not involved
    EXPECT_FALSE(run.Reg_SetValue_String(nullptr, "x"));

    EXPECT_TRUE(run.Reg_DelValue("DORVA"));
    EXPECT_FALSE(ReadRaw(HKEY_LOCAL_MACHINE, "SOFTWARE\\" + Sub("Run"), "DORVA").found);
    // Deleting a missing value of an existing key succeeds, unlike the missing-key case above.
    EXPECT_TRUE(run.Reg_DelValue("DORVA"));  // already gone
    // Only the named value goes; the rest of the key is untouched.
    EXPECT_TRUE(ReadRaw(HKEY_LOCAL_MACHINE, "SOFTWARE\\" + Sub("Run"), "Other").found);
}

TEST_F(Registry, KeyWithSubkeysIsNotDeleted)
{
    KS_Registry_Win32 r;
    r.Create_AppInfo(true, Sub("Parent"), false);
    r.Add_Value_Int(1, "Version");
    ASSERT_TRUE(r.Write_Reg());
    WriteRaw(HKEY_LOCAL_MACHINE, "SOFTWARE\\" + Sub("Parent\\Child"), "x", REG_DWORD, "\0\0\0\0", 4);
    // Del_Reg fails on a key that has a subkey and leaves the key in place.
    EXPECT_FALSE(r.Del_Reg());
    EXPECT_TRUE(r.Is_Reg());
}

TEST_F(Registry, NoKeyNoAccess)
{
    KS_Registry_Win32 r;
    r.Add_Value_Int(1, "Version");
    EXPECT_FALSE(r.Write_Reg());
    EXPECT_FALSE(r.Read_Reg());
    EXPECT_FALSE(r.Is_Reg());
    EXPECT_FALSE(r.Del_Reg());
    EXPECT_FALSE(r.Is_Scheme());
    EXPECT_FALSE(r.Write_Scheme("C:\\a.exe"));
    EXPECT_FALSE(r.Del_Scheme());
    // Create_Scheme accepts an empty name, yet Write_Scheme and Del_Scheme still fail with it,
    // unlike Del_Scheme on a named scheme never written, which succeeds.
    EXPECT_TRUE(r.Create_Scheme(""));
    EXPECT_FALSE(r.Write_Scheme("C:\\a.exe"));  // an empty name is no scheme
    EXPECT_FALSE(r.Del_Scheme());
}

TEST_F(Registry, SchemeWrittenAndDeleted)
{
    const std::string exe = "C:\\Quor Games\\Launcher\\DorvaPatcher.exe";
    KS_Registry_Win32 r;
    ASSERT_TRUE(r.Create_Scheme(Scheme()));
    EXPECT_FALSE(r.Is_Scheme());
    EXPECT_TRUE(r.Del_Scheme());  // never written: nothing left to delete
    EXPECT_FALSE(r.Write_Scheme(nullptr));
    ASSERT_TRUE(r.Write_Scheme(exe.c_str()));
    EXPECT_TRUE(r.Is_Scheme());

    const std::string key = Scheme();
    // The default value of the scheme key reads "URL:" followed by the scheme name and "
    // Protocol".
    EXPECT_EQ(Text(ReadRaw(HKEY_CLASSES_ROOT, key, nullptr)), "URL:" + Scheme() + " Protocol");
    const RawValue marker = ReadRaw(HKEY_CLASSES_ROOT, key, "URL Protocol");
    EXPECT_TRUE(marker.found);
    // The "URL Protocol" value is one byte, an empty string with its terminator.
    EXPECT_EQ(marker.bytes.size(), 1u);
    EXPECT_EQ(Text(ReadRaw(HKEY_CLASSES_ROOT, key + "\\DefaultIcon", nullptr)), exe);
    // The open command quotes the executable and passes the URL as %1.
    EXPECT_EQ(Text(ReadRaw(HKEY_CLASSES_ROOT, key + "\\shell\\open\\command", nullptr)),
              "\"" + exe + "\" %1");

    EXPECT_TRUE(r.Del_Scheme());
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, key));
    EXPECT_FALSE(r.Is_Scheme());
}

TEST_F(Registry, SchemeWithForeignSubkeyStays)
{
    KS_Registry_Win32 r;
    r.Create_Scheme(Scheme());
    ASSERT_TRUE(r.Write_Scheme("C:\\a.exe"));
    WriteRaw(HKEY_CLASSES_ROOT, Scheme() + "\\shell\\edit", "x", REG_DWORD, "\0\0\0\0", 4);
    EXPECT_FALSE(r.Del_Scheme());
    EXPECT_TRUE(r.Is_Scheme());
    // The writer's own DefaultIcon went even though the call failed on the foreign subkey, so
    // deletion removes its own subkeys before failing.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, Scheme() + "\\DefaultIcon"));
}

TEST(RegistryGlobals, MakeAndDelete)
{
    KS_Registry_Win32* r = ks::win32::Make_Registry();
    ASSERT_NE(r, nullptr);
    r->Add_Value_String("Directory", "C:\\x");
    ks::win32::Del_Registry(r);
    // Del_Registry accepts null.
    ks::win32::Del_Registry(nullptr);
}

}  // namespace
