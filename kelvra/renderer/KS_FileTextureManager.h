// The pool of file textures, shared by the path key of their file.
#pragma once
#include "base/K_ObjPool.h"
#include "base/Singleton.h"
#include "renderer/KS_FileTexture.h"

namespace ks::renderer {

class KS_FileTextureManager : public ks::base::K_ObjPool,
                              public ks::base::Singleton<KS_FileTextureManager> {
public:
    // The texture of a file, or of the atlas page that holds a sprite of that name; one more
    // reference when it is loaded already. Null (nothing registered) when it cannot be made.
    KS_FileTexture* GetTexture(const char* name);
    // The loaded texture of that path, without a reference; null when none.
    KS_FileTexture* FindTexture(const char* name);
    // After the context lost its objects: every texture re-creates itself on its next bind.
    void Restore();
};

}  // namespace ks::renderer
