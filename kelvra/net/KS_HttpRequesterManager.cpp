// The requester pool.
#include "net/KS_HttpRequesterManager.h"

#include "base/Logger.h"

namespace ks::net {

using ks::base::K_Lock;
using ks::base::Logger;

// Hands requesters out of a pool and takes them back, guarded by m_PoolLock, which the constructor
// creates and every other method holds. New reuses a freed requester or constructs one,
// reinitialises it and registers it. Del and DelCompleted give a requester back only in states the
// caller may own, and log and keep it otherwise. The state check and the Release happen under one
// hold of the lock.
KS_HttpRequesterManager::KS_HttpRequesterManager() : K_ObjPool(kDefaultCap) { CreatePoolLock(); }

KS_HttpRequesterManager::~KS_HttpRequesterManager()
{
    K_Lock::Scope hold(m_PoolLock);
    // erase returns the next iterator, so the loop advances by itself only when the entry stays.
    for (auto it = m_Live.begin(); it != m_Live.end();) {
        KS_HttpRequester* requester = static_cast<KS_HttpRequester*>(it->second);
        if (requester->IsIdle())
            ++it;
        else
            it = m_Live.erase(it);  // a worker or the response thread may still use it
    }
}

KS_HttpRequester* KS_HttpRequesterManager::New()
{
    K_Lock::Scope hold(m_PoolLock);
    KS_HttpRequester* requester = static_cast<KS_HttpRequester*>(PopFree());
    if (!requester)
        requester = Construct<KS_HttpRequester>();
    if (!requester)
        return nullptr;
    requester->Init();
    // Cleared so that a reused requester does not keep the id and name from its last use.
    requester->m_ID = 0;
    requester->m_Name.clear();
    if (!Register(requester)) {
        // A requester that could not be registered goes back to the pool instead of out to the
        // caller.
        Recycle(requester);
        return nullptr;
    }
    return requester;
}

void KS_HttpRequesterManager::Del(KS_HttpRequester* requester)
{
    if (!requester)
        return;
    K_Lock::Scope hold(m_PoolLock);
    if (!requester->IsIdle()) {
        Logger::Report(nullptr, "KS_HttpRequesterManager::Del",
                       "# KS_HttpRequesterManager::Del Refused. The requester %p is still in use.",
                       static_cast<void*>(requester));
        return;
    }
    Release(requester);
}

void KS_HttpRequesterManager::DelCompleted(KS_HttpRequester* requester)
{
    if (!requester)
        return;
    K_Lock::Scope hold(m_PoolLock);
    const HttpRequesterState state = requester->GetState();
    if (state != HttpRequesterState::Completing && state != HttpRequesterState::Idle) {
        Logger::Report(nullptr, "KS_HttpRequesterManager::DelCompleted",
                       "# KS_HttpRequesterManager::DelCompleted Refused. The requester %p is still in use.",
                       static_cast<void*>(requester));
        return;
    }
    // Set to Idle first, so that a requester given back while Completing goes into the pool marked
    // idle.
    requester->SetState(HttpRequesterState::Idle);
    Release(requester);
}

KS_HttpRequesterManager* Get_HttpRequesterManager() { return KS_HttpRequesterManager::GetInstance(); }

}  // namespace ks::net
