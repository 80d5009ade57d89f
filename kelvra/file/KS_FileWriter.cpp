// Pooled whole-file writer: gathers a file in memory and writes it on close.
#include "file/KS_FileWriter.h"

#include "base/K_MemoryManager.h"
#include "base/Logger.h"
#include "file/KS_FileMap.h"
#include "file/KS_FileMapManager.h"
#include "file/MkzContainer.h"
#include "file/PathConversion.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace ks::file {

using ks::base::K_MemoryManager;
using ks::base::Logger;
using ks::win32::ToWidePath;

namespace {

// This is the first buffer size in bytes. ResizeBufferIfNeeded grows it from there.
constexpr int32_t kInitialCapacity = 1024;
constexpr size_t kBackupNameSize = 1024;

void ToBackSlashes(std::string& path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
}

bool FileExists(const std::string& path)
{
    return GetFileAttributesW(ToWidePath(path)) != INVALID_FILE_ATTRIBUTES;
}

// Writes the bytes to a temporary file beside the target and moves it over
// the target, so a failed or interrupted write leaves the old file whole.
bool ReplaceWhole(const std::string& target, const uint8_t* data, int32_t size, bool textMode)
{
    char suffix[32];
    // The thread id keeps two threads writing the same target off one temporary file. Thread 1234
    // writing "a.dat" uses "a.dat.1234.tmp".
    snprintf(suffix, sizeof(suffix), ".%lu.tmp", static_cast<unsigned long>(GetCurrentThreadId()));
    const std::string temp = target + suffix;
    // The scratch ring hands out short-lived slots: keep our own copies.
    const std::wstring wideTemp = ToWidePath(temp);
    const std::wstring wideTarget = ToWidePath(target);

    // Opening a read-only file for writing fails, and so must replacing it
    // (Windows refuses that move too; Wine does not).
    const DWORD attributes = GetFileAttributesW(wideTarget.c_str());
    // A folder at the target path is refused as well as a read-only file.
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return false;

    FILE* stream = _wfopen(wideTemp.c_str(), textMode ? L"wt" : L"wb");
    if (!stream)
        return false;
    // ok collects every step. fflush and fclose still run after a short write, so the stream is
    // always closed.
    bool ok = fwrite(data, 1, static_cast<size_t>(size), stream) == static_cast<size_t>(size);
    ok = fflush(stream) == 0 && ok;
    ok = fclose(stream) == 0 && ok;
    if (ok)
        ok = MoveFileExW(wideTemp.c_str(), wideTarget.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    // On any failure the temporary file is removed, and the target keeps its old bytes.
    if (!ok)
        DeleteFileW(wideTemp.c_str());
    return ok;
}

} // namespace

KS_FileWriter::KS_FileWriter() = default;

KS_FileWriter::~KS_FileWriter()
{
    // Pending buffered data is written out first, then any direct stream is closed.
    MakeBackup();
    CloseDirectFile();
}

void KS_FileWriter::Reset()
{
    MakeBackup();
    // A stream left open here would be dropped by the next New with its
    // unflushed bytes, so it is closed now.
    CloseDirectFile();
}

void KS_FileWriter::ClearWriteState()
{
    // Only the fields are reset here. Neither the buffer nor the stream is freed, and m_Capacity,
    // m_Path and m_AutoBackup keep their values.
    m_DirectFile = nullptr;
    m_pBuffer = nullptr;
    m_Used = 0;
    m_Filled = 0;
    m_TextMode = false;
}

void KS_FileWriter::ClearForUse()
{
    ClearWriteState();
    m_AutoBackup = false;
}

void KS_FileWriter::Init()
{
    // While a buffer or direct stream is live this does nothing, so an unfinished write is kept.
    if (m_pBuffer || m_DirectFile)
        return;
    ClearWriteState();
}

bool KS_FileWriter::Create(const char* path)
{
    // A second Create while a buffer is live keeps the old path and contents and still returns
    // true.
    if (!m_pBuffer) {
        K_MemoryManager* memory = K_MemoryManager::GetInstance();
        m_pBuffer = memory ? memory->Alloc(kInitialCapacity) : nullptr;
        if (!m_pBuffer)
            return false;
        m_Capacity = kInitialCapacity;
        // A closed writer keeps its old position; the new buffer starts empty.
        m_Used = 0;
        m_Filled = 0;
        m_Path = path ? path : "";
    }
    return true;
}

void KS_FileWriter::FreeBuffer()
{
    if (K_MemoryManager* memory = K_MemoryManager::GetInstance())
        memory->Free(m_pBuffer);
    m_pBuffer = nullptr;
}

bool KS_FileWriter::ResizeBufferIfNeeded(int32_t count)
{
    if (!m_pBuffer) {
        Logger::Report(nullptr, "ks::file::KS_FileWriter::ResizeBufferIfNeeded", "# !m_pBuffer");
        return false;
    }
    // The sum is taken in 64 bits, so m_Used + count cannot wrap.
    const int64_t need = int64_t(m_Used) + count;
    if (need <= m_Capacity)
        return true;
    // The buffer grows to the larger of double capacity and used + 2 × count. Capacity 1024, used
    // 1000, count 100 gives 2048; count 3000 gives max(2048, 7000) = 7000. Sizes past INT32_MAX
    // fail.
    const int64_t size = std::max<int64_t>(int64_t(m_Capacity) * 2, int64_t(m_Used) + int64_t(count) * 2);
    uint8_t* block = size <= INT32_MAX ? K_MemoryManager::GetInstance()->Alloc(uint32_t(size)) : nullptr;
    if (!block) {
        Logger::Report(nullptr, "ks::file::KS_FileWriter::ResizeBufferIfNeeded",
                       "# ResizeBufferIfNeeded False");
        return false;
    }
    // The whole old capacity is copied, so bytes past m_Used up to m_Filled survive growth after
    // SetPos moved back.
    memcpy(block, m_pBuffer, size_t(m_Capacity));
    K_MemoryManager::GetInstance()->Free(m_pBuffer);
    m_pBuffer = block;
    m_Capacity = int32_t(size);
    return true;
}

void KS_FileWriter::Write(const void* data, int32_t count)
{
    if (!m_pBuffer) {
        Logger::Report(nullptr, "ks::file::KS_FileWriter::Write", "# !m_pBuffer");
        return;
    }
    if (!data || count <= 0 || !ResizeBufferIfNeeded(count))
        return;
    memcpy(m_pBuffer + m_Used, data, size_t(count));
    m_Used += count;
    // m_Filled is the high-water mark. Writing after a backward SetPos overwrites bytes and never
    // shrinks the filled length.
    m_Filled = std::max(m_Filled, m_Used);
}

void KS_FileWriter::WriteString(const char* text)
{
    if (!m_pBuffer) {
        Logger::Report(nullptr, "ks::file::KS_FileWriter::WriteString", "# !m_pBuffer");
        return;
    }
    if (text)
        Write(text, int32_t(strlen(text)));
}

void KS_FileWriter::WriteBinaryString(const char* text)
{
    if (!m_pBuffer) {
        Logger::Report(nullptr, "ks::file::KS_FileWriter::WriteBinaryString", "# !m_pBuffer");
        return;
    }
    if (text)
        Write(text, int32_t(strlen(text)) + 1);
}

void KS_FileWriter::Write_Char(const char* text)
{
    if (text)
        WriteString(text);
}

void KS_FileWriter::Write_Int(int32_t value)
{
    uint8_t bytes[4];
    // The bytes are little-endian whatever the host: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(uint32_t(value) >> (8 * i));
    Write(bytes, 4);
}

void KS_FileWriter::Write_float(float value)
{
    uint32_t bits;
    // The IEEE bit pattern is written through Write_Int, so floats share its byte order.
    memcpy(&bits, &value, 4);
    Write_Int(int32_t(bits));
}

bool KS_FileWriter::SetPos(int32_t position)
{
    if (!m_pBuffer || position < 0)
        return false;
    // A position past the filled end zero-fills the gap. With m_Filled 10 and position 16, bytes
    // 10 to 15 become 0 and m_Filled becomes 16.
    if (position > m_Filled) {
        const int32_t saved = m_Used;
        // m_Used is moved to m_Filled so ResizeBufferIfNeeded sizes the gap from the filled end.
        // It is restored if growth fails.
        m_Used = m_Filled;
        if (!ResizeBufferIfNeeded(position - m_Filled)) {
            m_Used = saved;
            return false;
        }
        memset(m_pBuffer + m_Filled, 0, size_t(position - m_Filled));
        m_Filled = position;
    }
    m_Used = position;
    return true;
}

int32_t KS_FileWriter::GetPos()
{
    return m_Used;
}

bool KS_FileWriter::Set_Zip()
{
    if (!m_pBuffer || m_Used <= 0)
        return false;
    uint8_t* block = nullptr;
    uint32_t used = 0;
    uint32_t capacity = 0;
    // Data that does not shrink stays as it is and is later written plain.
    if (!CompressMKZ(m_pBuffer, uint32_t(m_Used), block, used, capacity))
        return false;
    FreeBuffer();
    m_pBuffer = block;
    m_Used = int32_t(used);
    m_Filled = m_Used;
    m_Capacity = int32_t(capacity);
    return true;
}

bool KS_FileWriter::FormatBackupName(std::string& out, const std::string& path, int year, int month,
                                     int day, int hour, int minute, int second)
{
    char name[kBackupNameSize];
    // The name is the path followed by .YYYY_MMDD_HHMMSS.backup, built from the local time fields.
    const int n = snprintf(name, sizeof(name), "%s.%04d_%02d%02d_%02d%02d%02d.backup", path.c_str(),
                           year, month, day, hour, minute, second);
    // A cut name could match another file; no backup is better than a wrong one.
    if (n < 0 || size_t(n) >= sizeof(name))
        return false;
    out = name;
    return true;
}

bool KS_FileWriter::MakeBackup()
{
    // This is the step that writes the buffer out: to a container, else to disk after an optional
    // backup. Every branch that had a buffer frees it.
    if (!m_pBuffer)
        return false;
    // An empty buffer is freed and nothing is written.
    if (m_Used == 0) {
        FreeBuffer();
        return false;
    }
    ToBackSlashes(m_Path);

    // A path inside a file-map container is stored there, not on disk.
    KS_FileMapManager* maps = KS_FileMapManager::GetInstance();
    if (KS_FileMap* map = maps ? maps->Find(m_Path) : nullptr) {
        const bool stored = map->Write(m_pBuffer, uint32_t(m_Used), m_Path);
        FreeBuffer();
        return stored;
    }

    // A backup is made only when auto-backup is on and the target already exists.
    if (m_AutoBackup && !m_Path.empty() && FileExists(m_Path)) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        std::string backup;
        if (FormatBackupName(backup, m_Path, now.wYear, now.wMonth, now.wDay, now.wHour,
                             now.wMinute, now.wSecond)) {
            const std::wstring wideTarget = ToWidePath(m_Path);
            // The TRUE flag leaves an existing backup of the same second untouched. The copy
            // result is ignored, and the log below runs even when the name could not be made.
            CopyFileW(wideTarget.c_str(), ToWidePath(backup), TRUE);
        }
        Logger::Report(nullptr, "ks::file::KS_FileWriter::MakeBackup", "%s's backup is %s",
                       m_Path.c_str(), backup.c_str());
    }

    // The first m_Used bytes replace the file through a temporary file. An empty path writes
    // nothing and returns false.
    const bool written = !m_Path.empty() && ReplaceWhole(m_Path, m_pBuffer, m_Used, m_TextMode);
    FreeBuffer();
    return written;
}

bool KS_FileWriter::DirectFileOpen(const char* path)
{
    // The direct stream bypasses the buffer. Only one can be open at a time, and opening truncates
    // or creates the file.
    if (!path || m_DirectFile)
        return false;
    m_Path = path;
    ToBackSlashes(m_Path);
    m_DirectFile = _wfopen(ToWidePath(m_Path), L"wb");
    return m_DirectFile != nullptr;
}

bool KS_FileWriter::DirectFileWrite(const void* data, int32_t count)
{
    if (!m_DirectFile || !data || count < 1)
        return false;
    return fwrite(data, 1, size_t(count), m_DirectFile) == size_t(count);
}

bool KS_FileWriter::DirectFileClose()
{
    if (!m_DirectFile)
        return false;
    const bool ok = fclose(m_DirectFile) == 0;
    // The stream is cleared even when fclose fails, so it is never closed twice.
    m_DirectFile = nullptr;
    return ok;
}

void KS_FileWriter::CloseDirectFile()
{
    if (m_DirectFile)
        DirectFileClose();
}

} // namespace ks::file
