// The pool of writable textures.
#pragma once
#include "base/K_ObjPool.h"
#include "base/Singleton.h"
#include "renderer/KS_WritableTexture.h"

namespace ks::renderer {

class KS_WritableTexManager : public ks::base::K_ObjPool,
                              public ks::base::Singleton<KS_WritableTexManager> {
public:
    // A registered texture named "WT_%s_%lld" (the name, "NONAME" when empty, and a serial
    // number) without GL storage: the caller calls Create.
    KS_WritableTexture* New(const char* name);
    // Every texture re-creates its GL texture on its next bind.
    void Restore();
};

}  // namespace ks::renderer
