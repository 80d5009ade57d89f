// Object root and the default release function of pooled objects.
#include "base/K_ObjectBase.h"

#include "base/K_MemoryManager.h"

namespace ks::base {

K_ObjectBase::K_ObjectBase()
    : m_ID(0), m_ReleaseContext(nullptr), m_ReleaseFunc(nullptr), m_RefCount(0)
{
}

K_ObjectBase::~K_ObjectBase() {}

void K_ObjectBase::Reset() {}

bool DeletePooledObject(void* context)
{
    if (!context)
        return true;
    K_ObjectBase* object = static_cast<K_ObjectBase*>(context);
    // The block starts at the most derived object, which need not be where the base sits.
    void* block = dynamic_cast<void*>(object);
    object->~K_ObjectBase();
    if (K_MemoryManager* memory = K_MemoryManager::GetInstance())
        memory->Free(block);
    return true;
}

}  // namespace ks::base
