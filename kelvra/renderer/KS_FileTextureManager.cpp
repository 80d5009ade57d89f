// File textures by path key, through the atlas manager's sprite names.
#include "renderer/KS_FileTextureManager.h"

#include "base/Logger.h"
#include "base/PathKey.h"
#include "renderer/KS_AtlasManager.h"

#include <cstring>
#include <string>

namespace ks::renderer {

using ks::base::Logger;
using ks::base::MakePathKey;

namespace {

int64_t KeyOf(const char* path) { return MakePathKey(path, static_cast<int32_t>(std::strlen(path))); }

}  // namespace

KS_FileTexture* KS_FileTextureManager::GetTexture(const char* name)
{
    if (!name || !*name)
        return nullptr;
    int64_t key = KeyOf(name);
    if (KS_FileTexture* live = static_cast<KS_FileTexture*>(AddReference(key)))
        return live;
    // A sprite name stands for the page image that holds the sprite.
    std::string path = name;
    KS_Atlas* page = nullptr;
    KS_AtlasManager* atlases = KS_AtlasManager::Get_AtlasManager();
    if (const char* image = atlases ? atlases->FindSpriteImage(name) : nullptr) {
        path = image;
        key = KeyOf(image);
        if (KS_FileTexture* live = static_cast<KS_FileTexture*>(AddReference(key)))
            return live;
        page = atlases->FindPage(image);
    }
    KS_FileTexture* texture = TakeFree<KS_FileTexture>();
    if (!texture)
        return nullptr;
    texture->m_ID = key;
    if (!texture->Create(path.c_str(), 1, 1, 1, false)) {
        texture->m_ID = 0;
        Recycle(texture);
        return nullptr;
    }
    texture->m_Atlas = page;
    Register(texture);
    return texture;
}

KS_FileTexture* KS_FileTextureManager::FindTexture(const char* name)
{
    return name ? static_cast<KS_FileTexture*>(Find(KeyOf(name))) : nullptr;
}

void KS_FileTextureManager::Restore()
{
    Logger::Report(nullptr, "ks::renderer::KS_FileTextureManager::Restore", "KS_FileTextureManager  Restore");
    for (auto& entry : m_Live)
        static_cast<KS_FileTexture*>(entry.second)->m_NeedsRecreate = true;
}

}  // namespace ks::renderer
