// Unit kind 7, block "Move": a draggable knob inside a box, with snapping steps.
#pragma once
#include <cstdint>

#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UI_Unit_Move : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_MOVE;

    KS_UI_Unit_Move() : KS_UI_Unit(kKind) {}

    void Save(ks::file::KS_Json* json) override;
    // The drag position starts at the loaded position.
    void Load(ks::file::KS_Json* json) override;
    // The saved values and the drag position; not Used.
    void Copy(KS_UI_Unit* destination) override;

    int32_t Get_Condition() const { return m_Condition; }
    void Set_Condition(int32_t condition) { m_Condition = condition; }
    bool Get_Used() const { return m_Used; }
    void Set_Used(bool used) { m_Used = used; }
    int32_t Get_Initial() const { return m_InitType; }
    void Set_Initial(int32_t type) { m_InitType = type; }
    // The snapped position only; the drag position is left alone.
    float Get_Pos_X() const { return m_PosX; }
    float Get_Pos_Y() const { return m_PosY; }
    void Set_Pos_X(float x) { m_PosX = x; }
    void Set_Pos_Y(float y) { m_PosY = y; }
    float Get_Rect_Left() const { return m_Left; }
    float Get_Rect_Top() const { return m_Top; }
    float Get_Rect_Right() const { return m_Right; }
    float Get_Rect_Bottom() const { return m_Bottom; }
    void Set_Rect_Left(float v) { m_Left = v; }
    void Set_Rect_Top(float v) { m_Top = v; }
    void Set_Rect_Right(float v) { m_Right = v; }
    void Set_Rect_Bottom(float v) { m_Bottom = v; }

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
