// Unit kind 4, block "Button": a clickable area with check-box modes and three frames.
#pragma once
#include <cstdint>

#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UI_Unit_Button : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_BUTTON;

    KS_UI_Unit_Button() : KS_UI_Unit(kKind) {}

    void Save(ks::file::KS_Json* json) override;
    void Load(ks::file::KS_Json* json) override;
    // The saved values; not the selected or hovered state.
    void Copy(KS_UI_Unit* destination) override;

    // The frame of the current state: Pressed while selected, Over while hovered (when Over is
    // not 0), else Base.
    int32_t Is_Select() const;
    // The colour-table id of the current state; 0 without Use Color (0 gives no colour).
    int32_t Get_Color() const;
    // Whether the local point lies in the hit rectangle, bounds included.
    bool Is_Inside(float x, float y) const { return m_Left <= x && x <= m_Right && m_Top <= y && y <= m_Bottom; }

    int32_t Get_Base() const { return m_Base; }
    void Set_Base(int32_t frame) { m_Base = frame; }
    int32_t Get_Pressed() const { return m_Pressed; }
    void Set_Pressed(int32_t frame) { m_Pressed = frame; }
    int32_t Get_Over() const { return m_Over; }
    void Set_Over(int32_t frame) { m_Over = frame; }
    bool Get_Select() const { return m_Selected; }
    void Set_Select(bool selected) { m_Selected = selected; }
    bool Get_IsOver() const { return m_Hover; }
    void Set_IsOver(bool hover) { m_Hover = hover; }
    bool Get_UseColor() const { return m_UseColor; }
    void Set_UseColor(bool use) { m_UseColor = use; }
    int32_t Get_BaseColor() const { return m_BaseColor; }
    void Set_BaseColor(int32_t id) { m_BaseColor = id; }
    int32_t Get_PressedColor() const { return m_PressedColor; }
    void Set_PressedColor(int32_t id) { m_PressedColor = id; }
    int32_t Get_OverColor() const { return m_OverColor; }
    void Set_OverColor(int32_t id) { m_OverColor = id; }
    int32_t Get_Event() const { return m_Event; }
    void Set_Event(int32_t id) { m_Event = id; }
    int32_t Get_Event_Off() const { return m_EventOff; }
    void Set_Event_Off(int32_t id) { m_EventOff = id; }
    bool Get_CheckBox() const { return m_CheckBox; }
    void Set_CheckBox(bool on) { m_CheckBox = on; }
    bool Get_DoubleClick() const { return m_DoubleCheck; }
    void Set_DoubleClick(bool on) { m_DoubleCheck = on; }
    bool Get_MultiCheck() const { return m_MultiCheck; }
    void Set_MultiCheck(bool on) { m_MultiCheck = on; }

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
