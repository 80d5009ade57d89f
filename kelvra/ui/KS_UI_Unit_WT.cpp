// Writable-texture unit: its texture.
#include "ui/KS_UI_Unit_WT.h"

namespace ks::ui {

KS_UI_Unit_WT::~KS_UI_Unit_WT() { Del_Texture(); }

void KS_UI_Unit_WT::Del_Texture()
{
    // UIMESH-TEXTURE: the writable-texture pool lands with the textures.
    m_Texture = nullptr;
}

}  // namespace ks::ui
