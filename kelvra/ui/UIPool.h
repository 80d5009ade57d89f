// The New of the UI pools: a cached object or a new one, run through its Init, registered.
#pragma once

#include "base/K_ObjPool.h"

namespace ks::ui {

// T has Init(); a cached T was reset when it came back. Null when memory runs out.
template <class T>
T* NewInitialised(ks::base::K_ObjPool& pool)
{
    ks::base::K_Lock::Scope hold(pool.m_PoolLock);
    T* object = pool.TakeFree<T>();
    if (!object)
        return nullptr;
    object->Init();
    object->m_ID = 0;
    object->m_Name.clear();
    if (!pool.Register(object)) {
        pool.Recycle(object);
        return nullptr;
    }
    return object;
}

}  // namespace ks::ui
