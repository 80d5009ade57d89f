// VCDIFF streams over C runtime file descriptors (wide paths, binary mode, 64-bit offsets).
#include "net/VCDiffFile.h"

#include "file/PathConversion.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ks::net {

namespace {

constexpr uint32_t kReadAhead = 1u << 20;
constexpr uint32_t kMaxCall = 1u << 30;  // the runtime's read and write take an int count

}  // namespace

VCDiffFile::~VCDiffFile() { Close(); }

void VCDiffFile::Close()
{
    if (m_Fd >= 0)
        _close(m_Fd);
    m_Fd = -1;
    m_Size = m_Position = 0;
    free(m_Buffer);
    m_Buffer = nullptr;
    m_BufferPos = m_BufferEnd = 0;
}

bool VCDiffFile::OpenRead(const char* path)
{
    Close();
    if (!path || !*path)
        return false;
    m_Fd = _wopen(ks::win32::ToWidePath(path), _O_RDONLY | _O_BINARY);
    if (m_Fd < 0)
        return false;
    const int64_t size = _lseeki64(m_Fd, 0, SEEK_END);
    if (size < 0 || _lseeki64(m_Fd, 0, SEEK_SET) != 0) {
        Close();
        return false;
    }
    m_Size = static_cast<uint64_t>(size);
    return true;
}

VCDiffFile::CreateResult VCDiffFile::Create(const char* path, bool overwrite)
{
    Close();
    if (!path || !*path)
        return FAILED;
    const int flags = _O_RDWR | _O_CREAT | _O_BINARY | (overwrite ? _O_TRUNC : _O_EXCL);
    m_Fd = _wopen(ks::win32::ToWidePath(path), flags, _S_IREAD | _S_IWRITE);
    if (m_Fd >= 0)
        return CREATED;
    return errno == EEXIST ? EXISTS : FAILED;
}

bool VCDiffFile::Seek(uint64_t offset)
{
    if (m_Position == offset)
        return true;
    if (_lseeki64(m_Fd, static_cast<int64_t>(offset), SEEK_SET) != static_cast<int64_t>(offset))
        return false;
    m_Position = offset;
    return true;
}

int64_t VCDiffFile::ReadRaw(uint8_t* destination, uint64_t count)
{
    uint64_t done = 0;
    while (done < count) {
        const uint64_t left = count - done;
        const int got = _read(m_Fd, destination + done,
                              static_cast<unsigned>(left < kMaxCall ? left : kMaxCall));
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<uint64_t>(got);
        m_Position += static_cast<uint64_t>(got);
    }
    return static_cast<int64_t>(done);
}

int64_t VCDiffFile::Read(void* destination, uint32_t count)
{
    if (m_Fd < 0)
        return -1;
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t done = 0;
    while (done < count) {
        if (m_BufferPos < m_BufferEnd) {
            uint32_t n = m_BufferEnd - m_BufferPos;
            if (n > count - done)
                n = count - done;
            memcpy(out + done, m_Buffer + m_BufferPos, n);
            m_BufferPos += n;
            done += n;
            continue;
        }
        // Large reads bypass the read-ahead.
        if (count - done >= kReadAhead) {
            const int64_t got = ReadRaw(out + done, count - done);
            if (got < 0)
                return -1;
            done += static_cast<uint32_t>(got);
            break;
        }
        if (!m_Buffer && !(m_Buffer = static_cast<uint8_t*>(malloc(kReadAhead))))
            return -1;
        const int64_t got = ReadRaw(m_Buffer, kReadAhead);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        m_BufferPos = 0;
        m_BufferEnd = static_cast<uint32_t>(got);
    }
    return done;
}

bool VCDiffFile::ReadAt(uint64_t offset, void* destination, uint32_t count)
{
    if (m_Fd < 0 || offset > m_Size || count > m_Size - offset || !Seek(offset))
        return false;
    return ReadRaw(static_cast<uint8_t*>(destination), count) == static_cast<int64_t>(count);
}

bool VCDiffFile::Write(const void* data, uint32_t count)
{
    if (m_Fd < 0 || !Seek(m_Size))
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t done = 0;
    while (done < count) {
        const uint32_t left = count - done;
        const int put = _write(m_Fd, bytes + done, left < kMaxCall ? left : kMaxCall);
        if (put <= 0)
            return false;
        done += static_cast<uint32_t>(put);
        m_Position += static_cast<uint64_t>(put);
        m_Size += static_cast<uint64_t>(put);
    }
    return true;
}

}  // namespace ks::net
