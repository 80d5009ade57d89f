// Shortcuts (.lnk) and web links (.url): created, read back through the shell, removed.
#include "TestSupport.h"
#include "win32/WinUtil.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>
#include <intshcut.h>

#include <cctype>
#include <map>
#include <sstream>
#include <string>

using ks::win32::CreateShellLink;
using ks::win32::CreateUrlShortcut;
using ks::win32::WinUtil_Delete_Link;
using ks::win32::WinUtil_Is_Link;
using kelvra_test::Exists;
using kelvra_test::ScratchDir;

namespace {

// COM is initialised once in the test process before any test and released after all of them;
// ReadLink's CoCreateInstance and the shortcut functions run inside that span.
class ComEnvironment : public ::testing::Environment {
public:
    void SetUp() override { CoInitialize(nullptr); }
    void TearDown() override { CoUninitialize(); }
};
::testing::Environment* const g_com = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

// loaded stays false when the shell object cannot be made or the file cannot be loaded; the fields
// are then empty strings and showCmd 0.
struct LinkFields {
    bool loaded = false;
    std::string path, description, workingDir, arguments;
    int showCmd = 0;
};

LinkFields ReadLink(const std::wstring& file)
{
    LinkFields f;
    IShellLinkA* link = nullptr;
    // Failure returns the default, unloaded fields.
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return f;
    IPersistFile* persist = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
        if (SUCCEEDED(persist->Load(file.c_str(), STGM_READ))) {
            char text[1024] = {};
            f.loaded = true;
            // SLGP_RAWPATH returns the path as stored, without expanding environment strings.
            link->GetPath(text, sizeof(text), nullptr, SLGP_RAWPATH);
            f.path = text;
            // Cleared before each getter so one that writes nothing leaves an empty field instead
            // of the previous text.
            text[0] = 0;
            link->GetDescription(text, sizeof(text));
            f.description = text;
            text[0] = 0;
            link->GetWorkingDirectory(text, sizeof(text));
            f.workingDir = text;
            text[0] = 0;
            link->GetArguments(text, sizeof(text));
            f.arguments = text;
            link->GetShowCmd(&f.showCmd);
        }
        persist->Release();
    }
    // The link is released on every path after it was created, whether or not the file loaded.
    link->Release();
    return f;
}

TEST(ShellLink, CreatedReadBackAndRemoved)
{
    ScratchDir dir(L"lnk");
    const std::string folder = dir.Narrow();
    ASSERT_TRUE(CreateShellLink(folder, "DorvaPatcher.exe", folder, "DORVA.lnk", "DORVA",
                                           "-start now"));

    const LinkFields f = ReadLink(dir / L"DORVA.lnk");
    ASSERT_TRUE(f.loaded);
    // Compared without case, so the check holds whatever case the shell reports for the path.
    EXPECT_STRCASEEQ(f.path.c_str(), (folder + "\\DorvaPatcher.exe").c_str());
    EXPECT_EQ(f.description, "DORVA");
    EXPECT_STRCASEEQ(f.workingDir.c_str(), folder.c_str());
    EXPECT_EQ(f.arguments, "-start now");
    // The shell reads any show command but normal, maximised or minimised back as
    // normal: look at the stored header field itself.
    const std::string bytes = kelvra_test::ReadFile(folder + "\\DORVA.lnk");
    // At least 0x40 bytes ensures the byte at 0x3C exists before it is read.
    ASSERT_GE(bytes.size(), 0x40u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0x3C]), SW_SHOW);

    EXPECT_TRUE(WinUtil_Is_Link(folder.c_str(), "DORVA.lnk"));
    EXPECT_TRUE(WinUtil_Delete_Link(folder.c_str(), "DORVA.lnk"));
    EXPECT_FALSE(Exists(dir / L"DORVA.lnk"));
    // After deletion the name no longer exists, and a second delete reports failure.
    EXPECT_FALSE(WinUtil_Is_Link(folder.c_str(), "DORVA.lnk"));
    EXPECT_FALSE(WinUtil_Delete_Link(folder.c_str(), "DORVA.lnk"));
}

TEST(ShellLink, EmptyDescriptionAndArgumentsSetNeither)
{
    ScratchDir dir(L"lnk_plain");
    const std::string folder = dir.Narrow();
    // Empty description and arguments must read back empty.
    ASSERT_TRUE(CreateShellLink(folder, "a.exe", folder, "a.lnk", "", ""));
    const LinkFields f = ReadLink(dir / L"a.lnk");
    ASSERT_TRUE(f.loaded);
    EXPECT_EQ(f.description, "");
    EXPECT_EQ(f.arguments, "");
}

TEST(ShellLink, RefusalsWriteNothing)
{
    ScratchDir dir(L"lnk_refused");
    const std::string d = dir.Narrow();
    const std::string missing = d + "\\no such folder";
    struct Case {
        const char* name;
        std::string folder, exe, linkFolder, linkName;
    } cases[] = {
        {"empty folder", "", "a.exe", d, "x.lnk"},
        {"empty exe", d, "", d, "x.lnk"},
        {"empty link folder", d, "a.exe", "", "x.lnk"},
        {"empty link name", d, "a.exe", d, ""},
        // The link folder is not created; Save fails and the result says so.
        {"link folder missing", d, "a.exe", missing, "x.lnk"},
    };
    // Each row leaves exactly one text empty, or names a folder that does not exist.
    for (const Case& c : cases) {
        EXPECT_FALSE(CreateShellLink(c.folder, c.exe, c.linkFolder, c.linkName, "D", ""))
            << c.name;
    }
    // A null link name is refused as well.
    EXPECT_FALSE(ks::win32::WinUtil_Create_Link(d.c_str(), "a.exe", d.c_str(), nullptr, "D", ""));
    // Nothing was written, and the missing folder was not created.
    EXPECT_FALSE(Exists(dir / L"x.lnk"));
    EXPECT_FALSE(Exists(missing));
}

TEST(LinkFiles, IsAndDeleteNeedBothTexts)
{
    ScratchDir dir(L"linkfiles");
    // The file exists, so each refusal below comes from the bad argument, not a missing file.
    kelvra_test::WriteFile(dir / L"f.url");
    const std::string d = dir.Narrow();
    struct Case {
        const char* folder;
        const char* name;
    } cases[] = {{nullptr, "f.url"}, {d.c_str(), nullptr}, {"", "f.url"}, {d.c_str(), ""}};
    for (const Case& c : cases) {
        EXPECT_FALSE(WinUtil_Is_Link(c.folder, c.name));
        EXPECT_FALSE(WinUtil_Delete_Link(c.folder, c.name));
    }
    // The refused deletes left the file in place.
    EXPECT_TRUE(Exists(dir / L"f.url"));
    // Any existing entry counts, a folder too.
    EXPECT_TRUE(WinUtil_Is_Link(d.c_str(), "f.url"));
    CreateDirectoryW((dir / L"sub").c_str(), nullptr);
    EXPECT_TRUE(WinUtil_Is_Link(d.c_str(), "sub"));
    // A folder counts as existing but is not deleted.
    EXPECT_FALSE(WinUtil_Delete_Link(d.c_str(), "sub"));
}

// The keys of an .url file's [InternetShortcut] section, in capitals (key names in such files
// carry no case: Windows writes "IconFile", Wine "ICONFILE").
std::map<std::string, std::string> UrlKeys(const std::string& text)
{
    std::map<std::string, std::string> keys;
    std::istringstream lines(text);
    std::string line;
    bool inSection = false;
    while (std::getline(lines, line)) {
        // getline splits only at '\n', so a CRLF file leaves a '\r' at each line's end.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[') {
            // Every section header switches the flag, so only keys under [InternetShortcut] are
            // kept.
            inSection = line == "[InternetShortcut]";
            continue;
        }
        const size_t equals = line.find('=');
        if (!inSection || equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals);
        for (char& c : key)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        // A repeated key keeps its last value.
        keys[key] = line.substr(equals + 1);
    }
    return keys;
}

// The file that the shell's Internet-shortcut object writes: the address and the icon as the
// [InternetShortcut] keys, on Windows and under Wine alike.
TEST(UrlShortcut, CreatedWithAddressAndIconReadBackAndRemoved)
{
    ScratchDir dir(L"url");
    const std::string folder = dir.Narrow();
    const struct {
        const char *file, *url;
        int index;
    } cases[] = {
        {"DORVA Home.url", "https://example.com/home", 0},
        {"Other.url", "http://127.0.0.1:8080/a?b=c", 3},
    };
    // The icon path only has to appear in the file; it need not exist.
    const std::string icon = folder + "\\Launcher\\DorvaPatcher.exe";
    for (const auto& c : cases) {
        ASSERT_TRUE(CreateUrlShortcut(c.url, folder, c.file, icon, c.index)) << c.file;
        const std::string text = kelvra_test::ReadFile(folder + "\\" + c.file);
        std::map<std::string, std::string> keys = UrlKeys(text);
        EXPECT_EQ(keys["URL"], c.url) << text;
        EXPECT_EQ(keys["ICONFILE"], icon) << text;
        // The index is stored as decimal text, so 3 reads back as "3".
        EXPECT_EQ(keys["ICONINDEX"], std::to_string(c.index)) << text;
        // Each file is removed after checking, so the loop leaves the folder as it found it.
        EXPECT_TRUE(WinUtil_Delete_Link(folder.c_str(), c.file));
        EXPECT_FALSE(WinUtil_Is_Link(folder.c_str(), c.file));
    }
}

TEST(UrlShortcut, EveryTextIsRequired)
{
    ScratchDir dir(L"url_refused");
    const std::string d = dir.Narrow();
    struct Case {
        const char* name;
        std::string url, folder, file, icon;
    } cases[] = {
        {"empty url", "", d, "x.url", "i.exe"},
        {"empty folder", "https://e/", "", "x.url", "i.exe"},
        {"empty file", "https://e/", d, "", "i.exe"},
        {"empty icon", "https://e/", d, "x.url", ""},
    };
    // Each row leaves exactly one text empty.
    for (const Case& c : cases)
        EXPECT_FALSE(CreateUrlShortcut(c.url, c.folder, c.file, c.icon, 0)) << c.name;
    // A null icon is refused too, and no file is left behind.
    EXPECT_FALSE(ks::win32::WinUtil_Create_Url("https://e/", d.c_str(), "x.url", nullptr, 0));
    EXPECT_FALSE(Exists(dir / L"x.url"));
}

}  // namespace
