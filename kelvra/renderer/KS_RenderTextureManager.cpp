// Render textures under generated names.
#include "renderer/KS_RenderTextureManager.h"

#include "base/Logger.h"
#include "base/PathKey.h"

#include <string>

namespace ks::renderer {

using ks::base::Logger;

KS_RenderTexture* KS_RenderTextureManager::New(int32_t width, int32_t height)
{
    static const int32_t kFormat = 2;
    // "RT_%dx%d_fmt(%d)_%lld" with the pool's serial number.
    const std::string name = "RT_" + std::to_string(width) + "x" + std::to_string(height) + "_fmt(" +
                             std::to_string(kFormat) + ")_" + std::to_string(m_NextSerial++);
    // m_NextSerial grows on every call, failed ones too, so two 256 x 128 requests with serials 0
    // and 1 get "RT_256x128_fmt(2)_0" and "RT_256x128_fmt(2)_1" and two different keys.
    const int64_t key = ks::base::MakePathKey(name.c_str(), static_cast<int32_t>(name.size()));
    // A non-null AddReference for this key hands back the texture already registered under it.
    if (KS_RenderTexture* live = static_cast<KS_RenderTexture*>(AddReference(key)))
        return live;
    KS_RenderTexture* texture = TakeFree<KS_RenderTexture>();
    if (!texture)
        return nullptr;
    texture->m_Name = name;
    texture->m_ID = key;
    if (!texture->Create(width, height, kFormat)) {
        // The key is cleared before the object goes back to the free list, so it does not carry
        // this name's key.
        texture->m_ID = 0;
        Recycle(texture);
        return nullptr;
    }
    Register(texture);
    return texture;
}

void KS_RenderTextureManager::Restore()
{
    Logger::Report(nullptr, "ks::renderer::KS_RenderTextureManager::Restore", "KS_RenderTextureManager  Restore");
    for (auto& entry : m_Live) {
        KS_RenderTexture* texture = static_cast<KS_RenderTexture*>(entry.second);
        // The flag is set first; DeleteGLObjects keeps the sizes and pixel format, which the
        // rebuild on the next Bind or BindTarget reads.
        texture->m_NeedsRebuild = true;
        texture->DeleteGLObjects();
    }
}

}  // namespace ks::renderer
