// A node's mesh drawing state.
#include "ui/KS_UIMeshDraw.h"

#include <cmath>
#include <cstring>

#include "renderer/KSystem.h"
#include "renderer/KS_WinGL.h"
#include "ui/KS_UIMesh.h"

namespace ks::ui {

// m_TexRect starts at zero because Init leaves it; Create fills it.
KS_UIMeshDraw::KS_UIMeshDraw() : m_Mesh(nullptr), m_TexRect{0.0f, 0.0f, 0.0f, 0.0f} { Init(); }

KS_UIMeshDraw::~KS_UIMeshDraw() { Release(); }

void KS_UIMeshDraw::Reset() { Release(); }

void KS_UIMeshDraw::Init()
{
    m_Mesh = nullptr;
    m_LocalMatrix.Identity();
    m_WorldMatrix.Identity();
}

void KS_UIMeshDraw::Release() { m_Mesh = nullptr; }

void KS_UIMeshDraw::Create(KS_UIMesh* mesh)
{
    m_Mesh = mesh;
    if (mesh)
        std::memcpy(m_TexRect, mesh->m_TexRect, sizeof(m_TexRect));
}

// A quaternion for angle a uses cos and sin of a / 2. Example: z rotation pi gives hz pi/2 and the
// quaternion (0, 0, 1, 0).
void KS_UIMeshDraw::Transform(const float position[3], const float scale[3], const float rotation[3])
{
    const double hx = rotation[0] * 0.5, hy = rotation[1] * 0.5, hz = rotation[2] * 0.5;
    const float cx = static_cast<float>(std::cos(hx)), sx = static_cast<float>(std::sin(hx));
    const float cy = static_cast<float>(std::cos(hy)), sy = static_cast<float>(std::sin(hy));
    const float cz = static_cast<float>(std::cos(hz)), sz = static_cast<float>(std::sin(hz));
    // About x first, then y, then z.
    const ks::math::KSS_Vector4 rotationQ = {sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz,
                                             cx * cy * sz - sx * sy * cz, cx * cy * cz + sx * sy * sz};
    m_LocalMatrix.SetTRS({position[0], position[1], position[2]}, rotationQ, {scale[0], scale[1], scale[2]});
    // Pushed even without a KSystem, so the caller's pop always has an entry to remove.
    ks::renderer::KS_WinGL::GL_PushMatrix();
    if (ks::renderer::KSystem* system = ks::renderer::KSystem::GetInstance()) {
        system->SetMatrixMode(ks::renderer::KSystem::MODELVIEW);
        system->LoadMatrix(m_LocalMatrix);
    }
}

bool KS_UIMeshDraw::GetBounds(float* out) const
{
    if (!out || !m_Mesh || !m_Mesh->m_Pos || m_Mesh->m_VCount == 0)
        return false;
    Corner_Box(m_Mesh, m_WorldMatrix, true, out);
    return true;
}

// Only x and y are transformed, reading the matrix as columns with translation at m[12], m[13].
// The first corner initialises the box: identity on a unit square gives -0.5, -0.5, 0.5, 0.5.
void KS_UIMeshDraw::Corner_Box(const KS_UIMesh* mesh, const ks::math::KSS_Matrix4& matrix, bool translate,
                               float out[4])
{
    float corners[4][3] = {};
    if (mesh)
        mesh->Get_Corners(corners);
    const float* m = matrix.m;
    const float tx = translate ? m[12] : 0.0f;
    const float ty = translate ? m[13] : 0.0f;
    for (int c = 0; c < 4; ++c) {
        const float* p = corners[c];
        const float x = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + tx;
        const float y = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + ty;
        if (c == 0 || x < out[0])
            out[0] = x;
        if (c == 0 || y < out[1])
            out[1] = y;
        if (c == 0 || x > out[2])
            out[2] = x;
        if (c == 0 || y > out[3])
            out[3] = y;
    }
}

}  // namespace ks::ui
