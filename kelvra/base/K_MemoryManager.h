// Stand-in until the memory manager lands: the calls this branch uses.
#pragma once
#include <cstdint>

namespace ks::base {

class K_MemoryManager {
public:
    static K_MemoryManager* GetInstance();
    uint8_t* Alloc(uint32_t size);
    void* Free(void* block);
};

}  // namespace ks::base
