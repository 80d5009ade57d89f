// Text's use of the renderer: page materials from the material pool, the modelview of the
// matrix stacks, and one draw of a glyph page's triangles with "DefaultText".
#include "font/FontDrawing.h"

#include "font/KS_FontVertexMerger.h"
#include "math/KSS_Matrix4.h"
#include "renderer/KSS_GLTable.h"
#include "renderer/KSS_RenderGlobals.h"
#include "renderer/KS_Material.h"
#include "renderer/KS_MaterialManager.h"
#include "renderer/KS_RenderState.h"
#include "renderer/KS_RenderView.h"
#include "renderer/KS_WinGL.h"
#include "renderer/KS_WritableTexture.h"
#include "renderer/KShaderList.h"
#include "renderer/KSystem.h"

#include <cstring>

namespace ks::font {

using ks::math::KSS_Matrix4;
using ks::renderer::KSystem;
using ks::renderer::KS_Material;
using ks::renderer::KS_MaterialManager;

KS_Material* NewPageMaterial(ks::renderer::KS_WritableTexture* page)
{
    KS_MaterialManager* materials = KS_MaterialManager::GetInstance();
    // Null when the pool is missing or gives nothing; KS_Font::GetMaterial then caches nothing and
    // asks again for the same page next time.
    KS_Material* material = materials ? materials->New() : nullptr;
    if (material) {
        material->m_Texture = page;
        material->m_BlendSrc = ks::renderer::BLEND_SRC_ALPHA;
        material->m_BlendDst = ks::renderer::BLEND_ONE_MINUS_SRC_ALPHA;
    }
    return material;
}

void ReleasePageMaterial(KS_Material* material)
{
    if (KS_MaterialManager* materials = KS_MaterialManager::GetInstance())
        materials->Release(material);
}

ks::renderer::KS_Texture* PageOf(const KS_Material* material) { return material ? material->m_Texture : nullptr; }

void GetModelview(float out[16])
{
    KSS_Matrix4 modelview;
    // Set to the identity first, so the result stays the identity when no KSystem exists to fill
    // it.
    modelview.Identity();
    if (KSystem* system = KSystem::GetInstance())
        system->GetModelviewMatrix(&modelview);
    std::memcpy(out, modelview.m, sizeof(modelview.m));
}

IdentityModelview::IdentityModelview() : m_Stacks(nullptr), m_Mode(0)
{
    KSystem* system = KSystem::GetInstance();
    ks::renderer::KShaderList* list = system ? system->GetShaderList() : nullptr;
    if (!list || !list->m_MatrixStacks)
        return;
    m_Stacks = list->m_MatrixStacks;
    // The mode is read before SetMatrixMode below changes it, so the destructor can put back
    // whatever mode was current.
    m_Mode = m_Stacks->m_Mode;
    // m_Saved starts empty, so the swap takes the whole modelview list out of the stacks and
    // leaves an empty list in its place; no matrix is copied.
    m_Saved.swap(m_Stacks->m_Lists[ks::renderer::KSS_MatrixStacks::MODELVIEW]);
    system->SetMatrixMode(KSystem::MODELVIEW);
    system->LoadIdentity();
}

IdentityModelview::~IdentityModelview()
{
    // The constructor found no shader list or stacks and touched nothing, so there is nothing to
    // put back.
    if (!m_Stacks)
        return;
    // The program's "Modelview" slot points at the product, which is recomputed in place.
    m_Stacks->m_Lists[ks::renderer::KSS_MatrixStacks::MODELVIEW].swap(m_Saved);
    m_Stacks->Recompute(ks::renderer::KSS_MatrixStacks::MODELVIEW);
    KSystem::GetInstance()->SetMatrixMode(m_Mode);
}

void DrawGlyphSet(const KSS_FontVertexSet& set)
{
    KSystem* system = KSystem::GetInstance();
    ks::renderer::KShaderList* list = system ? system->GetShaderList() : nullptr;
    if (!list || !set.m_Material || !set.m_Material->m_Texture)
        return;
    ks::renderer::KS_Texture* page = set.m_Material->m_Texture;
    // The material's blend state is applied before the text program is chosen and the page bound
    // to unit 0, so the draw below runs with all three.
    set.m_Material->Apply();
    list->UseShader("DefaultText");
    ks::renderer::KS_WinGL::GL_BindTextureUnit(0, page);
    system->DrawTrianglesEx(set.m_Positions.data(), set.m_Colours.data(), set.m_Colours2.data(),
                            set.m_TexCoords.data(), set.m_VertexCount);
    if (ks::renderer::KS_RenderView* view = ks::renderer::RenderGlobals().m_CurrentView)
        ++view->m_DrawCalls;
    // Leaves GL_TEXTURE_2D disabled after every set, whatever state it had before the call.
    ks::renderer::GL().Disable(GL_TEXTURE_2D);
}

}  // namespace ks::font
