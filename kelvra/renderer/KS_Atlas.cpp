// Atlas pages and their sprite records.
#include "renderer/KS_Atlas.h"

#include "base/K_MemoryManager.h"

#include <new>

namespace ks::renderer {

using ks::base::K_MemoryManager;

KS_Atlas::KS_Atlas() : m_Width(0), m_Height(0) {}

// Calls Reset by its qualified name, so a page destroyed without a prior Reset still destroys and
// frees every sprite record it holds.
KS_Atlas::~KS_Atlas() { KS_Atlas::Reset(); }

void KS_Atlas::Reset()
{
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    for (auto& entry : m_Sprites) {
        entry.second->~KSS_AtlasSprite();
        if (memory)
            memory->Free(entry.second);
    }
    m_Sprites.clear();
}

KSS_AtlasSprite* KS_Atlas::AddSprite(const std::string& name)
{
    // An existing name gives back the same record, so reading a page's sprites again overwrites
    // that record's fields instead of adding a second one.
    auto found = m_Sprites.find(name);
    if (found != m_Sprites.end())
        return found->second;
    void* block = K_MemoryManager::GetInstance()->Alloc(sizeof(KSS_AtlasSprite));
    if (!block)
        return nullptr;
    // The record is built in place in engine memory, which is why Reset runs its destructor by
    // hand before freeing the block.
    KSS_AtlasSprite* sprite = new (block) KSS_AtlasSprite();
    sprite->m_Name = name;
    m_Sprites.emplace(name, sprite);
    return sprite;
}

}  // namespace ks::renderer
