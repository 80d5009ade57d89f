// Patch reads over C runtime file descriptors.
#include "net/VCDiffFile.h"

#include "file/PathConversion.h"

#include <fcntl.h>
#include <io.h>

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
    if (!path || !*path)
        return false;
    m_Fd = _wopen(ks::win32::ToWidePath(path), _O_RDONLY | _O_BINARY);
    if (m_Fd < 0)
        return false;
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
    // Header reads only: small counts, one call.
    const int got = _read(m_Fd, destination, count);
    return got < 0 ? -1 : got;
}

}  // namespace ks::net
