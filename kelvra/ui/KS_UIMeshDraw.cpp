// A node's mesh drawing state.
#include "ui/KS_UIMeshDraw.h"

#include <cstring>

#include "ui/KS_UIMesh.h"

namespace ks::ui {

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

}  // namespace ks::ui
