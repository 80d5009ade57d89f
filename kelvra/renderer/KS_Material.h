// A texture with a blend pair: how text draws each glyph texture.
#pragma once
#include "base/K_Object.h"

#include <cstdint>

namespace ks::renderer {

class KS_Texture;

class KS_Material : public ks::base::K_Object {
public:
    KS_Material();
    // The pool's reset: no texture, blend 5/6.
    void Reset() override;

    // Blending off when either code is 12 (BLEND_OFF); otherwise KSystem::EnableBlend with the
    // pair.
    void Apply();

    KS_Texture* m_Texture;  // not owned
    int32_t m_BlendSrc;
    int32_t m_BlendDst;
};

}  // namespace ks::renderer
