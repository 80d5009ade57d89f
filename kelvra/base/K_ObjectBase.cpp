// Object root and the default release function of pooled objects.
#include "base/K_ObjectBase.h"

#include "base/K_LiveSet.h"
#include "base/K_MemoryManager.h"

namespace ks::base {

K_ObjectBase::K_ObjectBase()
    : m_ID(0), m_ReleaseContext(nullptr), m_ReleaseFunc(nullptr), m_RefCount(0)
{
    K_LiveSet::Enter(this);
}

K_ObjectBase::K_ObjectBase(const K_ObjectBase& other)
    : m_ID(other.m_ID),
      m_Name(other.m_Name),
      m_ReleaseContext(other.m_ReleaseContext),
      m_ReleaseFunc(other.m_ReleaseFunc),
      m_RefCount(other.m_RefCount)
{
    K_LiveSet::Enter(this);
}

K_ObjectBase::~K_ObjectBase() { K_LiveSet::Leave(this); }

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
