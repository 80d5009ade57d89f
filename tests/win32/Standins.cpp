// Stand-ins for the memory manager and the path conversions until those branches land.
#include "base/K_MemoryManager.h"
#include "win32/Win32File.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace ks::base {
// Built once, on the first call; every later call returns the address of that same manager.
K_MemoryManager* K_MemoryManager::GetInstance()
{
    static K_MemoryManager manager;
    return &manager;
}
// A zero size is raised to one byte, so a zero-length request still asks malloc for a block of its
// own.
uint8_t* K_MemoryManager::Alloc(uint32_t size) { return static_cast<uint8_t*>(std::malloc(size ? size : 1)); }
void* K_MemoryManager::Free(void* block)
{
    std::free(block);
    // Returns null, so a caller can clear its own pointer with the result in one step.
    return nullptr;
}
}  // namespace ks::base

namespace ks::win32 {
namespace {
// Sixty-four slots of 4096 bytes shared by both conversions. Each call takes the next slot, so a
// returned pointer keeps its text until 64 further conversions have come round to that slot again.
char g_ring[64][4096];
int g_slot = 0;
}  // namespace
wchar_t* ToWidePath(std::string path)
{
    wchar_t* out = reinterpret_cast<wchar_t*>(g_ring[g_slot++ % 64]);
    std::memset(out, 0, 4096);
    // At most 2047 wide characters fit in 4094 bytes, so the zeroed tail keeps even a cut result
    // terminated.
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, out, 2047);
    return out;
}
char* ToNarrow(const wchar_t* text)
{
    if (!text)
        return nullptr;
    char* out = g_ring[g_slot++ % 64];
    std::memset(out, 0, 4096);
    WideCharToMultiByte(CP_ACP, 0, text, -1, out, 4095, nullptr, nullptr);
    return out;
}
}  // namespace ks::win32
