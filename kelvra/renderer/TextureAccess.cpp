// Getting file textures with their companion atlas, and giving textures back to their pools.
#include "renderer/TextureAccess.h"

#include "base/K_ObjPool.h"
#include "renderer/KS_AtlasManager.h"
#include "renderer/KS_FileTextureManager.h"
#include "renderer/KS_RenderTextureManager.h"
#include "renderer/KS_WritableTexManager.h"

namespace ks::renderer {

namespace {

// Whether the pool holds this very object (not merely another one under the same id).
bool Holds(ks::base::K_ObjPool* pool, KS_Texture* texture)
{
    return pool && pool->Find(texture->m_ID) == texture;
}

}  // namespace

bool LoadTextureAndAtlas(const char* name, KS_Texture*& out)
{
    KS_FileTextureManager* files = KS_FileTextureManager::GetInstance();
    KS_FileTexture* texture = files ? files->GetTexture(name) : nullptr;
    if (texture && !texture->m_Atlas) {
        if (KS_AtlasManager* atlases = KS_AtlasManager::Get_AtlasManager())
            texture->m_Atlas = atlases->LoadPackAtlas(name);
    }
    out = texture;
    return texture != nullptr;
}

void ReleaseTexture(KS_Texture*& texture)
{
    if (!texture)
        return;
    KS_FileTextureManager* files = KS_FileTextureManager::GetInstance();
    KS_WritableTexManager* writables = KS_WritableTexManager::GetInstance();
    KS_RenderTextureManager* renders = KS_RenderTextureManager::GetInstance();
    if (files && (texture->m_Kind == KS_Texture::KIND_FILE || Holds(files, texture))) {
        files->Release(texture);
    } else if (writables && (texture->m_Kind == KS_Texture::KIND_WRITABLE || Holds(writables, texture))) {
        // Its GL texture goes with the last reference (Reset), not with every release.
        writables->Release(texture);
    } else if (renders && (texture->m_Kind == KS_Texture::KIND_RENDER || Holds(renders, texture))) {
        renders->Release(texture);
    } else {
        ks::base::K_ObjPool::Destroy(texture);
    }
    texture = nullptr;
}

}  // namespace ks::renderer
