// Make_* and Del_* globals of pooled objects whose manager keeps a pool lock (file readers
// and writers): New takes that lock itself; the release runs under it.
//
//   lua_tinker::bind_global(L, "Make_FileReader", &MakeFromPool<KS_FileReaderManager>);
//   lua_tinker::bind_global(L, "Del_FileReader", &ReleaseToPool<KS_FileReaderManager>);
#pragma once

#include "base/K_Lock.h"
#include "script/LuaLiveSet.h"

#include <type_traits>
#include <utility>

namespace ks::script {

template <class Manager>
using PooledType = std::remove_pointer_t<decltype(std::declval<Manager&>().New())>;

// A recycled or new object with one reference; nil for the script when there is none.
template <class Manager>
lua_tinker::made<PooledType<Manager>> MakeFromPool()
{
    Manager* manager = Manager::GetInstance();
    return {manager ? manager->New() : nullptr};
}

// Gives the object back: its pool resets it (a writer writes its file then).
template <class Manager>
void ReleaseToPool(lua_tinker::made<PooledType<Manager>> made)
{
    Manager* manager = Manager::GetInstance();
    ks::base::K_Lock::Scope hold(manager->m_PoolLock);
    manager->Release(made.object);
}

}  // namespace ks::script
