// Reference-counting object pool with a capped free stack.
#include "base/K_ObjPool.h"

#include <algorithm>

#include "base/K_LiveSet.h"
#include "base/Logger.h"

namespace ks::base {

// The pool starts without a lock, so until CreatePoolLock succeeds LockPool and UnlockPool do
// nothing.
K_ObjPool::K_ObjPool(int32_t cap)
    : m_NextSerial(1), m_Cap(cap), m_CachedCount(0), m_Destroying(false), m_PoolLock(nullptr)
{
}

K_ObjPool::~K_ObjPool()
{
    // Set first, so that Release and Recycle called from the destructors run below return at once
    // instead of caching into a pool being torn down.
    m_Destroying = true;
    // Live objects are destroyed directly, not cached, so the free stack is flushed after them;
    // the lock goes last because both steps take it.
    DeleteAll();
    FlushFreeList();
    delete m_PoolLock;
    m_PoolLock = nullptr;
}

void K_ObjPool::CreatePoolLock()
{
    // On allocation failure m_PoolLock stays null and the pool keeps running without a lock.
    if (!m_PoolLock)
        m_PoolLock = new (std::nothrow) K_Lock();
}

void K_ObjPool::LockPool()
{
    if (m_PoolLock)
        m_PoolLock->Enter();
}

void K_ObjPool::UnlockPool()
{
    if (m_PoolLock)
        m_PoolLock->Leave();
}

bool K_ObjPool::Register(K_ObjectBase* object)
{
    if (!object)
        return false;
    // With m_ID 0 the object's own address becomes its key, so an unkeyed object still gets a
    // distinct id.
    return RegisterAs(object->m_ID != 0 ? object->m_ID
                                        : static_cast<int64_t>(reinterpret_cast<intptr_t>(object)),
                      object);
}

bool K_ObjPool::RegisterWithKey(int64_t key, K_ObjectBase* object)
{
    if (!object)
        return false;
    return RegisterAs(key, object);
}

bool K_ObjPool::RegisterAs(int64_t id, K_ObjectBase* object)
{
    K_Lock::Scope hold(m_PoolLock);
    auto found = m_Live.find(id);
    if (found != m_Live.end() && found->second != object) {
        // Two objects under one id would leave one of them unreachable and released twice.
        Logger::Report(nullptr, "ks::base::K_ObjPool::Register",
                       "# K_ObjPool::Register() Failed. Id %lld is held by another object.",
                       static_cast<long long>(id));
        return false;
    }
    // Example: an object live under 7 and registered with key 9 loses entry 7, then gets m_ID 9, a
    // new entry and one more reference; its count is kept, not reset.
    if (object->m_ID != 0 && object->m_ID != id) {
        // Re-keyed while live: one entry per object, or a stale one outlives its release.
        auto previous = m_Live.find(object->m_ID);
        if (previous != m_Live.end() && previous->second == object)
            m_Live.erase(previous);
    }
    object->m_ID = id;
    // Registering the same object again under its current id only adds a reference.
    if (found == m_Live.end())
        m_Live.emplace(id, object);
    ++object->m_RefCount;
    return true;
}

void K_ObjPool::Release(K_ObjectBase* object)
{
    if (m_Destroying || !object)
        return;
    K_Lock::Scope hold(m_PoolLock);
    auto found = m_Live.find(object->m_ID);
    if (object->m_RefCount <= 0 || found == m_Live.end() || found->second != object) {
        // Recycling it again would hand one object to two owners.
        Logger::Report(nullptr, "ks::base::K_ObjPool::Release",
                       "# K_ObjPool::Release() Ignored. Object %p is not live.",
                       static_cast<void*>(object));
        return;
    }
    // Example: a count of 2 drops to 1 and the object stays live; from 1 it drops to 0 and the
    // object leaves the map.
    if (--object->m_RefCount > 0)
        return;
    m_Live.erase(found);
    CacheOrDestroy(object);
}

void K_ObjPool::Del(K_ObjectBase* object)
{
    if (object)
        Release(object);
}

void K_ObjPool::Recycle(K_ObjectBase* object)
{
    if (m_Destroying || !object)
        return;
    K_Lock::Scope hold(m_PoolLock);
    auto found = m_Live.find(object->m_ID);
    const bool live = found != m_Live.end() && found->second == object;
    // A linear search, bounded by the cap, since the free stack is a vector.
    const bool cached =
        std::find(m_FreeStack.begin(), m_FreeStack.end(), object) != m_FreeStack.end();
    if (live || cached) {
        Logger::Report(nullptr, "ks::base::K_ObjPool::Recycle",
                       "# K_ObjPool::Recycle() Ignored. Object %p is %s.",
                       static_cast<void*>(object), live ? "live" : "already cached");
        return;
    }
    // Not live, so no reference may survive into its next registration.
    object->m_RefCount = 0;
    CacheOrDestroy(object);
}

void K_ObjPool::CacheOrDestroy(K_ObjectBase* object)
{
    // Its life ends here: handles from it are refused from now on, also once it is out again.
    K_LiveSet::Enter(object);
    object->Reset();
    object->m_ID = 0;
    object->m_Name.clear();
    // With the default cap of 20, the 21st object released while 20 are cached is destroyed; a cap
    // of 0 or less caches nothing.
    if (m_CachedCount < m_Cap) {
        m_FreeStack.push_back(object);
        ++m_CachedCount;
        return;
    }
    Destroy(object);
}

void K_ObjPool::Destroy(K_ObjectBase* object)
{
    // Both the hook and its context are needed; objects from Construct have both and go back to
    // K_MemoryManager, others are deleted.
    if (object->m_ReleaseFunc && object->m_ReleaseContext)
        object->m_ReleaseFunc(object->m_ReleaseContext);
    else
        delete object;
}

void K_ObjPool::FlushFreeList()
{
    std::vector<K_ObjectBase*> cached;
    {
        K_Lock::Scope hold(m_PoolLock);
        // Taken out first: a destructor may give objects back to this pool.
        cached.swap(m_FreeStack);
        m_CachedCount = 0;
    }
    for (K_ObjectBase* object : cached)
        Destroy(object);
}

void K_ObjPool::DeleteAll()
{
    std::map<int64_t, K_ObjectBase*> live;
    {
        K_Lock::Scope hold(m_PoolLock);
        // Swapped out under the lock and destroyed outside it; std::map order gives ascending ids,
        // and reference counts are ignored.
        live.swap(m_Live);
    }
    for (auto& entry : live)
        Destroy(entry.second);
}

K_ObjectBase* K_ObjPool::Find(int64_t id)
{
    K_Lock::Scope hold(m_PoolLock);
    auto found = m_Live.find(id);
    return found == m_Live.end() ? nullptr : found->second;
}

K_ObjectBase* K_ObjPool::AddReference(int64_t id)
{
    K_Lock::Scope hold(m_PoolLock);
    // Find takes the same lock again, which relies on the lock being recursive.
    K_ObjectBase* object = Find(id);
    if (object)
        ++object->m_RefCount;
    return object;
}

K_ObjectBase* K_ObjPool::PopFree()
{
    K_Lock::Scope hold(m_PoolLock);
    // Last in, first out: the object cached most recently is handed out first.
    if (m_CachedCount < 1 || m_FreeStack.empty())
        return nullptr;
    K_ObjectBase* object = m_FreeStack.back();
    m_FreeStack.pop_back();
    --m_CachedCount;
    return object;
}

}  // namespace ks::base
