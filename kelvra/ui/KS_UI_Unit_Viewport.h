// Unit kind 17, block "Viewport Unit": the node's children draw into its screen rectangle.
#pragma once
#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UI_Unit_Viewport : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_VIEWPORT;

    KS_UI_Unit_Viewport() : KS_UI_Unit(kKind) {}

    float m_ScaleX = 1.0f;
    float m_ScaleY = 1.0f;
};

}  // namespace ks::ui
