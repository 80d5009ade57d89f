// Materials from the pool, each handed out as new.
#include "renderer/KS_MaterialManager.h"

#include "renderer/KS_RenderState.h"

namespace ks::renderer {

KS_Material* KS_MaterialManager::New()
{
    KS_Material* material = NewObject<KS_Material>();
    if (material) {
        material->m_Texture = nullptr;
        material->m_BlendSrc = BLEND_SRC_ALPHA;
        material->m_BlendDst = BLEND_ONE_MINUS_SRC_ALPHA;
    }
    return material;
}

}  // namespace ks::renderer
