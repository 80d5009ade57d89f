// Unit kind 12, block "Touch Pad": a scrollable area that offsets the node's children.
#pragma once
#include <cstdint>

#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UI_Unit_TouchPad : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_TOUCHPAD;

    KS_UI_Unit_TouchPad() : KS_UI_Unit(kKind) {}

    float m_Left = -50.0f;  // pad rectangle; empty = the node's drawn rectangle
    float m_Top = -50.0f;
    float m_Right = 50.0f;
    float m_Bottom = 50.0f;
    int32_t m_Condition = 0;  // 1 horizontal only, 2 vertical only, else both
    float m_PosX = 0.0f;      // scroll offset
    float m_PosY = 0.0f;
    float m_LimitLeft = -100.0f;
    float m_LimitTop = -100.0f;
    float m_LimitRight = 100.0f;
    float m_LimitBottom = 100.0f;
};

}  // namespace ks::ui
