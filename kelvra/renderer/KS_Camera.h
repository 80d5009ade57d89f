// A perspective camera: field of view, clip planes, orientation and position.
#pragma once
#include "base/K_Object.h"
#include "math/KSS_Matrix4.h"

namespace ks::renderer {

class KS_Camera : public ks::base::K_Object {
public:
    KS_Camera();
    void Reset() override;

    // The perspective projection (KS_WinGL::SetFrustum), the view matrix (rows right, up and
    // -forward, then the move by -position) as the modelview, copied into the current view's
    // camera fields and baseMatrix. The caller sets m_Aspect first.
    void Apply();

    float m_Fov;  // degrees
    float m_Aspect;
    float m_Near;
    float m_Far;
    ks::math::KSS_Vector3 m_Right;
    ks::math::KSS_Vector3 m_Up;
    ks::math::KSS_Vector3 m_Forward;
    ks::math::KSS_Vector3 m_Position;
};

}  // namespace ks::renderer
