// The box that the Move and Touch Pad units share ("Condition", "Left", "Right", "Top",
// "Bottom", "Pos x", "Pos y"), written, read and copied in that order.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "file/KS_Json.h"
#include "ui/KSS_JsonBlock.h"

namespace ks::ui {

template <class Unit>
void SaveBox(KSS_JsonBlock& block, const Unit& unit)
{
    block.Int("Condition", unit.m_Condition);
    block.Float("Left", unit.m_Left);
    block.Float("Right", unit.m_Right);
    block.Float("Top", unit.m_Top);
    block.Float("Bottom", unit.m_Bottom);
    block.Float("Pos x", unit.m_PosX);
    block.Float("Pos y", unit.m_PosY);
}

template <class Unit>
void LoadBox(ks::file::KS_Json& json, Unit& unit)
{
    unit.m_Condition = json.Get_int("Condition");
    unit.m_Left = json.Get_float("Left");
    unit.m_Right = json.Get_float("Right");
    unit.m_Top = json.Get_float("Top");
    unit.m_Bottom = json.Get_float("Bottom");
    unit.m_PosX = json.Get_float("Pos x");
    unit.m_PosY = json.Get_float("Pos y");
}

template <class Unit>
void CopyBox(const Unit& from, Unit& to)
{
    to.m_Count = from.m_Count;
    to.m_Condition = from.m_Condition;
    to.m_Left = from.m_Left;
    to.m_Right = from.m_Right;
    to.m_Top = from.m_Top;
    to.m_Bottom = from.m_Bottom;
    to.m_PosX = from.m_PosX;
    to.m_PosY = from.m_PosY;
}

// The integer part of a Move value (a step, an offset in the box) as a wide integer; NaN gives 0
// and values beyond +-4e18 the limit.
inline int64_t WholePart(float value)
{
    constexpr double kLimit = 4.0e18;
    const double t = std::trunc(static_cast<double>(value));
    if (!(t == t))
        return 0;
    return static_cast<int64_t>(std::max(-kLimit, std::min(kLimit, t)));
}

// The value inside [low, high] (low first when the two cross).
inline float ClampInto(float value, float low, float high)
{
    if (value < low)
        return low;
    return value > high ? high : value;
}

}  // namespace ks::ui
