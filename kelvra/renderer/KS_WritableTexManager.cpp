// Writable textures under generated names.
#include "renderer/KS_WritableTexManager.h"

#include "base/Logger.h"
#include "base/PathKey.h"

#include <string>

namespace ks::renderer {

using ks::base::Logger;

// The serial advances on every call, so each call builds a new name: a name of "tiles" with serial
// 7 gives "WT_tiles_7". If a texture is already registered under the key, it gets another
// reference and is returned. When registration fails, the texture's id is cleared and it goes back
// to the pool, and the call returns null.
KS_WritableTexture* KS_WritableTexManager::New(const char* name)
{
    // "WT_%s_%lld": the name, "NONAME" when empty, and the pool's serial number.
    const std::string generated =
        "WT_" + std::string(name && *name ? name : "NONAME") + "_" + std::to_string(m_NextSerial++);
    const int64_t key = ks::base::MakePathKey(generated.c_str(), static_cast<int32_t>(generated.size()));
    if (KS_WritableTexture* live = static_cast<KS_WritableTexture*>(AddReference(key)))
        return live;
    KS_WritableTexture* texture = TakeFree<KS_WritableTexture>();
    if (!texture)
        return nullptr;
    texture->m_Name = generated;
    texture->m_ID = key;
    texture->m_Kind = KS_Texture::KIND_WRITABLE;
    if (!Register(texture)) {
        texture->m_ID = 0;
        Recycle(texture);
        return nullptr;
    }
    return texture;
}

// This only marks the live textures; each one re-creates its GL texture later, inside its own
// Bind.
void KS_WritableTexManager::Restore()
{
    Logger::Report(nullptr, "ks::renderer::KS_WritableTexManager::Restore", "KS_WritableTexManager  Restore");
    for (auto& entry : m_Live)
        static_cast<KS_WritableTexture*>(entry.second)->m_NeedsRestore = true;
}

}  // namespace ks::renderer
