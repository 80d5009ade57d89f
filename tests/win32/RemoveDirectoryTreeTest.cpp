// Folder-tree removal: what goes, what stays, and the folders it refuses.
#include "TestSupport.h"
#include "win32/WinUtil.h"

#include <gtest/gtest.h>

#include <shlobj.h>
#include <winioctl.h>

#include <cstring>
#include <string>
#include <vector>

using ks::win32::IsProtectedFolder;
using ks::win32::RemoveDirectoryTree;
using ks::win32::RemoveEmptyDirectory;
using kelvra_test::Exists;
using kelvra_test::ScratchDir;
using kelvra_test::WriteFile;

namespace {

// Returns the folder in the ANSI code page, or an empty string when the shell call fails;
// CoTaskMemFree runs either way and accepts null.
std::string KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::string out;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) {
        char narrow[MAX_PATH * 3] = {};
        // One byte less than the buffer is offered, so the zeroed last byte always ends the text.
        WideCharToMultiByte(CP_ACP, 0, path, -1, narrow, sizeof(narrow) - 1, nullptr, nullptr);
        out = narrow;
    }
    CoTaskMemFree(path);
    return out;
}

std::string WindowsFolder()
{
    char dir[MAX_PATH + 1] = {};
    GetWindowsDirectoryA(dir, MAX_PATH);
    return dir;
}

TEST(RemoveDirectoryTree, RemovesNestedTree)
{
    ScratchDir dir(L"tree");
    const std::wstring root = dir / L"Launcher";
    CreateDirectoryW(root.c_str(), nullptr);
    CreateDirectoryW((root + L"\\a").c_str(), nullptr);
    CreateDirectoryW((root + L"\\a\\b").c_str(), nullptr);
    CreateDirectoryW((root + L"\\empty").c_str(), nullptr);
    WriteFile(root + L"\\DorvaPatcher.exe");
    WriteFile(root + L"\\a\\one.dat");
    WriteFile(root + L"\\a\\b\\two.dat");
    // Names the user's code page cannot spell: a narrow round trip would lose them.
    CreateDirectoryW((root + L"\\\u0434\u0430\u043d\u043d\u044b\u0435").c_str(), nullptr);
    WriteFile(root + L"\\\u0434\u0430\u043d\u043d\u044b\u0435\\\u0444\u0430\u0439\u043b.txt");

    // Called with a forward slash in the narrow path, while the names inside can only be reached
    // through wide calls.
    EXPECT_TRUE(ks::win32::WinUtil_Remove_Dir((dir.Narrow() + "/Launcher").c_str()));
    EXPECT_FALSE(Exists(root));
    // Only the named folder goes; its parent stays.
    EXPECT_TRUE(Exists(dir.Wide()));
}

TEST(RemoveDirectoryTree, DotNamesStayWithTheirFolders)
{
    ScratchDir dir(L"dots");
    const std::wstring root = dir / L"t";
    CreateDirectoryW(root.c_str(), nullptr);
    CreateDirectoryW((root + L"\\keep").c_str(), nullptr);
    CreateDirectoryW((root + L"\\gone").c_str(), nullptr);
    WriteFile(root + L"\\keep\\.hidden");
    WriteFile(root + L"\\keep\\plain.txt");
    WriteFile(root + L"\\gone\\x.txt");
    WriteFile(root + L"\\top.txt");

    // A file whose name starts with '.' is kept along with its folder, so the call returns false,
    // yet every other file and folder, including the sibling and top-level ones, is removed.
    EXPECT_FALSE(RemoveDirectoryTree(dir.Narrow() + "\\t"));
    EXPECT_TRUE(Exists(root + L"\\keep\\.hidden"));
    EXPECT_FALSE(Exists(root + L"\\keep\\plain.txt"));
    EXPECT_FALSE(Exists(root + L"\\gone"));
    EXPECT_FALSE(Exists(root + L"\\top.txt"));
}

TEST(RemoveDirectoryTree, NotAPlainFolderRemovesNothing)
{
    ScratchDir dir(L"notplain");
    WriteFile(dir / L"file.txt");
    const std::string d = dir.Narrow();
    struct Case {
        const char* name;
        std::string path;
        std::wstring keep;
    };
    // Every case must return false and leave its keep path in place; an empty keep means there is
    // nothing to check.
    std::vector<Case> cases = {
        {"a file", d + "\\file.txt", dir / L"file.txt"},
        {"missing", d + "\\nothing", L""},
        {"empty text", "", L""},
    };
    EXPECT_FALSE(ks::win32::WinUtil_Remove_Dir(nullptr));
    // A folder that carries another attribute besides the directory bit. Wine
    // keeps no read-only bit on folders, so that row only runs where it sticks.
    const struct {
        const char* folder;
        DWORD attribute;
    } marked[] = {{"hidden", FILE_ATTRIBUTE_HIDDEN}, {"readonly", FILE_ATTRIBUTE_READONLY}};
    for (const auto& m : marked) {
        const std::string name = m.folder;
        const std::wstring folder = dir / std::wstring(name.begin(), name.end());
        CreateDirectoryW(folder.c_str(), nullptr);
        WriteFile(folder + L"\\inside.txt");
        SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_DIRECTORY | m.attribute);
        // The row is added only when the attribute actually stuck on this file system.
        if (GetFileAttributesW(folder.c_str()) & m.attribute)
            cases.push_back({m.folder, d + "\\" + name, folder + L"\\inside.txt"});
    }
    // The three fixed rows plus at least the hidden one.
    ASSERT_GE(cases.size(), 4u);
    for (const Case& c : cases) {
        EXPECT_FALSE(RemoveDirectoryTree(c.path)) << c.name << ": " << c.path;
        if (!c.keep.empty()) {
            EXPECT_TRUE(Exists(c.keep)) << c.name;
        }
    }
}

// Unix path of a folder under Wine; empty elsewhere.
std::string UnixPath(const std::wstring& folder)
{
    using Fn = char*(CDECL*)(const WCHAR*);
    // Looked up at run time from kernel32, so the test links on Windows, where the lookup finds
    // nothing and the result is empty.
    auto toUnix = reinterpret_cast<Fn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name")));
    if (!toUnix)
        return std::string();
    char* name = toUnix(folder.c_str());
    const std::string out = name ? name : "";
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

// command is taken by value because CreateProcessW may write into its command-line buffer; true
// means only that the process started, with up to 10 seconds allowed for it to end.
bool RunUnix(const wchar_t* program, std::wstring command)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

std::wstring Quoted(const std::string& unixPath)
{
    return L"\"" + std::wstring(unixPath.begin(), unixPath.end()) + L"\"";
}

// Wine 8 makes neither symbolic links nor junctions, but it shows a Unix symbolic
// link as a folder with the reparse-point attribute: make one with ln.
bool MakeUnixLink(const std::wstring& parent, const std::wstring& name, const std::wstring& target)
{
    const std::string from = UnixPath(target);
    const std::string at = UnixPath(parent);
    if (from.empty() || at.empty() ||
        !RunUnix(L"Z:\\bin\\ln", L"/bin/ln -s " + Quoted(from) + L" " + Quoted(at) + L"/" + name))
        return false;
    // Polls up to 50 times at 20 ms each for the link to show, and reports whether it carries the
    // reparse-point attribute.
    const std::wstring link = parent + L"\\" + name;
    for (int i = 0; i < 50; ++i) {
        const DWORD attributes = GetFileAttributesW(link.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES)
            return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        Sleep(20);
    }
    return false;
}

// Wine's RemoveDirectoryW leaves a Unix link in place.
struct LinkRemover {
    std::wstring link;
    // Removes only the link, never its target: under Wine with rm -f on its Unix path, elsewhere
    // with RemoveDirectoryW.
    ~LinkRemover()
    {
        if (kelvra_test::UnderWine()) {
            // The parent is everything before the last backslash; the link's own name is
            // everything after it.
            const std::wstring parent = link.substr(0, link.rfind(L'\\'));
            const std::string at = UnixPath(parent);
            if (!at.empty())
                RunUnix(L"Z:\\bin\\rm", L"/bin/rm -f " + Quoted(at + "/" +
                        std::string(link.begin() + parent.size() + 1, link.end())));
        } else {
            RemoveDirectoryW(link.c_str());
        }
    }
};

// A symbolic link, or else a junction, at parent\name pointing at `target`; false
// when the system makes neither.
bool MakeFolderLink(const std::wstring& parent, const std::wstring& name, const std::wstring& target)
{
    const std::wstring link = parent + L"\\" + name;
    if (kelvra_test::UnderWine())
        return MakeUnixLink(parent, name, target);
    // The link counts only if it exists afterwards and carries the reparse-point attribute.
    if (CreateSymbolicLinkW(link.c_str(), target.c_str(),
                            SYMBOLIC_LINK_FLAG_DIRECTORY | 0x2 /* unprivileged */) &&
        GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES &&
        (GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT))
        return true;
    // Clears any partial result before building a junction on an empty folder.
    RemoveDirectoryW(link.c_str());
    if (!CreateDirectoryW(link.c_str(), nullptr))
        return false;
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder, and FILE_FLAG_OPEN_REPARSE_POINT
    // opens the folder itself rather than anything it points to.
    HANDLE h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    // A mount-point reparse buffer: tag, data length, reserved, then the substitute
    // and print names with their offsets and lengths.
    const std::wstring substitute = L"\\??\\" + target;
    std::vector<BYTE> buffer(1024, 0);
    const WORD subBytes = static_cast<WORD>(substitute.size() * 2);
    const WORD printBytes = static_cast<WORD>(target.size() * 2);
    // Lengths are in bytes, two per wide character, and the data is the 8-byte name header plus
    // both names, each followed by a 2-byte zero. For a 10-character target the substitute is 14
    // characters or 28 bytes, the print name 20 bytes, and dataLength is 8+28+2+20+2 = 60.
    const WORD dataLength = static_cast<WORD>(8 + subBytes + 2 + printBytes + 2);
    DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(&buffer[0], &tag, 4);
    std::memcpy(&buffer[4], &dataLength, 2);
    // Offsets count from the name buffer at byte 16: the substitute at 0, the print name right
    // after the substitute's terminating zero.
    const WORD header[4] = {0, subBytes, static_cast<WORD>(subBytes + 2), printBytes};
    std::memcpy(&buffer[8], header, 8);
    std::memcpy(&buffer[16], substitute.c_str(), subBytes);
    std::memcpy(&buffer[16 + subBytes + 2], target.c_str(), printBytes);
    DWORD returned = 0;
    // The size passed is the 8-byte tag, length and reserved header plus the data.
    const BOOL ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buffer.data(), 8 + dataLength,
                                    nullptr, 0, &returned, nullptr);
    CloseHandle(h);
    if (ok && (GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT))
        return true;
    RemoveDirectoryW(link.c_str());
    return false;
}

TEST(RemoveDirectoryTree, NeverFollowsALinkOutOfTheTree)
{
    ScratchDir outside(L"outside");
    WriteFile(outside / L"precious.txt");
    ScratchDir dir(L"linked");
    const std::wstring root = dir / L"t";
    CreateDirectoryW(root.c_str(), nullptr);
    WriteFile(root + L"\\mine.txt");
    if (!MakeFolderLink(root, L"link", outside.Wide()))
        GTEST_SKIP() << "no symbolic link or junction could be made here";
    // Declared after the skip so the link is removed when the test ends, whatever the expectations
    // found.
    const LinkRemover remover{root + L"\\link"};
    // The tree's own entry with a link among them.
    EXPECT_FALSE(RemoveDirectoryTree(dir.Narrow() + "\\t"));
    EXPECT_TRUE(Exists(outside / L"precious.txt"));
    // The tree's own file is still removed even though the call returns false.
    EXPECT_FALSE(Exists(root + L"\\mine.txt"));
    // The link itself as the path.
    EXPECT_FALSE(RemoveDirectoryTree(dir.Narrow() + "\\t\\link"));
    EXPECT_TRUE(Exists(outside / L"precious.txt"));
}

TEST(RemoveDirectoryTree, ProtectedFolders)
{
    const std::string windows = WindowsFolder();
    ASSERT_FALSE(windows.empty());
    std::string lowerSlashed = windows;
    for (char& c : lowerSlashed)
        c = c == '\\' ? '/' : static_cast<char>(tolower(static_cast<unsigned char>(c)));
    const std::string drive = windows.substr(0, 3);  // "C:\"
    const std::string programFiles = KnownFolder(FOLDERID_ProgramFiles);
    const std::string programFilesX86 = KnownFolder(FOLDERID_ProgramFilesX86);
    const std::string users = KnownFolder(FOLDERID_UserProfiles);
    const std::string profile = KnownFolder(FOLDERID_Profile);
    const std::string programData = KnownFolder(FOLDERID_ProgramData);
    const std::string desktop = KnownFolder(FOLDERID_Desktop);
    const std::string programs = KnownFolder(FOLDERID_Programs);
    ASSERT_FALSE(users.empty() || profile.empty() || programData.empty() || desktop.empty() || programs.empty());
    ScratchDir scratch(L"protect");

    const struct {
        const char* name;
        std::string path;
        bool refused;
    } cases[] = {
        {"drive root", drive, true},
        {"drive root with slash", drive.substr(0, 2) + "/", true},
        {"root through ..", windows + "\\..", true},
        {"windows", windows, true},
        {"windows, other case and slashes, trailing slash", lowerSlashed + "/", true},
        {"inside windows", windows + "\\system32", true},
        {"program files", programFiles, true},
        {"program files x86", programFilesX86, true},
        {"scratch folder", scratch.Narrow(), false},
        {"below program files", programFiles + "\\Quor Games", false},
        {"users", users, true},
        {"a profile", profile, true},
        {"another profile", users + "\\Public", true},
        {"program data", programData, true},
        {"desktop", desktop, true},
        {"start menu programs", programs, true},
        {"below the desktop", desktop + "\\Quor Games", false},
        {"below start menu programs", programs + "\\DORVA", false},
        {"below program data", programData + "\\Quor Games", false},
    };
    // Roots, the Windows folder and anything inside it, and each listed known folder itself are
    // refused, while folders below Program Files, the desktop, Start menu programs and program
    // data are allowed; any profile under the users folder is refused too.
    for (const auto& c : cases)
        EXPECT_EQ(IsProtectedFolder(c.path), c.refused) << c.name << ": " << c.path;
}

TEST(RemoveDirectoryTree, RelativePathsAreRefused)
{
    ScratchDir dir(L"relative");
    CreateDirectoryW((dir / L"Quor Games").c_str(), nullptr);
    WriteFile(dir / L"Quor Games\\f.dat");
    wchar_t previous[MAX_PATH + 1] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    SetCurrentDirectoryW(dir.Wide().c_str());
    // Results are collected and the working directory restored before any check, so later tests do
    // not run in the scratch folder.
    const bool tree = RemoveDirectoryTree("Quor Games");
    const bool tree2 = ks::win32::WinUtil_Remove_Dir("./Quor Games");
    CreateDirectoryW((dir / L"Empty").c_str(), nullptr);
    const bool empty = RemoveEmptyDirectory("Empty");
    SetCurrentDirectoryW(previous);
    EXPECT_FALSE(tree);
    EXPECT_FALSE(tree2);
    EXPECT_FALSE(empty);
    EXPECT_TRUE(Exists(dir / L"Quor Games\\f.dat"));
    EXPECT_TRUE(Exists(dir / L"Empty"));
}

TEST(RemoveEmptyDirectory, OnlyAnEmptyPlainFolderGoes)
{
    ScratchDir dir(L"emptydir");
    CreateDirectoryW((dir / L"empty").c_str(), nullptr);
    CreateDirectoryW((dir / L"full").c_str(), nullptr);
    WriteFile(dir / L"full\\keep.txt");
    WriteFile(dir / L"file.txt");
    const std::string d = dir.Narrow();
    const struct {
        const char* name;
        std::string path;
        bool removed;
    } cases[] = {
        {"empty", d + "/empty", true},
        {"holds a file", d + "\\full", false},
        {"a file", d + "\\file.txt", false},
        {"missing", d + "\\missing", false},
        {"empty text", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ks::win32::WinUtil_Remove_Empty_Dir(c.path.c_str()), c.removed) << c.name;
    EXPECT_FALSE(Exists(dir / L"empty"));
    EXPECT_TRUE(Exists(dir / L"full\\keep.txt"));
    EXPECT_TRUE(Exists(dir / L"file.txt"));
    EXPECT_FALSE(ks::win32::WinUtil_Remove_Empty_Dir(nullptr));
}

TEST(RemoveDirectoryTree, RefusesRootAndWindows)
{
    const std::string windows = WindowsFolder();
    const std::string drive = windows.substr(0, 3);
    // Only ask for a removal the guard is known to refuse.
    ASSERT_TRUE(IsProtectedFolder(drive));
    ASSERT_TRUE(IsProtectedFolder(windows));
    EXPECT_FALSE(RemoveDirectoryTree(drive));
    EXPECT_FALSE(RemoveDirectoryTree(windows));
    // The Windows folder's contents are still in place after both refusals.
    EXPECT_TRUE(Exists(windows + "\\system32"));
}

TEST(RemoveDirectoryTree, InstallBelowProgramFilesIsRemoved)
{
    const std::string programFiles = KnownFolder(FOLDERID_ProgramFiles);
    ASSERT_FALSE(programFiles.empty());
    const std::string install =
        programFiles + "\\KelvraTest_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(install.c_str(), nullptr);
    CreateDirectoryA((install + "\\Launcher").c_str(), nullptr);
    WriteFile(std::wstring(install.begin(), install.end()) + L"\\Launcher\\f.dat");
    const bool removed = RemoveDirectoryTree(install);
    // Wipe runs before the check, so a failed removal still leaves no folder below Program Files.
    kelvra_test::Wipe(std::wstring(install.begin(), install.end()));
    EXPECT_TRUE(removed);
}

}  // namespace
