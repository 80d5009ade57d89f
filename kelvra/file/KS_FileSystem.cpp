// Disk reads, folders, path functions and embedded resources over the wide Windows API.
#include "file/KS_FileSystem.h"

#include "base/K_MemoryManager.h"
#include "file/KS_FileMap.h"
#include "file/KS_FileMapManager.h"
#include "file/PathConversion.h"

#include <windows.h>
#include <io.h>
#include <process.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

namespace ks::file {

using ks::base::K_MemoryManager;

namespace {

constexpr uint32_t kCrcChunk = 65536;
// Files from this size on are summed in two halves on two threads.
constexpr uint64_t kHalvesFrom = 4u << 20;
constexpr uint32_t kPartChunk = 256u << 10;

std::map<std::string, uint16_t>& EmbeddedTable()
{
    static std::map<std::string, uint16_t> table;
    return table;
}

bool g_embeddedEnabled = false;
std::string g_foundName;

const wchar_t* Wide(const std::string& path) { return ks::win32::ToWidePath(path); }

// Open for reading the way every read here does: shared read, existing files only.
class ReadHandle {
public:
    explicit ReadHandle(const std::string& path)
    {
        std::string p = path;
        ks::win32::SlashToBackSlash(p);
        m_Handle = CreateFileW(Wide(p), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ~ReadHandle()
    {
        if (m_Handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_Handle);
    }
    ReadHandle(const ReadHandle&) = delete;
    ReadHandle& operator=(const ReadHandle&) = delete;

    bool IsOpen() const { return m_Handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_Handle; }

    // The full 64-bit size; false when it cannot be read.
    bool Size(uint64_t& size) const
    {
        LARGE_INTEGER li;
        if (!GetFileSizeEx(m_Handle, &li))
            return false;
        size = static_cast<uint64_t>(li.QuadPart);
        return true;
    }

    // Reads until count bytes arrived; false on an error or an early end.
    bool ReadExact(uint8_t* dst, uint32_t count) const
    {
        while (count > 0) {
            DWORD got = 0;
            if (!::ReadFile(m_Handle, dst, count, &got, nullptr) || got == 0)
                return false;
            dst += got;
            count -= got;
        }
        return true;
    }

private:
    HANDLE m_Handle = INVALID_HANDLE_VALUE;
};

// The volume serial and file index of an existing file or folder; false when it cannot be opened.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info)
{
    HANDLE handle = CreateFileW(Wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool got = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    return got;
}

// A new block holding count bytes of the open file from its current position.
bool ReadBlock(const ReadHandle& file, uint32_t count, uint8_t*& data)
{
    uint8_t* block = K_MemoryManager::GetInstance()->Alloc(count);
    if (!block)
        return false;
    if (!file.ReadExact(block, count)) {
        K_MemoryManager::GetInstance()->Free(block);
        return false;
    }
    data = block;
    return true;
}

// Reads in chunks until the first short one (possibly empty) and sums them.
bool CrcInChunks(HANDLE file, uint32_t& result)
{
    uint8_t* chunk = K_MemoryManager::GetInstance()->Alloc(kCrcChunk);
    if (!chunk)
        return false;
    uLong crc = crc32(0L, Z_NULL, 0);
    bool ok = true;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file, chunk, kCrcChunk, &got, nullptr)) {
            ok = false;
            break;
        }
        crc = crc32(crc, chunk, got);
        if (got < kCrcChunk)
            break;
    }
    K_MemoryManager::GetInstance()->Free(chunk);
    result = static_cast<uint32_t>(crc);
    return ok;
}

// crc32_combine takes a 32-bit length here, so longer second parts shift the first
// CRC in steps: combining with the CRC 0 shifts without adding anything.
uint32_t CombineCrc(uint32_t first, uint32_t second, uint64_t secondLength)
{
    constexpr uint64_t kStep = 1u << 30;
    uLong crc = first;
    for (; secondLength > kStep; secondLength -= kStep)
        crc = crc32_combine(crc, 0, static_cast<z_off_t>(kStep));
    return static_cast<uint32_t>(crc32_combine(crc, second, static_cast<z_off_t>(secondLength)));
}

// One part of a large file, read through a handle of its own: reads of two threads
// through one handle wait for each other.
struct CrcPart {
    HANDLE m_File;
    uint64_t m_Start;
    uint64_t m_Length;
    uint32_t m_Crc;
    bool m_Ok;
};

void SumPart(CrcPart& part)
{
    part.m_Ok = false;
    uint8_t* chunk = K_MemoryManager::GetInstance()->Alloc(kPartChunk);
    if (!chunk)
        return;
    uLong crc = crc32(0L, Z_NULL, 0);
    uint64_t offset = part.m_Start;
    LARGE_INTEGER start;
    start.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(part.m_File, start, nullptr, FILE_BEGIN)) {
        K_MemoryManager::GetInstance()->Free(chunk);
        return;
    }
    const uint64_t end = part.m_Start + part.m_Length;
    bool ok = true;
    while (offset < end) {
        const DWORD want = static_cast<DWORD>(end - offset < kPartChunk ? end - offset : kPartChunk);
        DWORD got = 0;
        // The file is shared for reading only, so it cannot end early.
        if (!::ReadFile(part.m_File, chunk, want, &got, nullptr) || got != want) {
            ok = false;
            break;
        }
        crc = crc32(crc, chunk, got);
        offset += got;
    }
    K_MemoryManager::GetInstance()->Free(chunk);
    part.m_Crc = static_cast<uint32_t>(crc);
    part.m_Ok = ok;
}

unsigned __stdcall SumPartThread(void* part)
{
    SumPart(*static_cast<CrcPart*>(part));
    return 0;
}

// Large files: the second half is summed on a helper thread while this one sums the
// first, and the two CRCs are combined, so that the copy out of the file cache costs
// no time of its own.
bool CrcInHalves(const std::string& path, HANDLE file, uint64_t size, uint32_t& result)
{
    const uint64_t half = size / 2 / kPartChunk * kPartChunk;
    ReadHandle secondFile(path);
    if (!secondFile.IsOpen())
        return CrcInChunks(file, result);
    CrcPart first = {file, 0, half, 0, false};
    CrcPart second = {secondFile.Get(), half, size - half, 0, false};
    HANDLE helper =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &SumPartThread, &second, 0, nullptr));
    SumPart(first);
    if (helper) {
        WaitForSingleObject(helper, INFINITE);
        CloseHandle(helper);
    } else {
        SumPart(second);
    }
    if (!first.m_Ok || !second.m_Ok)
        return false;
    result = CombineCrc(first.m_Crc, second.m_Crc, second.m_Length);
    return true;
}

size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

// The container that holds the path when file maps are on; none otherwise.
KS_FileMap* FileMapOf(const std::string& path)
{
    KS_FileMapManager* maps = KS_FileMapManager::GetInstance();
    return maps ? maps->Find(path) : nullptr;
}

// The resource embedded under the path's file name, with the path's extension as its type; null
// when there is none. name gets the file name.
HRSRC FindEmbedded(const std::string& path, std::string& name)
{
    std::string type;
    KS_FileSystem::GetFileName(name, path);
    KS_FileSystem::GetExtension(type, path);
    const auto& table = EmbeddedTable();
    const auto it = table.find(name);
    if (it == table.end())
        return nullptr;
    return FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(it->second), Wide(type));
}

// The path of the open file as the file system resolves it (folders, "." and "..", short names
// and links followed, trailing dots and spaces dropped), in capitals, as bytes of UTF-16 text:
// names that differ only in letter case are one file on Windows.
bool ResolvedName(HANDLE file, std::string& out)
{
    constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    std::wstring text;
    DWORD need = GetFinalPathNameByHandleW(file, nullptr, 0, kFlags);
    while (need != 0) {
        text.assign(need, L'\0');
        const DWORD n = GetFinalPathNameByHandleW(file, &text[0], need, kFlags);
        if (n != 0 && n < need) {
            text.resize(n);
            break;
        }
        need = n;  // renamed meanwhile: the size it needs now, or 0
    }
    if (need == 0 || text.empty())
        return false;
    const int length = static_cast<int>(text.size());
    if (LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, text.data(), length, &text[0], length) != length)
        return false;
    out.assign(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return true;
}

}  // namespace

void RegisterEmbeddedFile(const std::string& name, uint16_t id) { EmbeddedTable()[name] = id; }

void SetEmbeddedFilesEnabled(bool enabled) { g_embeddedEnabled = enabled; }

bool LoadResourceFile(uint8_t*& data, uint32_t& size, const std::string& path)
{
    std::string name;
    HRSRC info = FindEmbedded(path, name);
    if (!info)
        return false;
    HMODULE module = GetModuleHandleW(nullptr);
    const DWORD bytes = SizeofResource(module, info);
    if (bytes == 0)
        return false;
    HGLOBAL loaded = LoadResource(module, info);
    const void* source = loaded ? LockResource(loaded) : nullptr;
    if (!source)
        return false;
    uint8_t* block = K_MemoryManager::GetInstance()->Alloc(bytes);
    if (!block)
        return false;
    memcpy(block, source, bytes);
    data = block;
    size = bytes;
    return true;
}

bool KS_FileSystem::Exists(const std::string& path)
{
    if (GetFileAttributesW(Wide(path)) != INVALID_FILE_ATTRIBUTES)
        return true;
    KS_FileMap* map = FileMapOf(path);
    return map && map->Has(path);
}

bool KS_FileSystem::Delete(const std::string& path)
{
    if (DeleteFileW(Wide(path)) != 0)
        return true;
    KS_FileMap* map = FileMapOf(path);
    return map && map->Remove(path);
}

bool KS_FileSystem::Move(const std::string& from, const std::string& to)
{
    const wchar_t* wideFrom = Wide(from);
    if (MoveFileW(wideFrom, Wide(to)) != 0)
        return true;
    KS_FileMap* map = FileMapOf(from);
    return map && map->Rename(from, to);
}

bool KS_FileSystem::Replace(const std::string& from, const std::string& to)
{
    const wchar_t* wideFrom = Wide(from);
    return MoveFileExW(wideFrom, Wide(to), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool KS_FileSystem::Copy(const std::string& from, const std::string& to)
{
    const wchar_t* wideFrom = Wide(from);
    return CopyFileW(wideFrom, Wide(to), FALSE) != 0;
}

bool KS_FileSystem::IsSameFile(const std::string& first, const std::string& second)
{
    BY_HANDLE_FILE_INFORMATION a, b;
    return FileIdentity(first, a) && FileIdentity(second, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

uint32_t KS_FileSystem::GetFileCRC(const char* path)
{
    if (!path)
        return 0;
    ReadHandle file(path);
    uint64_t size = 0;
    if (!file.IsOpen() || !file.Size(size) || size == 0)
        return 0;
    uint32_t crc = 0;
    const bool ok =
        size >= kHalvesFrom ? CrcInHalves(path, file.Get(), size, crc) : CrcInChunks(file.Get(), crc);
    return ok ? crc : 0;
}

uint64_t KS_FileSystem::GetFileSize(const char* path)
{
    if (!path)
        return 0;
    ReadHandle file(path);
    uint64_t size = 0;
    if (!file.IsOpen() || !file.Size(size))
        return 0;
    return size;
}

bool KS_FileSystem::ReadFile(uint8_t*& data, uint32_t& size, const std::string& path)
{
    if (g_embeddedEnabled && LoadResourceFile(data, size, path))
        return true;

    ReadHandle file(path);
    if (!file.IsOpen()) {
        if (KS_FileMap* map = FileMapOf(path))
            return map->Read(path, data, size);
        return LoadResourceFile(data, size, path);
    }

    uint64_t fileSize = 0;
    // Empty files fail, and so do files whose size does not fit the 32-bit result.
    if (!file.Size(fileSize) || fileSize == 0 || fileSize > UINT32_MAX)
        return false;
    const uint32_t count = static_cast<uint32_t>(fileSize);
    if (!ReadBlock(file, count, data)) {
        data = nullptr;
        return false;
    }
    size = count;
    return true;
}

bool KS_FileSystem::Identify(const std::string& path, std::string& identity)
{
    // The sources in ReadFile's order.
    std::string name;
    if (g_embeddedEnabled && FindEmbedded(path, name)) {
        identity = "embedded:" + name;
        return true;
    }
    ReadHandle file(path);
    if (file.IsOpen()) {
        std::string resolved;
        if (!ResolvedName(file.Get(), resolved))
            return false;
        identity = "disk:" + resolved;
        return true;
    }
    if (KS_FileMap* map = FileMapOf(path)) {
        if (!map->Has(path))
            return false;
        // The container's entries are named with '/' for '\'.
        std::string name = path;
        std::replace(name.begin(), name.end(), '\\', '/');
        identity = "map:" + std::to_string(reinterpret_cast<uintptr_t>(map)) + ":" + name;
        return true;
    }
    if (!FindEmbedded(path, name))
        return false;
    identity = "embedded:" + name;
    return true;
}

bool KS_FileSystem::ReadFilePartial(uint8_t*& data, uint32_t offset, uint32_t size,
                                    const std::string& path)
{
    if (size == 0)
        return false;
    ReadHandle file(path);
    if (!file.IsOpen()) {
        // From a container: the whole entry, then the range out of it.
        KS_FileMap* map = FileMapOf(path);
        uint8_t* whole = nullptr;
        uint32_t wholeSize = 0;
        if (!map || !map->Read(path, whole, wholeSize))
            return false;
        const bool fits = static_cast<uint64_t>(offset) + size <= wholeSize;
        uint8_t* block = fits ? K_MemoryManager::GetInstance()->Alloc(size) : nullptr;
        if (block)
            memcpy(block, whole + offset, size);
        K_MemoryManager::GetInstance()->Free(whole);
        if (!block)
            return false;
        data = block;
        return true;
    }
    uint64_t fileSize = 0;
    if (!file.Size(fileSize) || static_cast<uint64_t>(offset) + size > fileSize)
        return false;
    LARGE_INTEGER start;
    start.QuadPart = offset;
    if (!SetFilePointerEx(file.Get(), start, nullptr, FILE_BEGIN))
        return false;
    if (!ReadBlock(file, size, data)) {
        data = nullptr;
        return false;
    }
    return true;
}

bool KS_FileSystem::IsDirectory(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(Wide(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool KS_FileSystem::IsReadOnly(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(Wide(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

bool KS_FileSystem::MakeDirectory(const std::string& path)
{
    if (path.empty() || IsDirectory(path))
        return true;
    if (CreateDirectoryW(Wide(path), nullptr))
        return true;
    // Another thread or process may have made it since the check.
    return GetLastError() == ERROR_ALREADY_EXISTS && IsDirectory(path);
}

bool KS_FileSystem::MakeDirectories(const std::string& path)
{
    if (path.empty() || IsDirectory(path))
        return true;
    std::string parent;
    GetDirectory(parent, path);
    if (!parent.empty() && !MakeDirectories(parent))
        return false;
    return MakeDirectory(path);
}

// A folder inside a container needs no directory on disk.
bool KS_FileSystem::MakeDirectoryPath(const std::string& path)
{
    return FileMapOf(path) != nullptr || MakeDirectories(path);
}

bool KS_FileSystem::SetWorkingDirectory(const std::string& path)
{
    return SetCurrentDirectoryW(Wide(path)) != 0;
}

bool KS_FileSystem::GetFullPath(std::string& out, const std::string& path)
{
    // The wide call, asked for its size first: the A form stops at MAX_PATH.
    const std::wstring wide = Wide(path);
    std::wstring full;
    DWORD need = wide.empty() ? 0 : GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    while (need != 0) {
        full.assign(need, L'\0');
        const DWORD n = GetFullPathNameW(wide.c_str(), need, &full[0], nullptr);
        if (n != 0 && n < need) {
            full.resize(n);
            const char* narrow = ks::win32::ToNarrow(full.c_str());
            if (!narrow)
                break;
            out = narrow;
            return true;
        }
        need = n;  // the current directory changed meanwhile: the size it needs now, or 0
    }
    out = path;
    return false;
}

void KS_FileSystem::GetDirectory(std::string& out, const std::string& path)
{
    const size_t at = LastSeparator(path);
    if (at == std::string::npos || at == 0)
        out.clear();
    else
        out = path.substr(0, at);
}

void KS_FileSystem::GetFileName(std::string& out, const std::string& path)
{
    const size_t at = LastSeparator(path);
    out = at == std::string::npos ? path : path.substr(at + 1);
}

void KS_FileSystem::GetExtension(std::string& out, const std::string& path)
{
    const size_t at = path.rfind('.');
    if (at == std::string::npos)
        out.clear();
    else
        out = path.substr(at + 1);
}

bool KS_FileSystem::FindFirstByExtension(const std::string& folder, const std::string& extension)
{
    const std::string pattern = folder + "/*." + extension;
    _wfinddata_t entry;
    const intptr_t search = _wfindfirst(Wide(pattern), &entry);
    if (search == -1)
        return false;
    const char* name = ks::win32::ToNarrow(entry.name);
    g_foundName = name ? name : "";
    _findclose(search);
    return true;
}

const char* KS_FileSystem::GetFoundName() { return g_foundName.c_str(); }

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // An empty pattern matches everywhere and would never finish.
    if (from.empty())
        return;
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

void GetProgramDirectory(std::string& out)
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            out.clear();
            return;
        }
        // n equal to the buffer size means the name was cut: try again with more room.
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    const char* narrow = ks::win32::ToNarrow(buffer.c_str());
    KS_FileSystem::GetDirectory(out, narrow ? narrow : "");
}

}  // namespace ks::file
