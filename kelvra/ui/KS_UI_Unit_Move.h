// Unit kind 7, block "Move": a draggable knob inside a box, with snapping steps.
#pragma once
#include <cstdint>

#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UI_Unit_Move : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_MOVE;

    KS_UI_Unit_Move() : KS_UI_Unit(kKind) {}

    float m_Left = -50.0f;
    float m_Top = -50.0f;
    float m_Right = 50.0f;
    float m_Bottom = 50.0f;
    int32_t m_Condition = 0;  // 1, 3 horizontal; 2, 4 vertical; else both
    float m_PosX = 0.0f;      // after snapping
    float m_PosY = 0.0f;
    float m_DragX = 0.0f;  // before snapping
    float m_DragY = 0.0f;
    float m_StepX = 0.0f;
    float m_StepY = 0.0f;
    bool m_Used = true;
    int32_t m_InitType = 0;  // 1 = back to (Init X, Init Y) on release
    float m_InitX = 0.0f;
    float m_InitY = 0.0f;
};

}  // namespace ks::ui
