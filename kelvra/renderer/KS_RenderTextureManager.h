// The pool of render textures.
#pragma once
#include "base/K_ObjPool.h"
#include "base/Singleton.h"
#include "renderer/KS_RenderTexture.h"

namespace ks::renderer {

class KS_RenderTextureManager : public ks::base::K_ObjPool,
                                public ks::base::Singleton<KS_RenderTextureManager> {
public:
    // A new width x height render texture of format 2 under a name of its own
    // ("RT_%dx%d_fmt(%d)_%lld"); null (nothing registered) when its framebuffer fails.
    KS_RenderTexture* New(int32_t width, int32_t height);
    // Deletes every texture's GL objects now; each is rebuilt on its next bind.
    void Restore();
};

}  // namespace ks::renderer
