// A written file over a Windows file handle, renamed in place through that handle.
#include "file/KS_TempFile.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "file/PathConversion.h"

namespace ks::file {

namespace {

// Takes the path by value because SlashToBackSlash rewrites it; an empty result stands for a
// failed conversion, which OpenAs and ReplaceTarget both treat as failure.
std::wstring WidePath(std::string path)
{
    ks::win32::SlashToBackSlash(path);
    const wchar_t* wide = ks::win32::ToWidePath(path);
    return wide ? std::wstring(wide) : std::wstring();
}

}  // namespace

bool KS_TempFile::Open(const std::string& path) { return OpenAs(path, CREATE_ALWAYS); }

bool KS_TempFile::OpenBeside(const std::string& target, bool reuse, int32_t names)
{
    // An open handle is never replaced, so a second open fails instead of losing the first handle.
    if (m_Handle || target.empty())
        return false;
    for (int32_t i = 0; i < names; ++i) {
        // Names run target + "_tmp", "_tmp1", "_tmp2": for "a.bin" with names 3 the tries are
        // a.bin_tmp, a.bin_tmp1, a.bin_tmp2. CREATE_NEW fails on an existing file, while
        // CREATE_ALWAYS empties it.
        if (OpenAs(target + (i == 0 ? "_tmp" : "_tmp" + std::to_string(i)), reuse ? CREATE_ALWAYS : CREATE_NEW))
            return true;
        // Without reuse, only a name clash moves on to the next name and any other error ends the
        // search; with reuse, every failure moves on.
        if (!reuse && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

bool KS_TempFile::OpenAs(const std::string& path, unsigned long disposition)
{
    if (m_Handle)
        return false;
    const std::wstring wide = WidePath(path);
    if (wide.empty())
        return false;
    // DELETE lets ReplaceTarget rename the file through this handle; the sharing is that of a
    // stream opened with "wb".
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    m_Handle = handle;
    m_Path = path;
    return true;
}

bool KS_TempFile::Write(const void* data, size_t count)
{
    if (!m_Handle || (!data && count))
        return false;
    const char* bytes = static_cast<const char*>(data);
    while (count > 0) {
        // WriteFile takes a DWORD count, so larger writes go in steps of at most 0x40000000 bytes;
        // a count of 0x90000000 takes three calls.
        const DWORD part = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
        DWORD written = 0;
        // A call that writes nothing fails the whole write rather than looping forever.
        if (!WriteFile(m_Handle, bytes, part, &written, nullptr) || written == 0)
            return false;
        bytes += written;
        count -= written;
    }
    return true;
}

bool KS_TempFile::ReplaceTarget(const std::string& target)
{
    if (!m_Handle)
        return false;
    const std::wstring wide = WidePath(target);
    if (wide.empty())
        return false;
    const size_t nameBytes = wide.size() * sizeof(wchar_t);
    std::vector<unsigned char> block(sizeof(FILE_RENAME_INFO) + nameBytes);
    FILE_RENAME_INFO* info = reinterpret_cast<FILE_RENAME_INFO*>(block.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    // FileNameLength counts bytes without the terminator, yet the terminator is copied too. It
    // lands in the one-character FileName array already inside sizeof(FILE_RENAME_INFO), so for a
    // 4-character path the block has room for the 10 bytes copied.
    std::memcpy(info->FileName, wide.c_str(), nameBytes + sizeof(wchar_t));
    return SetFileInformationByHandle(m_Handle, FileRenameInfo, info, static_cast<DWORD>(block.size())) != 0;
}

bool KS_TempFile::Close()
{
    if (!m_Handle)
        return false;
    const bool closed = CloseHandle(m_Handle) != 0;
    // The handle is forgotten even when CloseHandle fails, so the destructor never closes it a
    // second time.
    m_Handle = nullptr;
    return closed;
}

bool KS_TempFile::Discard()
{
    if (!m_Handle)
        return false;
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    // A deletion marked through the handle takes effect when the handle closes; Close runs whether
    // or not the mark succeeded.
    const bool marked = SetFileInformationByHandle(m_Handle, FileDispositionInfo, &disposition, sizeof(disposition)) != 0;
    return Close() && marked;
}

}  // namespace ks::file
