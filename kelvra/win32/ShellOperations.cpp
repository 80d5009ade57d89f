// Shell operations: shortcuts, web links, folder-tree removal, free disk space.
#include "win32/WinUtil.h"

#include "file/PathConversion.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <intshcut.h>
#include <shlwapi.h>

#include <string>
#include <vector>

namespace ks::win32 {

namespace {

// A COM interface pointer released on every path out of its scope.
template <typename T>
struct ComRef {
    T* p = nullptr;
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef()
    {
        if (p)
            p->Release();
    }
    void** Out() { return reinterpret_cast<void**>(&p); }
};

bool SaveAs(IPersistFile* file, const std::string& path)
{
    return SUCCEEDED(file->Save(ToWidePath(path), TRUE));
}

std::wstring Widen(const std::string& path)
{
    return std::wstring(ToWidePath(path));
}

bool EqualNoCase(const wchar_t* a, const wchar_t* b, int length)
{
    return CompareStringOrdinal(a, length, b, length, TRUE) == CSTR_EQUAL;
}

bool SameFolder(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() && EqualNoCase(a.c_str(), b.c_str(), static_cast<int>(a.size()));
}

// True when `inner` lies below `outer` (not equal to it).
bool IsBelow(const std::wstring& inner, const std::wstring& outer)
{
    if (outer.empty() || inner.size() <= outer.size() + 1 || inner[outer.size()] != L'\\')
        return false;
    return EqualNoCase(inner.c_str(), outer.c_str(), static_cast<int>(outer.size()));
}

// The folder's full path with links and junctions along it resolved, without the
// "\\?\" prefix or a trailing separator, so that other spellings of a protected
// folder compare equal. A path that cannot be opened keeps its full textual form.
std::wstring CanonicalFolder(const std::wstring& path)
{
    std::wstring result;
    HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        std::vector<wchar_t> buf(MAX_PATH);
        DWORD n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), 0);
        if (n >= buf.size()) {
            buf.resize(n + 1);
            n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), 0);
        }
        CloseHandle(h);
        if (n > 0 && n < buf.size())
            result.assign(buf.data(), n);
    }
    if (result.empty()) {
        std::vector<wchar_t> buf(MAX_PATH);
        DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
        if (n >= buf.size()) {
            buf.resize(n + 1);
            n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
        }
        if (n == 0 || n >= buf.size())
            return std::wstring();
        result.assign(buf.data(), n);
    }
    if (result.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        result = L"\\" + result.substr(7);
    else if (result.compare(0, 4, L"\\\\?\\") == 0)
        result.erase(0, 4);
    while (!result.empty() && (result.back() == L'\\' || result.back() == L'/'))
        result.pop_back();
    return result;
}

bool IsVolumeRoot(const std::wstring& canonical)
{
    const std::wstring withSlash = canonical + L"\\";
    if (PathIsRootW(withSlash.c_str()))
        return true;
    wchar_t volume[MAX_PATH + 1] = {};
    if (!GetVolumePathNameW(withSlash.c_str(), volume, MAX_PATH))
        return false;
    return SameFolder(CanonicalFolder(volume), canonical);
}

void AddKnownFolder(std::vector<std::wstring>& out, REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path && *path)
        out.push_back(CanonicalFolder(path));
    CoTaskMemFree(path);
}

// A 32-bit process is told only the 32-bit Program Files; the others come from
// the registry's 64-bit view.
void AddProgramFilesFromRegistry(std::vector<std::wstring>& out)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return;
    for (const wchar_t* name : {L"ProgramFilesDir", L"ProgramFilesDir (x86)", L"ProgramW6432Dir"}) {
        wchar_t value[MAX_PATH + 1] = {};
        DWORD size = sizeof(value) - sizeof(wchar_t);
        DWORD type = 0;
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
                ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ) && value[0]) {
            wchar_t expanded[MAX_PATH + 1] = {};
            DWORD n = ExpandEnvironmentStringsW(value, expanded, MAX_PATH);
            out.push_back(CanonicalFolder(n > 0 && n <= MAX_PATH ? expanded : value));
        }
    }
    RegCloseKey(key);
}

struct ProtectedFolders {
    std::vector<std::wstring> windows;
    std::vector<std::wstring> programFiles;
    std::vector<std::wstring> users;  // the Users folder, whose children are the profiles
    std::vector<std::wstring> personal;  // ProgramData, the profile and the user's known folders
};

ProtectedFolders FindProtectedFolders()
{
    ProtectedFolders f;
    wchar_t dir[MAX_PATH + 1] = {};
    UINT n = GetWindowsDirectoryW(dir, MAX_PATH);
    if (n > 0 && n <= MAX_PATH)
        f.windows.push_back(CanonicalFolder(dir));
    n = GetSystemWindowsDirectoryW(dir, MAX_PATH);
    if (n > 0 && n <= MAX_PATH)
        f.windows.push_back(CanonicalFolder(dir));
    AddKnownFolder(f.windows, FOLDERID_Windows);
    AddKnownFolder(f.programFiles, FOLDERID_ProgramFiles);
    AddKnownFolder(f.programFiles, FOLDERID_ProgramFilesX86);
    AddKnownFolder(f.programFiles, FOLDERID_ProgramFilesX64);
    AddProgramFilesFromRegistry(f.programFiles);
    AddKnownFolder(f.users, FOLDERID_UserProfiles);
    for (REFKNOWNFOLDERID id :
         {FOLDERID_ProgramData, FOLDERID_Public, FOLDERID_Profile, FOLDERID_Desktop, FOLDERID_Documents,
          FOLDERID_Downloads, FOLDERID_Music, FOLDERID_Pictures, FOLDERID_Videos, FOLDERID_Favorites,
          FOLDERID_SavedGames, FOLDERID_RoamingAppData, FOLDERID_LocalAppData, FOLDERID_StartMenu,
          FOLDERID_Programs, FOLDERID_Startup, FOLDERID_Templates, FOLDERID_CommonStartMenu,
          FOLDERID_CommonPrograms, FOLDERID_PublicDesktop})
        AddKnownFolder(f.personal, id);
    return f;
}

// Drive roots, the Windows folder with everything in it, the Program Files folders,
// and every folder that holds one of them.
bool IsProtectedWide(const std::wstring& path)
{
    const std::wstring target = CanonicalFolder(path);
    if (target.empty() || IsVolumeRoot(target))
        return true;
    const ProtectedFolders f = FindProtectedFolders();
    for (const std::wstring& w : f.windows)
        if (SameFolder(target, w) || IsBelow(w, target) || IsBelow(target, w))
            return true;
    for (const std::wstring& p : f.programFiles)
        if (SameFolder(target, p) || IsBelow(p, target))
            return true;
    for (const std::wstring& u : f.users) {
        if (SameFolder(target, u) || IsBelow(u, target))
            return true;
        // A profile: a folder right below the Users folder.
        if (IsBelow(target, u) && target.find(L'\\', u.size() + 1) == std::wstring::npos)
            return true;
    }
    for (const std::wstring& p : f.personal)
        if (SameFolder(target, p) || IsBelow(p, target))
            return true;
    return false;
}

// "C:\...", "\..." or "\\server\...": a relative path ("Games", "C:Games") would be taken from
// the working folder.
bool IsAbsolute(const std::string& path)
{
    auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (!path.empty() && separator(path[0]))
        return true;
    return path.size() >= 3 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':' &&
           separator(path[2]);
}

// Only a plain folder is entered: a link or junction carries the reparse-point
// attribute, so the walk never leaves the tree through one.
bool RemoveTree(const std::wstring& path)
{
    if (GetFileAttributesW(path.c_str()) != FILE_ATTRIBUTE_DIRECTORY)
        return false;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((path + L"\\*.*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // Skips "." and ".." and leaves every other dot-name in place.
            if (entry.cFileName[0] == L'.')
                continue;
            // The child is named in UTF-16 as found: a narrow round trip could
            // turn a name into another one (even ".."), outside the tree.
            const std::wstring child = path + L"\\" + entry.cFileName;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(child);
            else
                DeleteFileW(child.c_str());
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    return RemoveDirectoryW(path.c_str()) == TRUE;
}

// The icon lives in the Internet shortcut's own property set, which Save writes as IconFile and
// IconIndex; the set is closed again before Save opens it.
bool SetUrlIcon(IUniformResourceLocatorA* locator, const std::string& iconFile, int iconIndex)
{
    ComRef<IPropertySetStorage> sets;
    if (FAILED(locator->QueryInterface(IID_IPropertySetStorage, sets.Out())))
        return false;
    ComRef<IPropertyStorage> properties;
    if (FAILED(sets.p->Open(FMTID_Intshcut, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &properties.p)))
        return false;
    std::wstring icon = Widen(iconFile);
    PROPSPEC specs[2] = {};
    specs[0].ulKind = specs[1].ulKind = PRSPEC_PROPID;
    specs[0].propid = PID_IS_ICONFILE;
    specs[1].propid = PID_IS_ICONINDEX;
    PROPVARIANT values[2] = {};
    values[0].vt = VT_LPWSTR;
    values[0].pwszVal = &icon[0];
    values[1].vt = VT_I4;
    values[1].lVal = iconIndex;
    return SUCCEEDED(properties.p->WriteMultiple(2, specs, values, PID_FIRST_USABLE)) &&
           SUCCEEDED(properties.p->Commit(STGC_DEFAULT));
}

}  // namespace

bool CreateShellLink(std::string folder, std::string exeName, std::string linkFolder,
                                std::string linkName, std::string description, std::string arguments)
{
    if (folder.empty() || exeName.empty() || linkFolder.empty() || linkName.empty())
        return false;
    ComRef<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                link.Out())))
        return false;
    ComRef<IPersistFile> file;
    if (FAILED(link.p->QueryInterface(IID_IPersistFile, file.Out())))
        return false;
    link.p->SetPath((folder + "\\" + exeName).c_str());
    link.p->SetDescription(description.c_str());
    link.p->SetWorkingDirectory(folder.c_str());
    link.p->SetShowCmd(SW_SHOW);
    if (!arguments.empty())
        link.p->SetArguments(arguments.c_str());
    return SaveAs(file.p, linkFolder + "\\" + linkName);
}

bool CreateUrlShortcut(std::string url, std::string folder, std::string fileName,
                                  std::string iconFile, int iconIndex)
{
    if (url.empty() || folder.empty() || fileName.empty() || iconFile.empty())
        return false;
    // The locator, the persist file and the property sets are what every shell's
    // Internet-shortcut object gives; some have no shell-link interface.
    ComRef<IUniformResourceLocatorA> locator;
    if (FAILED(CoCreateInstance(CLSID_InternetShortcut, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IUniformResourceLocatorA, locator.Out())))
        return false;
    ComRef<IPersistFile> file;
    if (FAILED(locator.p->QueryInterface(IID_IPersistFile, file.Out())))
        return false;
    if (FAILED(locator.p->SetURL(url.c_str(), 0)))
        return false;
    if (!SetUrlIcon(locator.p, iconFile, iconIndex))
        return false;
    return SaveAs(file.p, folder + "\\" + fileName);
}

bool IsProtectedFolder(std::string path)
{
    return IsProtectedWide(Widen(path));
}

bool RemoveDirectoryTree(std::string path)
{
    if (!IsAbsolute(path))
        return false;
    const std::wstring wide = Widen(path);
    if (GetFileAttributesW(wide.c_str()) != FILE_ATTRIBUTE_DIRECTORY)
        return false;
    // An uninstaller runs as administrator: a wrong folder text must not wipe the system.
    if (IsProtectedWide(wide))
        return false;
    return RemoveTree(wide);
}

bool RemoveEmptyDirectory(std::string path)
{
    if (!IsAbsolute(path))
        return false;
    const std::wstring wide = Widen(path);
    if (GetFileAttributesW(wide.c_str()) != FILE_ATTRIBUTE_DIRECTORY || IsProtectedWide(wide))
        return false;
    return RemoveDirectoryW(wide.c_str()) == TRUE;
}

uint64_t DiskFreeBytes(std::string root)
{
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(ToWidePath(root), &available, nullptr, nullptr))
        return 0;
    return available.QuadPart;
}

}  // namespace ks::win32
