// What transfers keep for the ones after them: connections and TLS sessions in one libcurl
// share object per thread that performs transfers, and easy handles in a small cache. libcurl
// does not let two threads use a shared connection cache at once, and a thread performs one
// transfer at a time, so each share stays on its thread.
#pragma once
#include <curl/curl.h>

#include <cstdint>

#include "net/HttpCurlOption.h"

namespace ks::net {

class KS_HttpShare {
public:
    static constexpr size_t kMaxCachedHandles = 16;

    // The calling thread's share for transfers that trust `pemList`. A connection or session
    // checked against one list is not reused under another: a thread whose list changes gets a
    // new share. Null when libcurl refuses (the transfer then runs without one).
    static CURLSH* ForThisThread(KSS_PemList pemList);

    // An easy handle with default options: a cached one (which keeps the internals libcurl
    // would otherwise build anew for every transfer) or a new one; null when libcurl refuses.
    // `generation` is what ReturnHandle needs back.
    static CURL* TakeHandle(uint32_t& generation);
    // Gives a handle back: detached from its share, reset and cached, unless the cache is full
    // or was emptied since the handle was taken (then it is cleaned up).
    static void ReturnHandle(CURL* handle, uint32_t generation);

    // The calling thread's multi handle, which its transfers run in so that another thread can
    // wake their wait (curl_multi_wakeup); null when libcurl refuses (the transfer then runs as
    // an easy one).
    static CURLM* MultiForThisThread();
    // Wakes the wait of every thread's multi handle, so that a transfer sees it should end.
    static void WakeAll();

    // Frees every share, closing the connections kept in them, every multi handle and every
    // cached handle. Only while no transfer runs.
    static void CleanupAll();
};

}  // namespace ks::net
