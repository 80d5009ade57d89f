// Connections and TLS sessions kept between transfers: one libcurl share object per thread
// that performs transfers. libcurl does not let two threads use a shared connection cache at
// once, and a thread performs one transfer at a time, so each share stays on its thread.
#pragma once
#include <curl/curl.h>

#include "net/HttpCurlOption.h"

namespace ks::net {

class KS_HttpShare {
public:
    // The calling thread's share for transfers that trust `pemList`. A connection or session
    // checked against one list is not reused under another: a thread whose list changes gets a
    // new share. Null when libcurl refuses (the transfer then runs without one).
    static CURLSH* ForThisThread(KSS_PemList pemList);
    // Frees every share, closing the connections kept in them. Only while no transfer runs.
    static void CleanupAll();
};

}  // namespace ks::net
