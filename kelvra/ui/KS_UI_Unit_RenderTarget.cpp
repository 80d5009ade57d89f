// Render-target unit: its texture.
#include "ui/KS_UI_Unit_RenderTarget.h"

#include "renderer/KS_RenderTextureManager.h"
#include "renderer/TextureAccess.h"

namespace ks::ui {

KS_UI_Unit_RenderTarget::~KS_UI_Unit_RenderTarget() { Del_Texture(); }

void KS_UI_Unit_RenderTarget::Del_Texture()
{
    if (!m_Target)
        return;
    // Once shutdown has destroyed the pool, the texture went with it.
    if (ks::renderer::KS_RenderTextureManager::GetInstance()) {
        // Unbound first: GL must not keep drawing from a texture that goes back to its pool.
        m_Target->Unbind();
        ks::renderer::KS_Texture* texture = m_Target;
        ks::renderer::ReleaseTexture(texture);
    }
    m_Target = nullptr;
}

}  // namespace ks::ui
