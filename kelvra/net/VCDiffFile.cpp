// Patch reads over C runtime file descriptors.
#include "net/VCDiffFile.h"

#include "file/PathConversion.h"

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>

namespace ks::net {

VCDiffFile::~VCDiffFile() { Close(); }

void VCDiffFile::Close()
{
    if (m_Fd >= 0)
        _close(m_Fd);
    m_Fd = -1;
    m_Size = 0;
}

bool VCDiffFile::OpenRead(const char* path)
{
    Close();
    // A null or empty path fails before anything is opened.
    if (!path || !*path)
        return false;
    m_Fd = _wopen(ks::win32::ToWidePath(path), _O_RDONLY | _O_BINARY);
    if (m_Fd < 0)
        return false;
    // The size comes from seeking to the end; ReadAt seeks before every read, so the position left
    // here does not matter.
    const int64_t size = _lseeki64(m_Fd, 0, SEEK_END);
    if (size < 0) {
        Close();
        return false;
    }
    m_Size = static_cast<uint64_t>(size);
    return true;
}

int64_t VCDiffFile::ReadAt(uint64_t offset, void* destination, uint32_t count)
{
    if (m_Fd < 0 || _lseeki64(m_Fd, static_cast<int64_t>(offset), SEEK_SET) != static_cast<int64_t>(offset))
        return -1;
    auto* to = static_cast<uint8_t*>(destination);
    uint32_t done = 0;
    // _read can return fewer bytes than asked, so this loops until count bytes are read or end of
    // file, giving a short count only at the end.
    while (done < count) {
        const int got = _read(m_Fd, to + done, count - done);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<uint32_t>(got);
    }
    return done;
}

}  // namespace ks::net
