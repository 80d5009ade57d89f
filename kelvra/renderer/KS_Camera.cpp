// Camera application: projection, view matrix, the view's copies.
#include "renderer/KS_Camera.h"

#include "renderer/KSS_RenderGlobals.h"
#include "renderer/KS_RenderView.h"
#include "renderer/KS_WinGL.h"
#include "renderer/KSystem.h"

namespace ks::renderer {

using ks::math::KSS_Matrix4;

KS_Camera::KS_Camera() { KS_Camera::Reset(); }

// The default perspective; the caller is expected to set m_Aspect for its view before Apply.
void KS_Camera::Reset()
{
    m_Fov = 45.0f;
    m_Aspect = 1.3f;
    m_Near = 1.0f;
    m_Far = 10000.0f;
    m_Right = {1, 0, 0};
    m_Up = {0, 1, 0};
    m_Forward = {0, 0, -1};
    m_Position = {0, 0, 0};
    K_Object::Reset();
}

void KS_Camera::Apply()
{
    KSystem* system = KSystem::GetInstance();
    // With no KSystem nothing is applied, not even the projection.
    if (!system)
        return;
    KS_WinGL::SetFrustum(m_Fov, m_Aspect, m_Near, m_Far);
    KS_RenderView* view = RenderGlobals().m_CurrentView;
    if (view) {
        view->m_CameraPosition = m_Position;
        view->m_CameraUp = m_Up;
        view->m_CameraRight = m_Right;
        view->m_CameraForward = m_Forward;
    }
    system->SetMatrixMode(KSystem::MODELVIEW);
    system->LoadIdentity();
    KSS_Matrix4 rotation;
    rotation.Identity();
    // Indices 0, 4 and 8 take right, 1, 5 and 9 take up, and 2, 6 and 10 take the negated forward:
    // the rows the header describes, which invert the camera's rotation only when the three axes
    // are unit length and at right angles.
    rotation.m[0] = m_Right.x;
    rotation.m[4] = m_Right.y;
    rotation.m[8] = m_Right.z;
    rotation.m[1] = m_Up.x;
    rotation.m[5] = m_Up.y;
    rotation.m[9] = m_Up.z;
    rotation.m[2] = -m_Forward.x;
    rotation.m[6] = -m_Forward.y;
    rotation.m[10] = -m_Forward.z;
    system->MultMatrix(rotation);
    // The move by -position, which also leaves the whole view matrix in the view's baseMatrix.
    KS_WinGL::GL_Translate({-m_Position.x, -m_Position.y, -m_Position.z});
}

}  // namespace ks::renderer
