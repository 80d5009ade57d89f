// Unit kind 0, block "Color": the node's tint, optionally from the colour table.
#pragma once
#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UI_Unit_Color : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_COLOR;

    KS_UI_Unit_Color() : KS_UI_Unit(kKind), m_R(1.0f), m_G(1.0f), m_B(1.0f), m_A(1.0f), m_ID(0) {}
    ~KS_UI_Unit_Color() override;
    // One parameter, "Color", four floats, bound to a timeline track by name.
    void RegisterParams() override;

    void Set_Color(float r, float g, float b, float a)
    {
        m_R = r;
        m_G = g;
        m_B = b;
        m_A = a;
    }

    float m_R, m_G, m_B, m_A;
    int32_t m_ID;  // colour-table id; 0 = none
};

}  // namespace ks::ui
