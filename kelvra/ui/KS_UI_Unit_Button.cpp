// Button unit: its block, copy and state frame.
#include "ui/KS_UI_Unit_Button.h"

#include "file/KS_Json.h"
#include "ui/KSS_JsonBlock.h"

namespace ks::ui {

// Load reads each key back under the same name and type. The selected and hover flags are not
// saved.
void KS_UI_Unit_Button::Save(ks::file::KS_Json* json)
{
    KSS_JsonBlock block(json, "Button");
    if (!block.IsOpen())
        return;
    SaveHead(block);
    block.Int("Base", m_Base);
    block.Int("Pressed", m_Pressed);
    block.Int("Over", m_Over);
    block.Int("Event", m_Event);
    block.Int("Event Off", m_EventOff);
    block.Bool("Check Box", m_CheckBox);
    block.Bool("Double Check", m_DoubleCheck);
    block.Bool("Multi Check", m_MultiCheck);
    block.Float("Left", m_Left);
    block.Float("Right", m_Right);
    block.Float("Top", m_Top);
    block.Float("Bottom", m_Bottom);
    block.Bool("Use Color", m_UseColor);
    block.Int("Base Color", m_BaseColor);
    block.Int("Pressed Color", m_PressedColor);
    block.Int("Over Color", m_OverColor);
}

void KS_UI_Unit_Button::Load(ks::file::KS_Json* json)
{
    if (!json)
        return;
    // The shared head is read before the button's own keys.
    LoadHead(json);
    m_Base = json->Get_int("Base");
    m_Pressed = json->Get_int("Pressed");
    m_Over = json->Get_int("Over");
    m_Event = json->Get_int("Event");
    m_EventOff = json->Get_int("Event Off");
    m_CheckBox = json->Get_bool("Check Box");
    m_DoubleCheck = json->Get_bool("Double Check");
    m_MultiCheck = json->Get_bool("Multi Check");
    m_Left = json->Get_float("Left");
    m_Right = json->Get_float("Right");
    m_Top = json->Get_float("Top");
    m_Bottom = json->Get_float("Bottom");
    m_UseColor = json->Get_bool("Use Color");
    m_BaseColor = json->Get_int("Base Color");
    m_PressedColor = json->Get_int("Pressed Color");
    m_OverColor = json->Get_int("Over Color");
}

void KS_UI_Unit_Button::Copy(KS_UI_Unit* destination)
{
    // The cast rejects a unit of another kind, and a copy onto itself is skipped.
    KS_UI_Unit_Button* d = dynamic_cast<KS_UI_Unit_Button*>(destination);
    if (!d || d == this)
        return;
    // Count travels with the other saved values.
    d->m_Count = m_Count;
    d->m_Base = m_Base;
    d->m_Pressed = m_Pressed;
    d->m_Over = m_Over;
    d->m_Event = m_Event;
    d->m_EventOff = m_EventOff;
    d->m_CheckBox = m_CheckBox;
    d->m_DoubleCheck = m_DoubleCheck;
    d->m_MultiCheck = m_MultiCheck;
    d->m_Left = m_Left;
    d->m_Right = m_Right;
    d->m_Top = m_Top;
    d->m_Bottom = m_Bottom;
    d->m_UseColor = m_UseColor;
    d->m_BaseColor = m_BaseColor;
    d->m_PressedColor = m_PressedColor;
    d->m_OverColor = m_OverColor;
}

int32_t KS_UI_Unit_Button::Is_Select() const
{
    // Selection outranks hover, so a selected, hovered button shows Pressed.
    if (m_Selected)
        return m_Pressed;
    // Over 0 counts as unset and falls back to Base, so frame 0 cannot serve as an Over frame.
    if (m_Hover && m_Over != 0)
        return m_Over;
    return m_Base;
}

int32_t KS_UI_Unit_Button::Get_Color() const
{
    if (!m_UseColor)
        return 0;
    if (m_Selected)
        return m_PressedColor;
    // Unlike Is_Select, hover picks OverColor even when it is 0. A hovered button with OverColor 0
    // therefore returns 0, meaning no colour, not BaseColor.
    return m_Hover ? m_OverColor : m_BaseColor;
}

}  // namespace ks::ui
