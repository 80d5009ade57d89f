// Materials: a texture and the blend pair it is drawn with.
#include "renderer/KS_Material.h"

#include "renderer/KSS_GLTable.h"
#include "renderer/KS_RenderState.h"
#include "renderer/KSystem.h"

namespace ks::renderer {

KS_Material::KS_Material() : m_Texture(nullptr), m_BlendSrc(BLEND_SRC_ALPHA), m_BlendDst(BLEND_ONE_MINUS_SRC_ALPHA) {}

void KS_Material::Reset()
{
    m_Texture = nullptr;
    m_BlendSrc = BLEND_SRC_ALPHA;
    m_BlendDst = BLEND_ONE_MINUS_SRC_ALPHA;
    K_Object::Reset();
}

void KS_Material::Apply()
{
    // Either code being BLEND_OFF turns blending off; the other code is then ignored.
    if (m_BlendSrc == BLEND_OFF || m_BlendDst == BLEND_OFF) {
        GL().Disable(GL_BLEND);
        return;
    }
    // Without a KSystem instance the blend state is left as it was.
    if (KSystem* system = KSystem::GetInstance())
        system->EnableBlend(m_BlendSrc, m_BlendDst);
}

}  // namespace ks::renderer
