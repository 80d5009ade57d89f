// The free list of skeleton instances: taken from its free stack or made, given back with
// Recycle, which resets them.
#pragma once
#include "base/K_ObjPool.h"
#include "base/Singleton.h"

class KS_SpineInstance;

class KS_SpineManager : public ks::base::K_ObjPool, public ks::base::Singleton<KS_SpineManager> {
public:
    // A cached instance or a new one; null when memory runs out.
    KS_SpineInstance* Take();
    void Give(KS_SpineInstance* instance);
};
