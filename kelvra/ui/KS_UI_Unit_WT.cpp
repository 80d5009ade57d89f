// Writable-texture unit: its texture.
#include "ui/KS_UI_Unit_WT.h"

#include "renderer/KS_WritableTexManager.h"
#include "renderer/TextureAccess.h"

namespace ks::ui {

KS_UI_Unit_WT::~KS_UI_Unit_WT() { Del_Texture(); }

void KS_UI_Unit_WT::Del_Texture()
{
    if (!m_Texture)
        return;
    // Once shutdown has destroyed the pool, the texture went with it.
    if (ks::renderer::KS_WritableTexManager::GetInstance()) {
        m_Texture->DeleteTexture();
        ks::renderer::KS_Texture* texture = m_Texture;
        ks::renderer::ReleaseTexture(texture);
    }
    m_Texture = nullptr;
}

}  // namespace ks::ui
