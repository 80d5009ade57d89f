// Whole-program runs: the built Installer32.exe started as users start it, with the real uninstall
// entry, mutex and Templates folder (each put back as it was), and stand-in launchers; and the
// program's resources listed.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "EmbeddedFiles.h"
#include "InstallerTestSupport.h"
#include "Program.h"
#include "ProgramPath.h"
#include "win32/KS_Registry_Win32.h"

namespace w = ks::win32;
using kelvra_test::HasLine;
using kelvra_test::KeptFile;
using kelvra_test::ScratchDir;

namespace {

// Resolves kProgramPath, a UTF-8 path that may be relative, against the current directory, so
// every run in this file starts the program by the same absolute path.
std::wstring ProgramFile()
{
    wchar_t relative[MAX_PATH], full[MAX_PATH];
    MultiByteToWideChar(CP_UTF8, 0, kProgramPath, -1, relative, MAX_PATH);
    GetFullPathNameW(relative, MAX_PATH, full, nullptr);
    return full;
}

// The outcome of one RunProcess call; exitCode stays 0xFFFFFFFF and ended stays false when the
// process could not be started at all.
struct ProcessRun {
    DWORD exitCode = 0xFFFFFFFF;
    ULONGLONG milliseconds = 0;
    bool ended = false;
};

// Starts `exe` with `arguments` and waits up to `timeoutMs` for it to end (it is ended then);
// `poll`, when given, runs every millisecond or so while it runs.
ProcessRun RunProcess(const std::wstring& exe, const std::wstring& arguments, DWORD timeoutMs = 30000,
                      const std::function<void()>& poll = nullptr)
{
    ProcessRun run;
    // The executable is quoted so that a path with spaces stays one argument; an empty argument
    // string adds no trailing space.
    std::wstring line = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION process = {};
    // Taken before CreateProcessW, so both the timeout and milliseconds include the process's own
    // start-up time.
    const ULONGLONG start = GetTickCount64();
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return run;
    // With a poll, the waiting happens in 1 ms slices so poll() can act on the running program;
    // without one, the single wait on the next line covers the whole timeout.
    if (poll) {
        while (WaitForSingleObject(process.hProcess, 1) == WAIT_TIMEOUT && GetTickCount64() - start < timeoutMs)
            poll();
    }
    // After a polled loop only a zero wait is left, which tells whether the loop ended because the
    // process exited or because the time ran out.
    run.ended = WaitForSingleObject(process.hProcess, poll ? 0 : timeoutMs) == WAIT_OBJECT_0;
    run.milliseconds = GetTickCount64() - start;
    // A run that overstays is killed so that no installer is left running into the next test.
    if (!run.ended)
        TerminateProcess(process.hProcess, 1);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

// The poll of a run that ends the program once its window shows: WM_CLOSE to the shown installer
// window, as its close button's script path ends in the same message loop exit. What the window
// looked like when it first showed is kept.
struct CloseWhenShown {
    bool shown = false;
    ULONGLONG shownAfter = 0;  // milliseconds from the first poll
    RECT window = {}, client = {};
    char title[64] = {};
    // Set when the CloseWhenShown is constructed, so shownAfter counts from just before RunProcess
    // is called rather than from the first poll.
    ULONGLONG start = GetTickCount64();

    void operator()()
    {
        const HWND handle = FindWindowW(L"DORVA_LAUNCHER_INSTALL", nullptr);
        // Only a visible window of that class counts; an existing but hidden one is left alone
        // until it shows.
        if (!handle || !IsWindowVisible(handle))
            return;
        // Position, size and title are captured only on the first sighting, before WM_CLOSE can
        // change or destroy the window.
        if (!shown) {
            shown = true;
            shownAfter = GetTickCount64() - start;
            GetWindowRect(handle, &window);
            GetClientRect(handle, &client);
            GetWindowTextA(handle, title, sizeof(title));
        }
        // Posted on every poll while the window stays visible, not just once, so a close that is
        // slow to act is asked again.
        PostMessageW(handle, WM_CLOSE, 0, 0);
    }
};

// A running stand-in launcher, ended at the end.
class StandIn {
public:
    StandIn(const std::wstring& log, const std::wstring& arguments = L"")
    {
        // CreateProcessW below passes no environment block, so the child inherits this variable
        // and writes its log to `log`; processes started later in the test inherit whatever value
        // is set then.
        SetEnvironmentVariableW(L"KELVRA_STANDIN_LOG", log.c_str());
        std::wstring line = L"\"" + kelvra_test::StandInLauncher() + L"\" " + arguments;
        STARTUPINFOW startup = {sizeof(startup)};
        m_Started = CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &m_Process);
        // Ready only once the launcher has written "ready" to its log, so a test does not start
        // the program before the launcher can receive messages.
        m_Ready = m_Started && kelvra_test::WaitFor([&] { return HasLine(log, "ready"); });
    }
    ~StandIn()
    {
        if (!m_Started)
            return;
        // Always killed, whatever state the launcher is in, then waited for up to 10 s so its log
        // and executable are no longer held by a live process.
        TerminateProcess(m_Process.hProcess, 0);
        WaitForSingleObject(m_Process.hProcess, 10000);
        CloseHandle(m_Process.hThread);
        CloseHandle(m_Process.hProcess);
    }
    bool Ready() const { return m_Ready; }

private:
    PROCESS_INFORMATION m_Process = {};
    bool m_Started = false;
    bool m_Ready = false;
};

// The real uninstall entry, saved and removed for the test, written back afterwards.
class RealEntry {
public:
    // Constructing this clears the machine's real uninstall entry, so each test starts with no
    // entry unless it writes one.
    RealEntry()
    {
        w::KS_Registry_Win32 registry;
        registry.Create_Install(w::kAppName);
        // m_Existed records whether anything was there, so the destructor writes an entry back
        // only if one existed before.
        m_Existed = registry.Read_Reg();
        for (int32_t i = 0; i < registry.Get_Count(); ++i) {
            const char* name = registry.Get_Value_Name(i);
            const w::KSS_Registry_Data* value = registry.Get_Value_Data(name);
            // Each value is kept as raw bytes together with its registry type, so the destructor
            // can rebuild it with the matching Add_Value call.
            m_Values.push_back({name, value->m_Type, std::string(reinterpret_cast<const char*>(value->m_Data), value->m_Size)});
        }
        registry.Del_Reg();
    }
    ~RealEntry()
    {
        // Any entry a test wrote or left behind is removed first, so the saved values are written
        // into a clean key.
        Remove();
        if (!m_Existed)
            return;
        w::KS_Registry_Win32 registry;
        registry.Create_Install(w::kAppName);
        for (const Value& v : m_Values) {
            // REG_SZ and REG_DWORD have dedicated writers; a DWORD is rebuilt from the first four
            // saved bytes; every other type is written back as raw data with its size.
            if (v.type == REG_SZ)
                registry.Add_Value_String(v.name, v.bytes);
            else if (v.type == REG_DWORD)
                registry.Add_Value_Int(*reinterpret_cast<const int32_t*>(v.bytes.data()), v.name);
            else
                registry.Add_Value_Data(reinterpret_cast<const unsigned char*>(v.bytes.data()),
                                        static_cast<uint32_t>(v.bytes.size()), v.name);
        }
        registry.Write_Reg();
    }
    // Writes a minimal entry with only Launcher and DisplayName; Launcher is the folder that the
    // program under test looks in.
    bool Write(const std::string& launcher)
    {
        w::KS_Registry_Win32 registry;
        registry.Create_Install(w::kAppName);
        registry.Add_Value_String("Launcher", launcher);
        registry.Add_Value_String("DisplayName", "DORVA Launcher");
        return registry.Write_Reg();
    }
    void Remove()
    {
        w::KS_Registry_Win32 registry;
        registry.Create_Install(w::kAppName);
        registry.Del_Reg();
    }

private:
    struct Value {
        std::string name;
        int32_t type;
        std::string bytes;
    };
    bool m_Existed = false;
    std::vector<Value> m_Values;
};

class Program : public ::testing::Test {
protected:
    // Members are built in declaration order, so the real entry is saved and cleared before
    // anything else and, being destroyed last, is restored after the scratch folder and the kept
    // file.
    Program() : m_Folder(L"program"), m_Target(kelvra_test::TemplatesUninstaller()) {}
    void SetUp() override
    {
        ASSERT_FALSE(m_Target.Path().empty());
        // A Templates copy relaunched by an earlier test could still hold or rewrite the target
        // file, so the test waits for it to end before deleting that file.
        ASSERT_TRUE(kelvra_test::WaitForTemplatesCopyToEnd()) << "a copy from before still runs";
        // Removing the target first lets a test read its later presence as proof that the program
        // made the Templates copy.
        DeleteFileW(m_Target.Path().c_str());
        ASSERT_FALSE(kelvra_test::Exists(m_Target.Path()));
        ASSERT_TRUE(kelvra_test::Exists(ProgramFile())) << kProgramPath;
    }
    // A relaunched copy may still be ending: its file and log are put back after.
    void TearDown() override
    {
        // An EXPECT rather than an ASSERT, so the environment variable is still cleared even when
        // the copy does not end.
        EXPECT_TRUE(kelvra_test::WaitForTemplatesCopyToEnd()) << "the copy did not end";
        SetEnvironmentVariableW(L"KELVRA_STANDIN_LOG", nullptr);
    }

    std::wstring Log(const wchar_t* name) const { return m_Folder / name; }
    // The launcher folder of an earlier install, its uninstaller played by the stand-in.
    std::string InstalledFolder()
    {
        const std::wstring folder = m_Folder / L"launcher";
        CreateDirectoryW(folder.c_str(), nullptr);
        // The copy is given the uninstaller's file name, so an uninstall run that finds this
        // folder through the entry starts the launcher program instead and its log shows how it
        // was started.
        CopyFileW(kelvra_test::StandInLauncher().c_str(), (folder + L"\\VAVADAdozarodUninstaller.exe").c_str(), FALSE);
        return kelvra_test::Narrow(folder);
    }

    RealEntry m_Entry;
    ScratchDir m_Folder;
    KeptFile m_Target;
};

TEST_F(Program, RunningLauncherGetsWmDestroyBeforeAnyInstallerWindow)
{
    const std::wstring log = Log(L"launcher.log");
    StandIn launcher(log);
    ASSERT_TRUE(launcher.Ready());
    CloseWhenShown closer;
    // std::ref hands over the closer itself rather than a copy, so its shown, size and title
    // fields can be read once the run is over.
    const ProcessRun run = RunProcess(ProgramFile(), L"", 30000, std::ref(closer));
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(closer.shown);
    // The launcher logs the messages it receives; 2 is WM_DESTROY, which shows that the program
    // closed the already running launcher.
    EXPECT_TRUE(HasLine(log, "message 2 0 0")) << kelvra_test::ReadShared(log);
    EXPECT_TRUE(HasLine(log, "installer-window 0")) << kelvra_test::ReadShared(log);
}

// The installer window as the program makes it from its embedded project: shown by its first
// frame, centred, and closed by WM_CLOSE with exit code 0.
TEST_F(Program, InstallerWindowTakesClassTitleAndSizeFromTheEmbeddedProject)
{
    CloseWhenShown closer;
    const ProcessRun run = RunProcess(ProgramFile(), L"", 30000, std::ref(closer));
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_TRUE(closer.shown) << "no installer window shown in " << run.milliseconds << " ms";
    EXPECT_STREQ(closer.title, "DORVA Launcher Install");
    EXPECT_EQ(closer.client.right - closer.client.left, 660);
    EXPECT_EQ(closer.client.bottom - closer.client.top, 620);
    const int width = closer.window.right - closer.window.left;
    const int height = closer.window.bottom - closer.window.top;
    EXPECT_EQ(closer.window.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
    EXPECT_EQ(closer.window.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
}

TEST_F(Program, HungLauncherCostsAtMostTheTimeOut)
{
    CloseWhenShown aloneCloser;
    // A first run with no launcher gives this machine's own start-up time, the baseline for the
    // bound checked at the end.
    const ProcessRun alone = RunProcess(ProgramFile(), L"", 30000, std::ref(aloneCloser));
    ASSERT_TRUE(alone.ended);
    ASSERT_TRUE(aloneCloser.shown);
    const std::wstring log = Log(L"hung.log");
    // This launcher stays unresponsive for 60 s, so a program that waited for it without a time
    // limit would need far longer than the bound allows.
    StandIn launcher(log, L"--hung=60000");
    ASSERT_TRUE(launcher.Ready());
    CloseWhenShown closer;
    const ProcessRun run = RunProcess(ProgramFile(), L"", 30000, std::ref(closer));
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_TRUE(closer.shown);
    // The start itself may take twice as long under load; a launcher waited for to its end
    // (60 s) would still be far over.
    EXPECT_LE(closer.shownAfter, 2 * aloneCloser.shownAfter + w::kLauncherCloseTimeoutMs + 2000)
        << "alone " << aloneCloser.shownAfter << " ms";
}

TEST_F(Program, UninstallWithAWorkingEntryRelaunchesTheCopyAndEndsAtOnce)
{
    const std::wstring launcherLog = Log(L"launcher.log");
    StandIn launcher(launcherLog);
    ASSERT_TRUE(launcher.Ready());
    const std::wstring copyLog = Log(L"copy.log");
    // Set after the launcher started, so the launcher keeps logging to launcherLog while the
    // program and the copy it relaunches inherit copyLog.
    SetEnvironmentVariableW(L"KELVRA_STANDIN_LOG", copyLog.c_str());
    ASSERT_TRUE(m_Entry.Write(InstalledFolder()));

    // No poll here: with /u and a working entry the program is expected to exit by itself without
    // showing a window, well within the 30 s limit.
    const ProcessRun run = RunProcess(ProgramFile(), L"/u");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);
    // The copy is started by the program and may log after the program has exited, so its log is
    // waited for rather than read once.
    EXPECT_TRUE(kelvra_test::WaitFor([&] { return HasLine(copyLog, "start /k"); })) << "the Templates copy runs with /k";
    EXPECT_TRUE(kelvra_test::Exists(m_Target.Path()));
    EXPECT_TRUE(w::IsInstalled()) << "the entry stays for the copy";
    // The process ended before its start reached the launcher.
    EXPECT_FALSE(HasLine(launcherLog, "message 2 0 0")) << kelvra_test::ReadShared(launcherLog);
}

// A second instance shows its window (the page saying another one runs) and relaunches nothing.
TEST_F(Program, UninstallWhileAnotherInstanceRunsRelaunchesNothing)
{
    const std::wstring copyLog = Log(L"copy.log");
    SetEnvironmentVariableW(L"KELVRA_STANDIN_LOG", copyLog.c_str());
    ASSERT_TRUE(m_Entry.Write(InstalledFolder()));
    // The instance mutex is held here, owned from the start, so the program under test sees
    // another installer as running.
    HANDLE other = CreateMutexA(nullptr, TRUE, w::kInstanceMutex);
    ASSERT_NE(other, nullptr);
    // If the mutex already existed, an installer was really running and the checks below would not
    // mean what they test.
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "an installer is running already";

    // Both the uninstall start and the plain start are tried while the mutex is held; each must
    // show a window and exit with code 0.
    for (const wchar_t* arguments : {L"/u", L""}) {
        CloseWhenShown closer;
        const ProcessRun run = RunProcess(ProgramFile(), arguments, 30000, std::ref(closer));
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_TRUE(closer.shown);
    }
    // Closing the handle releases the mutex only after both runs, so neither run could have taken
    // it.
    CloseHandle(other);
    EXPECT_FALSE(kelvra_test::Exists(m_Target.Path()));
    // The Templates copy would have written copyLog, so its absence shows that no copy was ever
    // started.
    EXPECT_FALSE(kelvra_test::Exists(copyLog));
    EXPECT_TRUE(w::IsInstalled());
}

TEST_F(Program, StaleEntryIsRemovedAndTheStartGoesOn)
{
    const std::wstring log = Log(L"launcher.log");
    StandIn launcher(log);
    ASSERT_TRUE(launcher.Ready());
    // The entry points to a folder that does not exist, which the program treats as a stale
    // install.
    ASSERT_TRUE(m_Entry.Write(kelvra_test::Narrow(m_Folder / L"no_such_folder")));
    CloseWhenShown closer;
    const ProcessRun run = RunProcess(ProgramFile(), L"", 30000, std::ref(closer));
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(closer.shown);
    // The program deleted the stale entry; the RealEntry destructor still restores the machine's
    // real one afterwards.
    EXPECT_FALSE(w::IsInstalled());
    EXPECT_TRUE(HasLine(log, "message 2 0 0")) << "the start went on to close the launcher";
}

// A resource type or name as text: its number (RT_ICON 3, RT_GROUP_ICON 14, RT_MANIFEST 24), or
// its string.
std::string ResourceKey(LPCWSTR key)
{
    // Integer ids such as RT_ICON are printed as their numbers; named types and names are
    // converted from UTF-16 to UTF-8.
    if (IS_INTRESOURCE(key))
        return std::to_string(reinterpret_cast<ULONG_PTR>(key));
    char text[64] = {};
    // At most 63 bytes are written, so the zero-filled last byte always ends the string.
    WideCharToMultiByte(CP_UTF8, 0, key, -1, text, sizeof(text) - 1, nullptr, nullptr);
    return text;
}

struct ResourceListing {
    std::set<std::string> rows;  // "type/id/language"
    std::string manifest;

    // The innermost of three nested enumeration callbacks: Type calls Name for each type, Name
    // calls Language for each name, and the listing travels through all of them in param.
    static BOOL CALLBACK Language(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR param)
    {
        ResourceListing& listing = *reinterpret_cast<ResourceListing*>(param);
        listing.rows.insert(ResourceKey(type) + "/" + ResourceKey(name) + "/" + std::to_string(language));
        // The manifest's bytes are copied while the module is still loaded, since the data lives
        // in the module's mapped image; with several manifests, the last one enumerated is kept.
        if (IS_INTRESOURCE(type) && reinterpret_cast<ULONG_PTR>(type) == 24) {  // RT_MANIFEST
            HRSRC info = FindResourceExW(module, type, name, language);
            const char* data = static_cast<const char*>(LockResource(LoadResource(module, info)));
            listing.manifest.assign(data, SizeofResource(module, info));
        }
        // Returning TRUE continues the enumeration; Name and Type pass the inner enumeration's
        // result up the chain.
        return TRUE;
    }
    static BOOL CALLBACK Name(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param)
    {
        return EnumResourceLanguagesW(module, type, name, Language, param);
    }
    static BOOL CALLBACK Type(HMODULE module, LPWSTR type, LONG_PTR param)
    {
        return EnumResourceNamesW(module, type, Name, param);
    }
};

// Every resource of the program by type, id and language: the embedded files, the icon and the
// manifest, nothing else.
TEST(ProgramResources, ListIsTheFilesTheIconAndTheManifest)
{
    // Loaded only as a data file and image resource, so no code from the program runs while its
    // resources are read.
    HMODULE module = LoadLibraryExW(ProgramFile().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    ResourceListing listing;
    // The module is freed right after enumeration, which is safe because Language has already
    // copied the manifest bytes into a std::string.
    EnumResourceTypesW(module, ResourceListing::Type, reinterpret_cast<LONG_PTR>(&listing));
    FreeLibrary(module);

    // Keys are "type/id" without the language; the icon group, type 14, is among them, so its
    // language is checked like the embedded files.
    const std::set<std::string> files = {
        "KPJ/109", "KSE/110", "KSS/111", "MAD/125", "PNG/126", "JSON/105", "JSON/106", "JSON/107", "OTF/127",
        "LUA/119", "LUA/120", "LUA/121", "LUA/122", "LUA/123", std::string("14") + "/" + std::to_string(IDI_PROGRAM_ICON),
    };
    const std::string korean = std::to_string(EMBEDDED_FILES_LANGUAGE);
    std::set<std::string> found, others;
    int icons = 0;
    for (const std::string& row : listing.rows) {
        std::printf("resource %s\n", row.c_str());
        // Example: "KPJ/109/1042" is cut at its last slash into the key "KPJ/109" and the language
        // "1042".
        const size_t cut = row.rfind('/');
        const std::string key = row.substr(0, cut);
        if (files.count(key)) {
            found.insert(key);
            EXPECT_EQ(row.substr(cut + 1), korean) << row;
        } else if (key.rfind(std::string("3/"), 0) == 0) {
            // Single icon images, type 3, may come in any number and language; only their presence
            // is checked.
            ++icons;
        } else {
            others.insert(row);
        }
    }
    EXPECT_EQ(found, files);
    EXPECT_GT(icons, 0) << "the images of icon group 102";
    ASSERT_EQ(others.size(), 1u) << "only the manifest besides the files and the icon";
    // The only other row must be the manifest with id 1, in any language.
    EXPECT_EQ(others.begin()->rfind(std::string("24/1/"), 0), 0u) << *others.begin();
    EXPECT_NE(listing.manifest.find("level=\"requireAdministrator\""), std::string::npos);
    EXPECT_NE(listing.manifest.find("true/pm"), std::string::npos);
}

}  // namespace
