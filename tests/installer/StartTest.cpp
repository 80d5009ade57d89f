// The start decisions: mode from the command line and the uninstall entry, the other-instance
// flag from the named mutex, when the uninstaller is relaunched; and the relaunch itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "InstallerTestSupport.h"
#include "Program.h"
#include "win32/KS_Registry_Win32.h"

namespace w = ks::win32;
using kelvra_test::KeptFile;
using kelvra_test::ScratchDir;
using kelvra_test::UninstallEntry;

namespace {

int g_RelaunchCalls = 0;
std::string g_RelaunchName;

bool CountingRelaunch(const char* appName)
{
    ++g_RelaunchCalls;
    g_RelaunchName = appName ? appName : "";
    return false;
}

TEST(StartDecision, ModeOtherInstanceAndRelaunchFromCommandLineEntryAndMutex)
{
    UninstallEntry entry("Start");
    // Only an exact "/u" or "/k" counts as a switch (see 141-142). "/u " with a trailing space,
    // "/U", an empty line and null all fall through to the entry check.
    const char* const lines[] = {"/u", "/u ", "/U", "/k", "", nullptr};
    int row = 0;
    for (const bool installed : {false, true}) {
        if (installed)
            ASSERT_TRUE(entry.Write("C:\\nowhere"));
        else
            entry.Remove();
        for (const char* line : lines) {
            for (const bool existed : {false, true}) {
                const std::string label = std::string("line '") + (line ? line : "(null)") + "' installed " +
                                          std::to_string(installed) + " mutex " + std::to_string(existed);
                // Each combination gets its own mutex name, built from the process id and a
                // running row count, so a mutex held in an earlier row cannot count as another
                // instance here.
                const std::string mutex = "KelvraTest Start " + std::to_string(GetCurrentProcessId()) + " " +
                                          std::to_string(row++);
                // Creating the mutex owned, before the call, stands for an installer that is
                // already running.
                HANDLE held = existed ? CreateMutexA(nullptr, TRUE, mutex.c_str()) : nullptr;
                g_RelaunchCalls = 0;
                const w::KSS_StartDecision start = w::DecideStart(line, entry.Name(), mutex.c_str(), &CountingRelaunch);

                const bool isU = line && std::string(line) == "/u";
                const bool isK = line && std::string(line) == "/k";
                // Expected mode: "/u" gives uninstall, "/k" gives relocated, and anything else
                // depends on the entry. For example, a line of "" with the entry written gives
                // START_UNINSTALL, and without the entry it gives START_INSTALL.
                const int32_t mode = isU ? w::START_UNINSTALL
                                         : isK ? w::START_RELOCATED : installed ? w::START_UNINSTALL : w::START_INSTALL;
                EXPECT_EQ(start.m_Mode, mode) << label;
                // The relocated uninstaller never counts the instance that started it.
                EXPECT_EQ(start.m_OtherInstance, existed && !isK) << label;
                // A relaunch is tried only in uninstall mode when no other instance counts. For
                // example, "/u" with the mutex held gives m_OtherInstance true and no call. "/k"
                // is never uninstall mode, so it never relaunches.
                const bool tried = mode == w::START_UNINSTALL && !(existed && !isK);
                EXPECT_EQ(g_RelaunchCalls, tried ? 1 : 0) << label;
                EXPECT_FALSE(start.m_Relaunched) << label;
                if (tried) {
                    EXPECT_EQ(g_RelaunchName, entry.Name()) << label;
                }
                if (held)
                    CloseHandle(held);
            }
        }
    }
}

// When the relaunch returns true, the decision keeps uninstall mode and sets m_Relaunched.
TEST(StartDecision, RelaunchThatStartsTheCopyEndsTheStart)
{
    UninstallEntry entry("Relaunched");
    const w::KSS_StartDecision start =
        w::DecideStart("/u", entry.Name(), ("KelvraTest Relaunched " + std::to_string(GetCurrentProcessId())).c_str(),
                       [](const char*) { return true; });
    EXPECT_EQ(start.m_Mode, w::START_UNINSTALL);
    EXPECT_TRUE(start.m_Relaunched);
}

TEST(StartDecision, EntryWrittenAsTheScriptsDoIsInstalled)
{
    UninstallEntry entry("AppInfo");
    const std::string path = std::string("Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + entry.Name();
    // Both registry views are tried, and IsInstalled must find an entry written to either one.
    for (const bool wow64 : {true, false}) {
        // The entry is removed first, so each view starts without it and the assert that follows
        // proves the written entry is what IsInstalled finds.
        entry.Remove();
        ASSERT_FALSE(w::IsInstalled(entry.Name()));
        w::KS_Registry_Win32 registry;
        ASSERT_TRUE(registry.Create_AppInfo(true, path, wow64));
        registry.Add_Value_String("Launcher", "C:\\Quor Games\\DORVA");
        ASSERT_TRUE(registry.Write_Reg());
        EXPECT_TRUE(w::IsInstalled(entry.Name())) << "wow64 " << wow64;
        // With a null command line, the entry alone gives uninstall mode.
        EXPECT_EQ(w::GetStartMode(nullptr, entry.Name()), w::START_UNINSTALL);
    }
    // A null entry name never counts as installed.
    EXPECT_FALSE(w::IsInstalled(nullptr));
}

// The relaunch with an entry of the test's own; the Templates folder's uninstaller file is put
// back as it was, and the stand-in launcher plays the uninstaller.
class Relaunch : public ::testing::Test {
protected:
    // Members are built in declaration order, so m_Folder exists before m_Log is built from it.
    Relaunch()
        : m_Entry("Relaunch"),
          m_Folder(L"relaunch"),
          m_Target(kelvra_test::TemplatesUninstaller()),
          m_Log(m_Folder / L"standin.log")
    {
    }
    void SetUp() override
    {
        ASSERT_FALSE(m_Target.Path().empty());
        // An earlier relaunched copy may still hold the target file open, so the wait comes before
        // the delete.
        ASSERT_TRUE(kelvra_test::WaitForTemplatesCopyToEnd()) << "a copy from before still runs";
        // With the target deleted, finding it later shows that RelaunchUninstaller copied it.
        DeleteFileW(m_Target.Path().c_str());
        ASSERT_FALSE(kelvra_test::Exists(m_Target.Path()));
        SetEnvironmentVariableW(L"KELVRA_STANDIN_LOG", m_Log.c_str());
    }
    // The copy has logged its start but may still be ending: its file and log are put back after.
    void TearDown() override
    {
        // Waiting here keeps the members' clean-up of the file and log from racing the running
        // copy.
        EXPECT_TRUE(kelvra_test::WaitForTemplatesCopyToEnd()) << "the copy did not end";
        SetEnvironmentVariableW(L"KELVRA_STANDIN_LOG", nullptr);
    }

    // The uninstaller file the relaunch looks for in the folder that the entry's Launcher value
    // names.
    std::wstring Source() const { return m_Folder / L"VAVADAdozarodUninstaller.exe"; }
    void PutStandIn() { ASSERT_TRUE(CopyFileW(kelvra_test::StandInLauncher().c_str(), Source().c_str(), FALSE)); }

    UninstallEntry m_Entry;
    ScratchDir m_Folder;
    KeptFile m_Target;
    std::wstring m_Log;
};

TEST_F(Relaunch, CopyInTemplatesRunsWithK)
{
    PutStandIn();
    ASSERT_TRUE(m_Entry.Write(m_Folder.Narrow().c_str()));
    EXPECT_TRUE(w::RelaunchUninstaller(m_Entry.Name()));
    // "start /k" shows that the copy was started with the /k switch.
    EXPECT_TRUE(kelvra_test::WaitFor([&] { return kelvra_test::HasLine(m_Log, "start /k"); }))
        << "the copy did not log its start";
    // The running copy may hold its file shut to readers for a moment after it logged.
    const std::string source = kelvra_test::ReadFile(kelvra_test::Narrow(Source()));
    EXPECT_TRUE(kelvra_test::WaitFor(
        [&] { return kelvra_test::ReadFile(kelvra_test::Narrow(m_Target.Path())) == source; }))
        << "the copy differs from its source";
    EXPECT_TRUE(m_Entry.Exists());
}

TEST_F(Relaunch, EntryWithoutAnUninstallerIsDeleted)
{
    PutStandIn();
    const struct {
        const char* name;
        std::string launcher;  // "<none>": no "Launcher" value
    } cases[] = {
        {"empty Launcher", ""},
        {"no Launcher value", "<none>"},
        {"folder without the uninstaller", m_Folder.Narrow() + "\\missing"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(m_Entry.Write(c.launcher == "<none>" ? nullptr : c.launcher.c_str())) << c.name;
        EXPECT_FALSE(w::RelaunchUninstaller(m_Entry.Name())) << c.name;
        // Each failing case deletes the entry and copies nothing.
        EXPECT_FALSE(m_Entry.Exists()) << c.name;
        EXPECT_FALSE(kelvra_test::Exists(m_Target.Path())) << c.name;
    }
    EXPECT_FALSE(kelvra_test::Exists(m_Log));
}

TEST_F(Relaunch, CopyRefusedKeepsTheEntry)
{
    PutStandIn();
    ASSERT_TRUE(m_Entry.Write(m_Folder.Narrow().c_str()));
    // A target with known content is opened with share mode 0, so the copy cannot replace it while
    // the handle is held.
    kelvra_test::WriteFile(m_Target.Path(), "held");
    HANDLE held = CreateFileW(m_Target.Path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(w::RelaunchUninstaller(m_Entry.Name()));
    CloseHandle(held);
    EXPECT_TRUE(m_Entry.Exists());
    // The unchanged content shows that the refused copy did not overwrite the file.
    EXPECT_EQ(kelvra_test::ReadFile(kelvra_test::Narrow(m_Target.Path())), "held");
    EXPECT_FALSE(kelvra_test::Exists(m_Log));
}

TEST_F(Relaunch, CopyThatCannotStartKeepsTheEntry)
{
    // The source exists but cannot run, so the failure comes from starting the copy. Unlike a
    // missing uninstaller, this keeps the entry.
    kelvra_test::WriteFile(Source(), "not a program");
    ASSERT_TRUE(m_Entry.Write(m_Folder.Narrow().c_str()));
    EXPECT_FALSE(w::RelaunchUninstaller(m_Entry.Name()));
    EXPECT_TRUE(m_Entry.Exists());
}

}  // namespace
