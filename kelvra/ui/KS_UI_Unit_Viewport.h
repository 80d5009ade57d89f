// Unit kind 17, block "Viewport Unit": the node's children draw into its screen rectangle.
#pragma once
#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UI_Unit_Viewport : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_VIEWPORT;

    KS_UI_Unit_Viewport() : KS_UI_Unit(kKind) {}
    void Save(ks::file::KS_Json* json) override;
    void Load(ks::file::KS_Json* json) override;
    // Count only.
    void Copy(KS_UI_Unit* destination) override;

    // Saves the view's viewport (KS_WinGL::GL_PushViewport, counted past its cap), then the GL
    // viewport (x, y, w, h) in GL window pixels and an orthographic view of cw by ch. Each Set
    // is paired with one Restore.
    void Set(float x, float y, float w, float h, float cw, float ch);
    // Undoes the last Set: viewport, orthographic size and projection back; nothing when
    // nothing is saved.
    void Restore();

    // The window's pixels per logical unit; not saved.
    float m_ScaleX = 1.0f;
    float m_ScaleY = 1.0f;
};

}  // namespace ks::ui
