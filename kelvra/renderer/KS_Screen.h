// The sizes a UI context is laid out and shown in; its UI context makes and fills it.
#pragma once
#include "base/K_Object.h"
#include "math/KSS_Matrix4.h"

namespace ks::renderer {

class KS_Screen : public ks::base::K_Object {
public:
    KS_Screen();

    bool m_Flag0;  // not read by the renderer
    bool m_Flag1;  // not read by the renderer
    ks::math::KSS_Vector2 m_WindowSize;   // client size in pixels
    ks::math::KSS_Vector2 m_LogicalSize;  // the size the UI is laid out in
    ks::math::KSS_Vector2 m_Scale;        // window size / logical size per axis
    ks::math::KSS_Vector2 m_DesignSize;   // the project's design size
    ks::math::KSS_Vector2 m_BaseSize;     // not read by the renderer
    ks::math::KSS_Vector2 m_Offset;       // not read by the renderer
};

}  // namespace ks::renderer
