// The installer's first page as a user sees it: the built Installer32.exe started in a Wine
// prefix of this test's own, in an English or a Korean user locale (the CTest entry sets it).
// The visible window, the read-only licence control over the licence area holding the
// language's licence, and the window's pixels on the screen against a reference picture.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "EmbeddedFiles.h"
#include "InstallerTestSupport.h"
#include "Page1References.h"
#include "ProgramPath.h"
#include "WindowShot.h"
#include "file/KS_Json.h"

namespace {

using kelvra_test::Shot;
using kelvra_test::WaitFor;

constexpr wchar_t kClass[] = L"DORVA_LAUNCHER_INSTALL";
constexpr char kTitle[] = "DORVA Launcher Install";
// Node 2015, the licence area: 580 x 260 at (40, 200) of the 660 x 620 view.
constexpr RECT kLicenceArea = {40, 200, 620, 460};
constexpr int kViewWidth = 660;
constexpr int kViewHeight = 620;
// A pixel differs when a channel is off by more than this; at most kMaxShare of them may.
constexpr int kTolerance = 8;
constexpr double kMaxShare = 0.005;

struct Locale {
    const char* name;
    const wchar_t* localeName;  // the user locale Wine gives this process
    const char* language;       // the string table's branch
    int reference;              // the PNG resource of the expected picture
};

std::wstring ProgramFile()
{
    wchar_t relative[MAX_PATH], full[MAX_PATH];
    MultiByteToWideChar(CP_UTF8, 0, kProgramPath, -1, relative, MAX_PATH);
    GetFullPathNameW(relative, MAX_PATH, full, nullptr);
    return full;
}

std::wstring Wide(const std::string& utf8)
{
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(units, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], units);
    return out;
}

// Line breaks as bare LF, and no trailing ones: the control keeps paragraphs its own way.
std::wstring Paragraphs(std::wstring text)
{
    std::wstring out;
    for (wchar_t c : text)
        if (c != L'\r')
            out += c;
    while (!out.empty() && out.back() == L'\n')
        out.pop_back();
    return out;
}

// The text as an ANSI control hands it to another process: through the ANSI code page, where a
// character the page lacks becomes its nearest (a Korean page gives U+24D2 for U+00A9).
std::wstring ThroughAnsiCodePage(const std::wstring& text)
{
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(bytes, '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &narrow[0], bytes, nullptr, nullptr);
    const int units = MultiByteToWideChar(CP_ACP, 0, narrow.data(), bytes, nullptr, 0);
    std::wstring out(units, L'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow.data(), bytes, &out[0], units);
    return out;
}

// "_LICENSE" of `language` in the string table the program embeds.
std::wstring EmbeddedLicence(const std::wstring& program, const char* language)
{
    HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    HRSRC found = module ? FindResourceExW(module, L"JSON", MAKEINTRESOURCEW(IDR_STRING_JSON), EMBEDDED_FILES_LANGUAGE)
                         : nullptr;
    const char* data = found ? static_cast<const char*>(LockResource(LoadResource(module, found))) : nullptr;
    const std::string text = data ? std::string(data, SizeofResource(module, found)) : std::string();
    if (module)
        FreeLibrary(module);
    ks::file::KS_Json json;
    if (text.empty() || !json.ParseText(text.c_str()))
        return L"";
    ks::file::KSS_Branch* strings = json.FindBranch("string", json.GetRoot());
    ks::file::KSS_Branch* branch = strings ? json.FindBranch(language, strings) : nullptr;
    const char* licence = branch ? json.Get_char("_LICENSE", branch) : nullptr;
    return licence ? Wide(licence) : L"";
}

// The embedded reference picture; empty when there is none.
Shot ReferencePicture(int resource)
{
    Shot shot;
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(resource), L"PNG");
    const uint8_t* data = found ? static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found))) : nullptr;
    if (data)
        kelvra_test::DecodePng(data, SizeofResource(nullptr, found), shot);
    return shot;
}

struct ChildQuery {
    const wchar_t* className;
    HWND found;
};

BOOL CALLBACK FindVisibleChild(HWND child, LPARAM param)
{
    ChildQuery& query = *reinterpret_cast<ChildQuery*>(param);
    wchar_t name[64] = {};
    GetClassNameW(child, name, 64);
    if (wcscmp(name, query.className) != 0 || !IsWindowVisible(child))
        return TRUE;
    query.found = child;
    return FALSE;
}

HWND VisibleChild(HWND parent, const wchar_t* className)
{
    ChildQuery query = {className, nullptr};
    EnumChildWindows(parent, FindVisibleChild, reinterpret_cast<LPARAM>(&query));
    return query.found;
}

// The installer, started for the test and closed (or ended) after it.
class RunningInstaller {
public:
    explicit RunningInstaller(const std::wstring& program)
    {
        std::wstring line = L"\"" + program + L"\"";
        STARTUPINFOW startup = {sizeof(startup)};
        m_Started = CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &m_Process);
    }
    ~RunningInstaller()
    {
        if (!m_Started)
            return;
        if (WaitForSingleObject(m_Process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(m_Process.hProcess, 1);
        WaitForSingleObject(m_Process.hProcess, 10000);
        CloseHandle(m_Process.hThread);
        CloseHandle(m_Process.hProcess);
    }
    bool Started() const { return m_Started; }
    bool Ended() const { return WaitForSingleObject(m_Process.hProcess, 0) == WAIT_OBJECT_0; }
    DWORD ExitCode() const
    {
        DWORD code = ~0u;
        GetExitCodeProcess(m_Process.hProcess, &code);
        return code;
    }
    // Its visible window of the installer's class, null until there is one.
    HWND Window() const
    {
        HWND window = kelvra_test::FindShotWindow(kClass, nullptr, true);
        DWORD owner = 0;
        if (window)
            GetWindowThreadProcessId(window, &owner);
        return owner == m_Process.dwProcessId ? window : nullptr;
    }
    // Closes the window as the system would and waits for the exit code; ~0u when it did not end.
    DWORD Close(HWND window)
    {
        PostMessageW(window, WM_CLOSE, 0, 0);
        return WaitForSingleObject(m_Process.hProcess, 20000) == WAIT_OBJECT_0 ? ExitCode() : ~0u;
    }

private:
    PROCESS_INFORMATION m_Process = {};
    bool m_Started = false;
};

void PrintTo(const Locale& locale, std::ostream* out) { *out << locale.name; }

class PageOne : public ::testing::TestWithParam<Locale> {};

TEST_P(PageOne, ShowsTheLicenceInTheUserLanguage)
{
    const Locale& locale = GetParam();
    wchar_t localeName[LOCALE_NAME_MAX_LENGTH] = {};
    GetUserDefaultLocaleName(localeName, LOCALE_NAME_MAX_LENGTH);
    ASSERT_STREQ(localeName, locale.localeName) << "the CTest entry sets the process's locale";
    const std::wstring program = ProgramFile();
    const std::wstring licence = EmbeddedLicence(program, locale.language);
    ASSERT_FALSE(licence.empty()) << "no _LICENSE of " << locale.language << " in " << kProgramPath;
    ASSERT_EQ(kelvra_test::FindShotWindow(kClass, nullptr, false), nullptr) << "an installer runs already";

    RunningInstaller installer(program);
    ASSERT_TRUE(installer.Started());
    HWND window = nullptr;
    WaitFor([&] { return (window = installer.Window()) != nullptr || installer.Ended(); }, 60000);
    ASSERT_NE(window, nullptr) << "no visible window"
                               << (installer.Ended() ? "; the program ended with " + std::to_string(installer.ExitCode())
                                                     : std::string());
    // The suite's earlier rows leave the pointer where they used it: over a button it draws that
    // button highlighted. On the bare page beside the licence it changes nothing.
    POINT away = {10, 300};
    ClientToScreen(window, &away);
    ASSERT_TRUE(kelvra_test::MovePointer(away.x, away.y));
    char title[64] = {};
    GetWindowTextA(window, title, sizeof(title));
    EXPECT_STREQ(title, kTitle);
    RECT client = {};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, kViewWidth);
    EXPECT_EQ(client.bottom, kViewHeight);

    // The licence control comes one frame after the page; it is made, filled, then made read-only.
    HWND edit = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            edit = VisibleChild(window, L"RichEdit20A");
            return edit && (GetWindowLongW(edit, GWL_STYLE) & ES_READONLY);
        },
        10000))
        << (edit ? "the licence control is not read-only" : "no visible licence control");
    RECT area = {};
    GetWindowRect(edit, &area);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&area), 2);
    EXPECT_EQ(area.left, kLicenceArea.left);
    EXPECT_EQ(area.top, kLicenceArea.top);
    EXPECT_EQ(area.right, kLicenceArea.right);
    EXPECT_EQ(area.bottom, kLicenceArea.bottom);
    // Room to spare: an ANSI control in a double-byte code page answers nothing when the text, as
    // it converts it, would not fit.
    std::wstring shown(4 * static_cast<size_t>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0)) + 16, L'\0');
    shown.resize(static_cast<size_t>(SendMessageW(edit, WM_GETTEXT, shown.size(), reinterpret_cast<LPARAM>(&shown[0]))));
    const std::wstring held = Paragraphs(shown), expected = Paragraphs(ThroughAnsiCodePage(licence));
    const size_t first = std::mismatch(held.begin(), held.end(), expected.begin(), expected.end()).first - held.begin();
    EXPECT_TRUE(held == expected) << "the control holds " << held.size() << " characters, the licence "
                                  << expected.size() << "; they part at " << first << " (U+" << std::hex
                                  << (first < held.size() ? held[first] : 0) << " against U+"
                                  << (first < expected.size() ? expected[first] : 0) << ")";

    // The picture: the first shot that matches within a few seconds (frames keep coming).
    const Shot reference = ReferencePicture(locale.reference);
    Shot shot;
    kelvra_test::ShotMatch match;
    const ULONGLONG deadline = GetTickCount64() + 5000;
    do {
        Sleep(200);
        ASSERT_TRUE(kelvra_test::CaptureWindow(window, false, shot));
        match = kelvra_test::CompareShots(shot, reference, kTolerance, kMaxShare);
    } while (!match.matches && GetTickCount64() < deadline);
    if (!match.matches) {
        const std::wstring actual = Wide(std::string(locale.name) + ".actual.png");
        const std::wstring diff = Wide(std::string(locale.name) + ".diff.png");
        kelvra_test::SavePng(actual, shot);
        if (match.sameSize)
            kelvra_test::SavePng(diff, match.diff);
        ADD_FAILURE() << (reference.rgba.empty() ? "no reference picture embedded" : "the window differs from its reference")
                      << ": " << match.differing << " of " << match.pixels << " pixels differ by more than "
                      << kTolerance << "; saved " << locale.name << ".actual.png"
                      << (match.sameSize ? " and " + std::string(locale.name) + ".diff.png" : std::string())
                      << " in the test's folder";
    }

    EXPECT_EQ(installer.Close(window), 0u) << "WM_CLOSE ends the program with 0";
}

INSTANTIATE_TEST_SUITE_P(Locales, PageOne,
                         ::testing::Values(Locale{"page1_en", L"en-US", "en", IDR_PAGE1_EN},
                                           Locale{"page1_ko", L"ko-KR", "ko", IDR_PAGE1_KO}),
                         [](const ::testing::TestParamInfo<Locale>& info) { return std::string(info.param.name); });

}  // namespace
