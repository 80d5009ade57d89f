// The pool of font vertex mergers.
#pragma once
#include "base/K_ObjPool.h"
#include "base/Singleton.h"
#include "font/KS_FontVertexMerger.h"

namespace ks::font {

class KS_FontVtxMergerManager : public ks::base::K_ObjPool,
                                public ks::base::Singleton<KS_FontVtxMergerManager> {
public:
    // A cached merger, else a new one, registered; null when memory runs out.
    KS_FontVertexMerger* New() { return NewObject<KS_FontVertexMerger>(); }
};

}  // namespace ks::font
