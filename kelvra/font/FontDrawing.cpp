// Interim: materials and draws wait for the renderer's pipeline.
#include "font/FontDrawing.h"

#include "base/K_Object.h"
#include "font/KS_FontVertexMerger.h"
#include "renderer/KS_WritableTexture.h"

namespace ks::renderer {
class KS_Material : public ks::base::K_Object {
public:
    KS_Texture* m_Texture = nullptr;
};
}  // namespace ks::renderer

namespace ks::font {

ks::renderer::KS_Material* NewPageMaterial(ks::renderer::KS_WritableTexture* page)
{
    auto* material = new ks::renderer::KS_Material();
    material->m_Texture = page;
    return material;
}

void ReleasePageMaterial(ks::renderer::KS_Material* material) { delete material; }

ks::renderer::KS_Texture* PageOf(const ks::renderer::KS_Material* material)
{
    return material ? material->m_Texture : nullptr;
}

void GetModelview(float out[16])
{
    for (int i = 0; i < 16; ++i)
        out[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

void PushInverseModelview(const float*) {}
void PopModelview() {}
void DrawGlyphSet(const KSS_FontVertexSet&) {}

}  // namespace ks::font
