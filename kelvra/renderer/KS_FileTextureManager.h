// The pool of file textures, one per file whatever the spelling of its name.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

#include "base/K_ObjPool.h"
#include "base/Singleton.h"
#include "renderer/KS_FileTexture.h"

namespace ks::renderer {

class KS_FileTextureManager : public ks::base::K_ObjPool,
                              public ks::base::Singleton<KS_FileTextureManager> {
public:
    // The texture of a file, or of the atlas page that holds a sprite of that name; one more
    // reference when it is loaded already, under this or another spelling of the file's name
    // (KS_Pack::Identify). Null (nothing registered) when it cannot be made.
    KS_FileTexture* GetTexture(const char* name);
    // The loaded texture of that path, without a reference; null when none.
    KS_FileTexture* FindTexture(const char* name);
    // After the context lost its objects: every texture re-creates itself on its next bind.
    void Restore();

private:
    // The live texture under the path key of a spelling, its own or its file's; with a reference
    // when `hold`.
    KS_FileTexture* Live(int64_t key, bool hold);

    // A spelling's key -> the key of the texture of its file, when that texture was made under
    // another spelling; the file a texture reads -> its key. Entries of textures gone are
    // dropped when met.
    std::unordered_map<int64_t, int64_t> m_SpellingOf;
    std::unordered_map<std::string, int64_t> m_FileOf;
};

}  // namespace ks::renderer
