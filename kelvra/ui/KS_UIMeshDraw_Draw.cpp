// A node's mesh on screen: its matrix loaded, the mesh and coloured rectangles drawn or merged,
// and the shown frame mapped onto its texture coordinates.
#include "ui/KS_UIMeshDraw.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "renderer/KS_WinGL.h"
#include "renderer/KSystem.h"
#include "ui/KS_UIMesh.h"
#include "ui/KS_UIMesh_MergerManager.h"

namespace ks::ui {

using ks::renderer::KS_WinGL;

namespace {

// Absolute tolerance of about 1.2e-7, not scaled to the values compared.
bool SameValue(float a, float b) { return std::fabs(a - b) <= FLT_EPSILON; }

}  // namespace

// Pushed before loading so the caller's pop restores the previous matrix.
void KS_UIMeshDraw::LoadWorldMatrix()
{
    KS_WinGL::GL_PushMatrix();
    if (ks::renderer::KSystem* system = ks::renderer::KSystem::GetInstance()) {
        system->SetMatrixMode(ks::renderer::KSystem::MODELVIEW);
        system->LoadMatrix(m_WorldMatrix);
    }
}

// When the merger accepts the mesh it is batched and nothing is drawn now; otherwise it is drawn
// at once.
void KS_UIMeshDraw::Draw(ks::renderer::KS_Texture* texture, ks::renderer::KS_Texture* mask, const float* tint)
{
    KS_UIMesh* mesh = m_Mesh;
    if (!mesh)
        return;
    KS_UIMesh_MergerManager* merger = Get_UIMesh_MergerManager();
    if (merger && merger->AddMesh(&m_WorldMatrix, texture, mask, mesh->m_Pos, mesh->m_Color, mesh->m_UV,
                                  mesh->m_MaskUV, mesh->m_Index, mesh->m_VCount, mesh->m_ICount, tint))
        return;
    KS_WinGL::GL_DrawMaskedMesh(texture, mask, mesh->m_Pos, mesh->m_Color, mesh->m_UV, mesh->m_MaskUV,
                                mesh->m_Index, mesh->m_VCount, mesh->m_ICount, tint);
}

void KS_UIMeshDraw::DrawRect(float left, float top, float right, float bottom, const float* colour)
{
    KS_UIMesh_MergerManager* merger = Get_UIMesh_MergerManager();
    if (merger && merger->IsMerging()) {
        // Rows run top then bottom, as in a 1 x 1 grid, so the index list matches Init_Mesh's
        // cell. The colour goes in as tint, with no colour or UV arrays.
        const float positions[12] = {left, top, 0.0f, right, top, 0.0f, left, bottom, 0.0f, right, bottom, 0.0f};
        static const uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};
        if (merger->AddMesh(&m_WorldMatrix, nullptr, nullptr, positions, nullptr, nullptr, nullptr, kIndices, 4, 6,
                            colour))
            return;
    }
    KS_WinGL::GL_DrawColorRect(left, top, right, bottom, colour);
}

void KS_UIMeshDraw::SetTextureRect(const float rect[4])
{
    // An unchanged rectangle returns early, so UVs are not rewritten every frame.
    if (SameValue(rect[0], m_TexRect[0]) && SameValue(rect[1], m_TexRect[1]) && SameValue(rect[2], m_TexRect[2]) &&
        SameValue(rect[3], m_TexRect[3]))
        return;
    KS_UIMesh* mesh = m_Mesh;
    if (!mesh || !mesh->m_UV) {
        std::memcpy(m_TexRect, rect, sizeof(m_TexRect));
        if (mesh) {
            std::memcpy(mesh->m_TexRect, rect, sizeof(m_TexRect));
            mesh->RemapUV();
        }
        return;
    }
    if (!mesh->IsNineSlice()) {
        std::memcpy(m_TexRect, rect, sizeof(m_TexRect));
        std::memcpy(mesh->m_TexRect, rect, sizeof(m_TexRect));
        mesh->RemapUV();
        return;
    }
    // Nine-slice UVs shift by the change of U0/V0, then scale about vertex 0 by the span ratio,
    // keeping border proportions. Example: old 0..1 and new 0..0.5 give scale 0.5, so U 1/3
    // becomes 1/6. An old span of zero scales by 1.
    const float oldSpanU = m_TexRect[2] - m_TexRect[0];
    const float oldSpanV = m_TexRect[3] - m_TexRect[1];
    const float scaleU = SameValue(oldSpanU, 0.0f) ? 1.0f : (rect[2] - rect[0]) / oldSpanU;
    const float scaleV = SameValue(oldSpanV, 0.0f) ? 1.0f : (rect[3] - rect[1]) / oldSpanV;
    const float shiftU = rect[0] - m_TexRect[0];
    const float shiftV = rect[1] - m_TexRect[1];
    std::memcpy(m_TexRect, rect, sizeof(m_TexRect));
    float* uv = mesh->m_UV;
    for (uint32_t v = 0; v < mesh->m_VCount; ++v) {
        uv[v * 2] += shiftU;
        uv[v * 2 + 1] += shiftV;
    }
    const float originU = uv[0], originV = uv[1];
    for (uint32_t v = 1; v < mesh->m_VCount; ++v) {
        uv[v * 2] = (uv[v * 2] - originU) * scaleU + originU;
        uv[v * 2 + 1] = (uv[v * 2 + 1] - originV) * scaleV + originV;
    }
}

}  // namespace ks::ui
