// Counting replacements of the global allocation functions, and the machine's cores and load.
#include "BenchHeap.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

size_t g_LiveBytes = 0;
size_t g_PeakBytes = 0;
constexpr size_t kHeader = 16;  // keeps the block aligned for any fundamental type

void* Counted(size_t size)
{
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block)
        return nullptr;
    *reinterpret_cast<size_t*>(block) = size;
    g_LiveBytes += size;
    if (g_LiveBytes > g_PeakBytes)
        g_PeakBytes = g_LiveBytes;
    return block + kHeader;
}

void Uncounted(void* memory)
{
    if (!memory)
        return;
    auto* block = static_cast<unsigned char*>(memory) - kHeader;
    g_LiveBytes -= *reinterpret_cast<size_t*>(block);
    std::free(block);
}

}  // namespace

void* operator new(size_t size)
{
    if (void* memory = Counted(size))
        return memory;
    throw std::bad_alloc();
}

void* operator new(size_t size, const std::nothrow_t&) noexcept { return Counted(size); }
void operator delete(void* memory) noexcept { Uncounted(memory); }
void operator delete(void* memory, size_t) noexcept { Uncounted(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { Uncounted(memory); }
// Polymorphic pools ask for their alignment explicitly; none asks for more than the header keeps.
void* operator new(size_t size, std::align_val_t) { return operator new(size); }
void operator delete(void* memory, std::align_val_t) noexcept { Uncounted(memory); }
void operator delete(void* memory, size_t, std::align_val_t) noexcept { Uncounted(memory); }

namespace kstest {

size_t LiveHeapBytes() { return g_LiveBytes; }
size_t PeakHeapBytes() { return g_PeakBytes; }
void ResetPeakHeapBytes() { g_PeakBytes = g_LiveBytes; }

std::string MachineState()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    DWORD_PTR process = 0, system = 0;
    int usable = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (; process; process &= process - 1)
            ++usable;
    char text[256];
    std::snprintf(text, sizeof(text), "cores: %lu (this process may run on %d); load average: ",
                  static_cast<unsigned long>(info.dwNumberOfProcessors), usable);
    std::string state = text;
    // Under Wine the host's file system is drive Z:.
    char load[128] = {};
    const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
    FILE* file = wine ? std::fopen("Z:\\proc\\loadavg", "r") : nullptr;
    if (file && std::fscanf(file, "%127[0-9. ]", load) == 1) {
        std::string figures = load;
        // The first three figures: 1, 5 and 15 minutes.
        size_t end = 0;
        for (int i = 0; i < 3 && end != std::string::npos; ++i)
            end = figures.find(' ', end + (i ? 1 : 0));
        state += figures.substr(0, end);
    } else {
        state += "not known";
    }
    if (file)
        std::fclose(file);
    return state;
}

}  // namespace kstest
