// The pool of skeleton data, shared by the path key of the skeleton file.
#pragma once
#include "base/K_ObjPool.h"
#include "base/Singleton.h"

class KS_SpineData;

class KS_SpineDataManager : public ks::base::K_ObjPool, public ks::base::Singleton<KS_SpineDataManager> {
public:
    // The shared data of the skeleton file with one more reference; null for a null or empty
    // path or a load that fails (the object goes back to the free stack).
    KS_SpineData* Get(const char* skeletonPath, const char* atlasPath);
};
