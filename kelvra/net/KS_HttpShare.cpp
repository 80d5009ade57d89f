// Per-thread libcurl share objects and the easy-handle cache.
#include "net/KS_HttpShare.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "base/K_Lock.h"

namespace ks::net {

using ks::base::K_Lock;

namespace {

// Keeps one libcurl share and one multi handle per thread in thread_local records, plus a
// process-wide cache of easy handles, all listed in a registry that is never destroyed. Each
// record stores the generation it was made in. CleanupAll frees everything the registry lists and
// bumps the generation, so a thread's next ForThisThread or MultiForThisThread finds its record
// stale and builds anew rather than touching freed handles. TakeHandle reports the generation it
// saw, and ReturnHandle uses it to drop a handle taken before a cleanup. The registry lock guards
// the three lists, while the fast paths read only the thread's own record and the atomic
// generation.
struct ShareRecord {
    CURLSH* m_Share;
    KSS_PemList m_PemList;
    uint32_t m_Generation;  // a record of an earlier generation was freed by CleanupAll
};

// Generation 0 never matches, since the registry's generation starts at 1.
thread_local ShareRecord t_record = {nullptr, nullptr, 0};

struct MultiRecord {
    CURLM* m_Multi;
    uint32_t m_Generation;
};

thread_local MultiRecord t_multi = {nullptr, 0};

struct Registry {
    K_Lock m_Lock;
    std::vector<CURLSH*> m_Shares;
    std::vector<CURLM*> m_Multis;
    std::vector<CURL*> m_Handles;
    std::atomic<uint32_t> m_Generation{1};
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry();  // never destroyed: threads may outlive statics
    return *registry;
}

}  // namespace

CURLSH* KS_HttpShare::ForThisThread(KSS_PemList pemList)
{
    Registry& registry = TheRegistry();
    const uint32_t generation = registry.m_Generation.load();
    // Reused only if made in this generation for the same PEM list. For example, after one
    // CleanupAll the generation is 2, and a record of generation 1 is rebuilt.
    if (t_record.m_Share && t_record.m_Generation == generation && t_record.m_PemList == pemList)
        return t_record.m_Share;

    K_Lock::Scope hold(registry.m_Lock);
    // Same generation but another list means the old share is still registered, so it is removed
    // and freed here. A record from an older generation was already freed by CleanupAll and is
    // only dropped.
    if (t_record.m_Share && t_record.m_Generation == generation) {
        // Made for another list; no transfer of this thread runs now.
        registry.m_Shares.erase(
            std::remove(registry.m_Shares.begin(), registry.m_Shares.end(), t_record.m_Share),
            registry.m_Shares.end());
        curl_share_cleanup(t_record.m_Share);
    }
    // Cleared before init, so that a failed curl_share_init leaves no record pointing at a freed
    // share.
    t_record = {nullptr, nullptr, 0};
    CURLSH* share = curl_share_init();
    if (!share)
        return nullptr;
    // Connections, TLS sessions and DNS results are shared among the easy handles attached to this
    // share.
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    registry.m_Shares.push_back(share);
    t_record = {share, pemList, generation};
    return share;
}

CURLM* KS_HttpShare::MultiForThisThread()
{
    Registry& registry = TheRegistry();
    const uint32_t generation = registry.m_Generation.load();
    if (t_multi.m_Multi && t_multi.m_Generation == generation)
        return t_multi.m_Multi;
    K_Lock::Scope hold(registry.m_Lock);
    CURLM* multi = curl_multi_init();
    // Written even when init fails. A null multi fails the fast-path test, so the next call tries
    // again.
    t_multi = {multi, generation};
    if (multi)
        registry.m_Multis.push_back(multi);
    return multi;
}

void KS_HttpShare::WakeAll()
{
    Registry& registry = TheRegistry();
    K_Lock::Scope hold(registry.m_Lock);
    for (CURLM* multi : registry.m_Multis)
        curl_multi_wakeup(multi);
}

CURL* KS_HttpShare::TakeHandle(uint32_t& generation)
{
    Registry& registry = TheRegistry();
    {
        K_Lock::Scope hold(registry.m_Lock);
        generation = registry.m_Generation.load();
        if (!registry.m_Handles.empty()) {
            CURL* handle = registry.m_Handles.back();
            registry.m_Handles.pop_back();
            return handle;
        }
    }
    return curl_easy_init();
}

void KS_HttpShare::ReturnHandle(CURL* handle, uint32_t generation)
{
    if (!handle)
        return;
    // Detached, so that CleanupAll can free every share whatever the cache holds.
    curl_easy_setopt(handle, CURLOPT_SHARE, nullptr);
    curl_easy_reset(handle);
    Registry& registry = TheRegistry();
    {
        K_Lock::Scope hold(registry.m_Lock);
        // A handle taken before the last CleanupAll is cleaned up rather than cached, and so is
        // any handle beyond kMaxCachedHandles.
        if (generation == registry.m_Generation.load() && registry.m_Handles.size() < kMaxCachedHandles) {
            registry.m_Handles.push_back(handle);
            return;
        }
    }
    curl_easy_cleanup(handle);
}

void KS_HttpShare::CleanupAll()
{
    Registry& registry = TheRegistry();
    K_Lock::Scope hold(registry.m_Lock);
    for (CURL* handle : registry.m_Handles)
        curl_easy_cleanup(handle);
    registry.m_Handles.clear();
    for (CURLM* multi : registry.m_Multis)
        curl_multi_cleanup(multi);
    registry.m_Multis.clear();
    for (CURLSH* share : registry.m_Shares)
        curl_share_cleanup(share);
    registry.m_Shares.clear();
    // Bumped last, under the lock, so that every thread record and every outstanding handle
    // generation made before now counts as stale.
    registry.m_Generation.fetch_add(1);
}

}  // namespace ks::net
