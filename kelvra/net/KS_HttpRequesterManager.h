// The pool of requesters, with its own lock.
#pragma once
#include "base/K_ObjPool.h"
#include "base/Singleton.h"
#include "net/KS_HttpRequester.h"

namespace ks::net {

class KS_HttpRequesterManager : public ks::base::K_ObjPool,
                                public ks::base::Singleton<KS_HttpRequesterManager> {
public:
    KS_HttpRequesterManager();
    // Requesters that a thread still holds are left to process exit; the rest are destroyed.
    ~KS_HttpRequesterManager() override;

    // A cached or new requester, Init run, one reference; null when memory runs out.
    KS_HttpRequester* New();
    // Gives an idle requester back. One that is queued, performing or completing belongs to
    // the client and its handler: refused and logged. Null is ignored.
    void Del(KS_HttpRequester* requester);
    // The completion handler's way back: also takes a requester that is being completed.
    void DelCompleted(KS_HttpRequester* requester);
};

KS_HttpRequesterManager* Get_HttpRequesterManager();

}  // namespace ks::net
