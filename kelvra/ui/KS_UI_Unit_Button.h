// Unit kind 4, block "Button": a clickable area with check-box modes and three frames.
#pragma once
#include <cstdint>

#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UI_Unit_Button : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_BUTTON;

    KS_UI_Unit_Button() : KS_UI_Unit(kKind) {}

    int32_t m_Base = 0;  // frames of the node's Texture unit
    int32_t m_Pressed = 0;
    int32_t m_Over = 0;
    int32_t m_Event = 0;
    int32_t m_EventOff = 0;
    bool m_UseColor = false;
    int32_t m_BaseColor = 0;  // colour-table ids
    int32_t m_PressedColor = 0;
    int32_t m_OverColor = 0;
    bool m_Selected = false;  // pressed, or checked
    bool m_Hover = false;
    float m_Left = -50.0f;
    float m_Top = -50.0f;
    float m_Right = 50.0f;
    float m_Bottom = 50.0f;
    bool m_CheckBox = false;
    bool m_DoubleCheck = false;
    bool m_MultiCheck = false;
};

}  // namespace ks::ui
