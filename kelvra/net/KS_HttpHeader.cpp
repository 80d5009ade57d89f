// Header list allocation.
#include "net/KS_HttpHeader.h"

#include <new>

#include "base/K_MemoryManager.h"

namespace ks::net {

using ks::base::K_MemoryManager;

// Constructs the list in place in a block from K_MemoryManager; null, with no constructor run,
// when there is no manager or no block.
KS_HttpHeader* KS_HttpHeader::New()
{
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    void* block = memory ? memory->Alloc(sizeof(KS_HttpHeader)) : nullptr;
    return block ? new (block) KS_HttpHeader() : nullptr;
}

void KS_HttpHeader::Delete(KS_HttpHeader* header)
{
    if (!header)
        return;
    // Destroyed by hand because the block came from Alloc rather than new; the memory goes back
    // through Free.
    header->~KS_HttpHeader();
    if (K_MemoryManager* memory = K_MemoryManager::GetInstance())
        memory->Free(header);
}

}  // namespace ks::net
