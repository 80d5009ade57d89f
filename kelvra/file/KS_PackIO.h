// Memory and file access of the pack layer (stand-in until the engine's land).
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/K_MemoryManager.h"

namespace ks::file::PackIO {

inline uint8_t* Alloc(size_t size)
{
    ks::base::K_MemoryManager* memory = ks::base::K_MemoryManager::GetInstance();
    // Sizes above 32 bits yield null instead of a truncated request; so does a missing memory
    // manager.
    return memory && size <= UINT32_MAX ? memory->Alloc(static_cast<uint32_t>(size)) : nullptr;
}
inline void Free(void* block)
{
    if (block)
        ks::base::K_MemoryManager::GetInstance()->Free(block);
}

// 0 stands for both an empty file and one that cannot be opened or measured.
inline uint64_t FileSize(const char* path)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return 0;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size < 0 ? 0 : static_cast<uint64_t>(size);
}

inline bool ReadPartial(uint8_t*& data, uint32_t offset, uint32_t size, const char* path)
{
    // The end is summed in 64 bits so offset plus size cannot wrap; a zero size or a range past
    // the end fails before the file is opened for reading.
    if (size == 0 || static_cast<uint64_t>(offset) + size > FileSize(path))
        return false;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    uint8_t* block = Alloc(size);
    const bool ok = block && std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 &&
                    std::fread(block, 1, size, f) == size;
    std::fclose(f);
    if (!ok) {
        Free(block);
        return false;
    }
    data = block;
    return true;
}

}  // namespace ks::file::PackIO
