// Reference-counting pool: live objects by 64-bit id, released ones reset and cached up to a cap.
#pragma once
#include <cstdint>
#include <map>
#include <new>
#include <utility>
#include <vector>

#include "base/K_Lock.h"
#include "base/K_MemoryManager.h"
#include "base/K_ObjectBase.h"

namespace ks::base {

class K_ObjPool {
public:
    static constexpr int32_t kDefaultCap = 20;

    explicit K_ObjPool(int32_t cap = kDefaultCap);
    // Marks the pool as being destroyed, destroys live then cached objects, deletes the lock.
    virtual ~K_ObjPool();
    K_ObjPool(const K_ObjPool&) = delete;
    K_ObjPool& operator=(const K_ObjPool&) = delete;

    // Gives the pool its (recursive) lock; every pool operation below then holds it, and
    // callers may hold it too around longer sequences.
    void CreatePoolLock();
    void LockPool();
    void UnlockPool();

    // Enters the object under its id (its own address when the id is 0) and adds a reference.
    // False for null, and for an id that another live object holds (nothing changes then).
    bool Register(K_ObjectBase* object);
    // As Register under `key`; a live object moves from its old id to the key.
    bool RegisterWithKey(int64_t key, K_ObjectBase* object);
    // Drops one reference; the last one removes the object from the live map, resets it and
    // caches it (or destroys it when the cache is full). An object that is not live is ignored.
    void Release(K_ObjectBase* object);
    // Script-facing Release: null ignored.
    void Del(K_ObjectBase* object);
    // For pools used as free lists only: resets an unregistered object and caches or destroys it.
    void Recycle(K_ObjectBase* object);
    // Destroys every cached object.
    void FlushFreeList();
    // Destroys every live object, in id order.
    void DeleteAll();

    // The live object under `id`, or null.
    K_ObjectBase* Find(int64_t id);
    // The live object under `id` with one more reference, or null.
    K_ObjectBase* AddReference(int64_t id);
    // The most recently cached object, or null.
    K_ObjectBase* PopFree();
    // Destroys an object through its release function, or its deleting destructor without one.
    static void Destroy(K_ObjectBase* object);

    // A new T in K_MemoryManager memory with the default release hook; null when memory runs out.
    template <class T, class... Args>
    static T* Construct(Args&&... args)
    {
        K_MemoryManager* memory = K_MemoryManager::GetInstance();
        void* block = memory ? memory->Alloc(sizeof(T)) : nullptr;
        if (!block)
            return nullptr;
        T* object = new (block) T(std::forward<Args>(args)...);
        K_ObjectBase* base = object;
        base->m_ReleaseContext = base;
        base->m_ReleaseFunc = DeletePooledObject;
        return object;
    }

    // A cached object, else a constructed one, not registered; null when memory runs out.
    template <class T>
    T* TakeFree()
    {
        T* object = static_cast<T*>(PopFree());
        return object ? object : Construct<T>();
    }

    // The usual manager New: a cached object, else a constructed one, registered (count 1).
    template <class T>
    T* NewObject()
    {
        K_Lock::Scope hold(m_PoolLock);
        T* object = TakeFree<T>();
        if (object && !Register(object)) {
            Recycle(object);
            return nullptr;
        }
        return object;
    }

    std::map<int64_t, K_ObjectBase*> m_Live;
    int64_t m_NextSerial;
    std::vector<K_ObjectBase*> m_FreeStack;
    int32_t m_Cap;
    int32_t m_CachedCount;
    bool m_Destroying;
    K_Lock* m_PoolLock;

private:
    bool RegisterAs(int64_t id, K_ObjectBase* object);
    void CacheOrDestroy(K_ObjectBase* object);
};

}  // namespace ks::base
