// Read-only views of a file through a Win32 file mapping.
#include "file/KS_FileView.h"

#include "file/PathConversion.h"

#include <windows.h>

namespace ks::file {

// The destructor releases both handles through Close.
KS_FileView::~KS_FileView() { Close(); }

// Close can be called repeatedly: each handle is closed only when set, and all fields are reset,
// so Size() reads 0 afterwards.
void KS_FileView::Close()
{
    if (m_Mapping)
        CloseHandle(static_cast<HANDLE>(m_Mapping));
    if (m_File)
        CloseHandle(static_cast<HANDLE>(m_File));
    m_Mapping = nullptr;
    m_File = nullptr;
    m_Size = 0;
}

bool KS_FileView::Open(const char* path)
{
    // Reopening an object releases the file it held before.
    Close();
    if (!path || !*path)
        return false;
    HANDLE file = CreateFileW(ks::win32::ToWidePath(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    m_File = file;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) {
        Close();
        return false;
    }
    m_Size = static_cast<uint64_t>(size.QuadPart);
    // An empty file cannot be mapped; it has no views either.
    if (m_Size == 0)
        return true;
    // Sizes of 0 and 0 map the whole file at its current length.
    m_Mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!m_Mapping) {
        Close();
        return false;
    }
    return true;
}

const uint8_t* KS_FileView::Map(uint64_t offset, uint32_t length) const
{
    // Comparing length with m_Size - offset keeps offset + length from overflowing. With m_Size
    // 100000 and a granularity of 65536, offset 65536 allows a length of up to 34464; 34465 or
    // offset 4096 gives null.
    if (!m_Mapping || length == 0 || offset >= m_Size || length > m_Size - offset || offset % Granularity() != 0)
        return nullptr;
    // The 64-bit offset is passed as its high and low 32-bit halves.
    return static_cast<const uint8_t*>(MapViewOfFile(static_cast<HANDLE>(m_Mapping), FILE_MAP_READ,
                                                     static_cast<DWORD>(offset >> 32),
                                                     static_cast<DWORD>(offset), length));
}

void KS_FileView::Unmap(const uint8_t* view)
{
    if (view)
        UnmapViewOfFile(view);
}

uint32_t KS_FileView::Granularity()
{
    // The granularity is read from the system once, on the first call, and then reused.
    static const uint32_t granularity = [] {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return static_cast<uint32_t>(info.dwAllocationGranularity);
    }();
    return granularity;
}

}  // namespace ks::file
