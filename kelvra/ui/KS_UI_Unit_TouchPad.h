// Unit kind 12, block "Touch Pad": a scrollable area that offsets the node's children.
#pragma once
#include <cstdint>

#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UI_Unit_TouchPad : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_TOUCHPAD;

    KS_UI_Unit_TouchPad() : KS_UI_Unit(kKind) {}

    void Save(ks::file::KS_Json* json) override;
    void Load(ks::file::KS_Json* json) override;
    void Copy(KS_UI_Unit* destination) override;

    int32_t Get_Condition() const { return m_Condition; }
    void Set_Condition(int32_t condition) { m_Condition = condition; }
    // Width and height both 0 or less: the pad stands for the node's drawn rectangle.
    bool Is_Empty() const { return m_Right - m_Left <= 0.0f && m_Bottom - m_Top <= 0.0f; }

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
