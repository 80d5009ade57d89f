// Win32 utility object: executable folder, work folder, dialogs and text-mode file I/O.
#include "win32/Win32File.h"

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/K_MemoryManager.h"
#include "file/PathConversion.h"
#include "file/UserLocale.h"

namespace ks::win32 {

namespace {

// Capacity in UTF-16 units of each dialog's result array; NarrowInto is also given it as the byte
// limit for m_Buffer, which holds one byte more.
constexpr int kDialogUnits = 2048;

// Created by Get_WinUtil and destroyed by Release_WinUtil; null before first use and after
// release.
Win32File* g_WinUtil = nullptr;

// Narrow text of the user's code page into `out` when it needs fewer than `size` bytes;
// otherwise `out` stays empty.
bool NarrowInto(char* out, int size, const wchar_t* wide)
{
    // Emptied first, so callers that ignore a false return, such as FileDialog, read an empty
    // string.
    out[0] = '\0';
    const UINT codePage = CodePageForUserLanguage();
    // With length -1 the count includes the terminating NUL, so a size of 256 accepts at most 254
    // characters plus the NUL.
    const int needed = WideCharToMultiByte(codePage, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0 || needed >= size)
        return false;
    // The second call writes exactly the measured bytes, NUL included.
    return WideCharToMultiByte(codePage, 0, wide, -1, out, needed, nullptr, nullptr) > 0;
}

// The narrow filter "description\0pattern\0" as a UTF-16 filter block ending in two NULs.
std::wstring WideFilter(const char* filter)
{
    std::wstring block;
    if (!filter)
        return block;
    // The pattern starts after the description's NUL: "Text (*.txt)\0*.txt\0" gives "*.txt".
    const char* pattern = filter + strlen(filter) + 1;
    block += ToWidePath(filter);
    block += L'\0';
    block += ToWidePath(pattern);
    block += L'\0';
    // An empty string ends the list of description and pattern pairs that OPENFILENAMEW reads.
    block += L'\0';
    return block;
}

SIZE ClientSize(HWND window)
{
    RECT rc = {};
    GetClientRect(window, &rc);
    // Client-area size; Place gives a moved control this size as its new width and height.
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

void Place(HWND window, int x, int y)
{
    const SIZE size = ClientSize(window);
    MoveWindow(window, x, y, size.cx, size.cy, TRUE);
}

// Selects the start folder and lays the folder dialog out with the tree filling it.
int CALLBACK BrowseFolderCallback(HWND dialog, UINT msg, LPARAM, LPARAM data)
{
    // Only the initialization notification is handled; every other message returns 0.
    if (msg != BFFM_INITIALIZED)
        return 0;
    // TRUE in wParam marks lParam as a path string rather than an item list; data is the wide
    // start folder from GetDirectoryDialog.
    if (data)
        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);

    HWND container = GetDlgItem(dialog, 0);
    HWND tree = container ? GetDlgItem(container, 100) : nullptr;
    HWND newFolder = GetDlgItem(dialog, 14150);
    HWND ok = GetDlgItem(dialog, IDOK);
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    // If any of these controls is missing, the dialog keeps its own layout.
    if (!container || !tree || !newFolder || !ok || !cancel)
        return 0;
    // Control 14146, when present, is disabled and hidden before the layout.
    if (HWND extra = GetDlgItem(dialog, 14146)) {
        EnableWindow(extra, FALSE);
        ShowWindow(extra, SW_HIDE);
    }

    const SIZE dlg = ClientSize(dialog);
    const SIZE folderSize = ClientSize(newFolder);
    const SIZE okSize = ClientSize(ok);
    const SIZE cancelSize = ClientSize(cancel);
    // For a 400x300 client area and a 23-pixel control height: the container is 378x247 at
    // (10,10), and the control below it sits at y 267.
    MoveWindow(container, 10, 10, dlg.cx - 22, dlg.cy - folderSize.cy - 30, TRUE);
    Place(newFolder, 10, dlg.cy - folderSize.cy - 10);
    // With both buttons 75 wide on a 400-wide dialog: OK at x 235 and Cancel at x 315, 5 pixels
    // apart.
    Place(ok, dlg.cx - cancelSize.cx - okSize.cx - 15, dlg.cy - okSize.cy - 10);
    Place(cancel, dlg.cx - cancelSize.cx - 10, dlg.cy - cancelSize.cy - 10);
    return 0;
}

}  // namespace

Win32File::Win32File()
    : m_Buffer(), m_BackupDir(), m_WorkDir(), m_RequestDir(), m_IsRelative(0), m_MainExe(),
      m_hWnd(nullptr), m_hInstance(nullptr)
{
    wchar_t module[MAX_PATH] = {};
    wchar_t canonical[MAX_PATH] = {};
    // A path of 256 units or more is left out: the folder and name then stay empty.
    const DWORD n = GetModuleFileNameW(GetModuleHandleW(nullptr), module, kDirSize);
    // PathCanonicalizeW resolves "." and ".." parts; any failure leaves the folder and name empty.
    if (n == 0 || n >= static_cast<DWORD>(kDirSize) || !PathCanonicalizeW(canonical, module))
        return;
    char path[kDirSize] = {};
    // The narrow path is in the user language's code page; a path that does not fit leaves
    // everything empty.
    if (!NarrowInto(path, kDirSize, canonical))
        return;
    // "C:\Apps\Kelvra\run.exe" splits into the name "run.exe" and the folder "C:/Apps/Kelvra".
    char* cut = strrchr(path, '\\');
    if (!cut)
        return;
    *cut = '\0';
    strcpy(m_MainExe, cut + 1);
    std::string dir = path;
    BackSlashToSlash(dir);
    strcpy(m_WorkDir, dir.c_str());
    // The copy lets Restore_Dir return to the executable's folder after Set_WorkDir has moved
    // away.
    strcpy(m_BackupDir, m_WorkDir);
}

Win32File* Win32File::New()
{
    ks::base::K_MemoryManager* memory = ks::base::K_MemoryManager::GetInstance();
    // A missing memory manager and a failed Alloc both yield null.
    void* block = memory ? memory->Alloc(sizeof(Win32File)) : nullptr;
    if (!block)
        return nullptr;
    // Placement construction: the object must be released through Delete, never with delete.
    return new (block) Win32File();
}

void Win32File::Delete(Win32File* file)
{
    if (!file)
        return;
    // The destructor runs before Free so m_FileName releases its storage while the block is still
    // valid.
    file->~Win32File();
    if (ks::base::K_MemoryManager* memory = ks::base::K_MemoryManager::GetInstance())
        memory->Free(file);
}

bool Win32File::Set_CurrentDirectory()
{
    std::string dir = m_WorkDir;
    // The work folder may hold '/' separators; they become backslashes for the Win32 call.
    SlashToBackSlash(dir);
    const wchar_t* wide = ToWidePath(dir);
    return wide && SetCurrentDirectoryW(wide) != 0;
}

void Win32File::Restore_Dir()
{
    strcpy(m_WorkDir, m_BackupDir);
    // m_WorkDir is restored even if changing the current folder fails.
    Set_CurrentDirectory();
}

bool Win32File::Set_WorkDir(const char* dir)
{
    if (dir) {
        // A longer folder would be cut to a different one.
        if (strlen(dir) >= static_cast<size_t>(kDirSize))
            return false;
        // The request is stored before any check, so a later call with null retries it even after
        // a failure.
        strcpy(m_RequestDir, dir);
    }
    // "C:/x" (4 characters) passes; "C:/" and an empty request fail.
    if (strlen(m_RequestDir) < 4)
        return false;
    std::string request = m_RequestDir;
    SlashToBackSlash(request);
    const wchar_t* wide = ToWidePath(request);
    if (!wide)
        return false;
    // The result is ignored: an existing folder makes the call fail, and SetCurrentDirectoryW
    // decides success. Only the last part of the path is created.
    CreateDirectoryW(wide, nullptr);
    if (!SetCurrentDirectoryW(wide))
        return false;
    // The work folder changes only after the switch succeeds, keeping the separators of the
    // request.
    strcpy(m_WorkDir, m_RequestDir);
    return true;
}

bool Win32File::FileDialog(HWND__* owner, const wchar_t* filter, const wchar_t* defaultExt,
                           bool save, bool relative)
{
    memset(m_Buffer, 0, sizeof(m_Buffer));
    // m_FileName is not cleared, so after a cancelled dialog it still holds the previous path.
    m_IsRelative = 0;
    wchar_t chosen[kDialogUnits] = {};

    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = chosen;
    ofn.nMaxFile = kDialogUnits;
    ofn.lpstrDefExt = defaultExt;
    ofn.Flags = OFN_EXPLORER;
    // False when the user cancels or the dialog fails.
    const BOOL done = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    if (!done)
        return false;

    // A path needing 2048 bytes or more narrows to empty, so m_FileName is empty while true is
    // returned.
    NarrowInto(m_Buffer, kDialogUnits, chosen);
    m_FileName = m_Buffer;
    BackSlashToSlash(m_FileName);
    // The flag is set only when relative was requested and RelativePath, given the work folder and
    // the chosen path, reports success.
    if (relative && RelativePath(m_WorkDir, m_FileName))
        m_IsRelative = 1;
    // Cleared again, so the result lives only in m_FileName.
    memset(m_Buffer, 0, sizeof(m_Buffer));
    return true;
}

const char* Win32File::OpenProject()
{
    // The literal's own closing NUL follows the last explicit one and ends the filter list.
    static const wchar_t kFilter[] = L"Project Dir (*.kpj)\0*.kpj\0";
    if (!FileDialog(m_hWnd, kFilter, L"kpj", false, false))
        return nullptr;
    // Points into m_FileName; valid until the next dialog changes it.
    return m_FileName.c_str();
}

bool Win32File::SaveFileNameDialog(HWND__* owner, const char* filter)
{
    const std::wstring wide = WideFilter(filter);
    // A null filter passes null to the dialog; wide outlives the call because the dialog is modal.
    // Save and the plain open request a relative path; the _Full form does not.
    return FileDialog(owner, filter ? wide.c_str() : nullptr, nullptr, true, true);
}

bool Win32File::OpenFileNameDialog(HWND__* owner, const char* filter)
{
    const std::wstring wide = WideFilter(filter);
    return FileDialog(owner, filter ? wide.c_str() : nullptr, nullptr, false, true);
}

bool Win32File::OpenFileNameDialog_Full(HWND__* owner, const char* filter)
{
    const std::wstring wide = WideFilter(filter);
    return FileDialog(owner, filter ? wide.c_str() : nullptr, nullptr, false, false);
}

const char* Win32File::GetDirectoryDialog(HWND__* owner, const char* title, const char* startDir)
{
    memset(m_Buffer, 0, sizeof(m_Buffer));
    wchar_t display[kDialogUnits] = {};
    BROWSEINFOW info = {};
    info.hwndOwner = owner;
    info.pszDisplayName = display;
    // Without a title the dialog shows "Get Directory".
    info.lpszTitle = title ? ToWidePath(title) : L"Get Directory";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_NEWDIALOGSTYLE;
    info.lpfn = BrowseFolderCallback;
    // The start folder travels as lParam and reaches BrowseFolderCallback as data.
    info.lParam = startDir ? reinterpret_cast<LPARAM>(ToWidePath(startDir)) : 0;

    PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info);
    if (!item)
        return nullptr;
    wchar_t path[kDialogUnits] = {};
    SHGetPathFromIDListW(item, path);
    // The item list is freed once its path has been read.
    CoTaskMemFree(item);
    // A chosen item with no file-system path returns the empty buffer, not null.
    if (path[0] == L'\0')
        return m_Buffer;
    if (!NarrowInto(m_Buffer, kDialogUnits, path))
        return nullptr;
    return m_Buffer;
}

bool Win32File::SaveFile(const char* path, const void* data, int32_t size)
{
    if (!path || !data || size < 0)
        return false;
    const wchar_t* wide = ToWidePath(path);
    // "w" opens in text mode and truncates an existing file.
    FILE* file = wide ? _wfopen(wide, L"w") : nullptr;
    if (!file)
        return false;
    // A full disk shows only in the write or the final flush.
    const bool written = fwrite(data, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
    // fclose runs even after a short write; both it and the write must succeed.
    return fclose(file) == 0 && written;
}

uint8_t* Win32File::LoadFile(const char* path, int32_t* size)
{
    if (!path)
        return nullptr;
    const wchar_t* wide = ToWidePath(path);
    FILE* file = wide ? _wfopen(wide, L"r") : nullptr;
    if (!file)
        return nullptr;
    // The length counts bytes on disk, CRs included; the buffer gets one byte more for the
    // terminator.
    fseek(file, 0, SEEK_END);
    const long length = ftell(file);
    fseek(file, 0, SEEK_SET);
    // A failed ftell (negative) is treated like a failed allocation.
    uint8_t* data = length >= 0 ? static_cast<uint8_t*>(malloc(static_cast<size_t>(length) + 1)) : nullptr;
    if (!data) {
        fclose(file);
        return nullptr;
    }
    // Text mode drops the CR of every CR LF, so fewer bytes than the length may arrive.
    const size_t read = fread(data, 1, static_cast<size_t>(length), file);
    fclose(file);
    // Terminated after the bytes actually read: a file "a\r\nb" has length 4, reads 3 bytes
    // "a\nb", and data[3] becomes 0.
    data[read] = 0;
    if (size)
        *size = static_cast<int32_t>(read);
    return data;
}

Win32File* Get_WinUtil()
{
    // If New fails the global stays null and the next call tries again.
    if (!g_WinUtil)
        g_WinUtil = Win32File::New();
    return g_WinUtil;
}

void Release_WinUtil()
{
    Win32File::Delete(g_WinUtil);
    // Cleared so a later Get_WinUtil builds a new instance; Delete already ignores null.
    g_WinUtil = nullptr;
}

}  // namespace ks::win32
