// Render-target unit: its texture.
#include "ui/KS_UI_Unit_RenderTarget.h"

namespace ks::ui {

KS_UI_Unit_RenderTarget::~KS_UI_Unit_RenderTarget() { Del_Texture(); }

void KS_UI_Unit_RenderTarget::Del_Texture()
{
    // UIMESH-TEXTURE: the render-texture pool lands with the textures.
    m_Target = nullptr;
}

}  // namespace ks::ui
