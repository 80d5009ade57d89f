// Helpers of the win32 tests: scratch folders, files, Wine detection.
#pragma once
#include <windows.h>

#include <string>

namespace kelvra_test {

// Some shell objects are thinner under Wine; tests that need them say so and skip.
inline bool UnderWine()
{
    // Wine's ntdll exports wine_get_version, so a non-null address is taken to mean the tests run
    // under Wine.
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

inline bool Exists(const std::wstring& path)
{
    // Any attributes at all count as existing, whether the path names a file or a folder.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline void WriteFile(const std::wstring& path, const std::string& content = "x")
{
    // CREATE_ALWAYS empties an existing file, and share mode 0 holds it exclusively until it is
    // closed. If the open fails, nothing is written.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    ::WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(h);
}

inline std::string ReadFile(const std::string& path)
{
    std::string out;
    // A missing or locked file returns the empty string, so callers can poll until content
    // appears.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    char buf[4096];
    DWORD n = 0;
    // Reads in 4096-byte chunks and stops when ReadFile fails or reports zero bytes at the end of
    // the file.
    while (::ReadFile(h, buf, sizeof(buf), &n, nullptr) && n > 0)
        out.append(buf, n);
    CloseHandle(h);
    return out;
}

// Plain recursive delete for clean-up, independent of the code under test; it
// removes links themselves and never enters them.
inline void Wipe(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    // The read-only bit is cleared first because DeleteFileW refuses a read-only file.
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(path.c_str());
        return;
    }
    // A folder that is a reparse point, such as a junction, is removed as an entry of its own
    // without listing the folder it points to.
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW entry;
        HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = entry.cFileName;
                // The . and .. entries are skipped because following them would recurse into this
                // folder and its parent.
                if (name != L"." && name != L"..")
                    Wipe(path + L"\\" + name);
            } while (FindNextFileW(find, &entry));
            FindClose(find);
        }
    }
    // Runs only after the children are gone, because RemoveDirectoryW fails on a folder that is
    // not empty.
    RemoveDirectoryW(path.c_str());
}

// A fresh folder under the temporary-files folder, removed again at the end.
class ScratchDir {
public:
    explicit ScratchDir(const std::wstring& name)
    {
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH, temp);
        // GetTempPathW ends with a backslash. For the name "disk" and process 1234, the result is
        // the temp path plus kelvra_win32_disk_1234, so concurrent test processes never share a
        // folder.
        m_Path = std::wstring(temp) + L"kelvra_win32_" + name + L"_" +
                 std::to_wstring(GetCurrentProcessId());
        // Leftovers of an earlier run with the same process id are wiped before the folder is
        // made.
        Wipe(m_Path);
        CreateDirectoryW(m_Path.c_str(), nullptr);
    }
    ~ScratchDir() { Wipe(m_Path); }
    const std::wstring& Wide() const { return m_Path; }
    std::string Narrow() const
    {
        // Three bytes per wide character leave room for multibyte code pages, and the size passed
        // is one less than the buffer, so the last byte stays zero.
        char out[MAX_PATH * 3] = {};
        WideCharToMultiByte(CP_ACP, 0, m_Path.c_str(), -1, out, sizeof(out) - 1, nullptr, nullptr);
        return out;
    }
    // Joins with a backslash: dir / L"churn.exe" gives the folder path followed by \churn.exe.
    std::wstring operator/(const std::wstring& child) const { return m_Path + L"\\" + child; }

private:
    std::wstring m_Path;
};

}  // namespace kelvra_test
