// Move unit: its block and copy.
#include "ui/KS_UI_Unit_Move.h"

#include "ui/UnitBox.h"

namespace ks::ui {

void KS_UI_Unit_Move::Save(ks::file::KS_Json* json)
{
    KSS_JsonBlock block(json, "Move");
    if (!block.IsOpen())
        return;
    // The drag position is not written; Load rebuilds it from the saved position.
    SaveHead(block);
    SaveBox(block, *this);
    block.Float("StepX", m_StepX);
    block.Float("StepY", m_StepY);
    block.Float("Init X", m_InitX);
    block.Float("Init Y", m_InitY);
    block.Int("Init Type", m_InitType);
}

void KS_UI_Unit_Move::Load(ks::file::KS_Json* json)
{
    if (!json)
        return;
    LoadHead(json);
    LoadBox(*json, *this);
    m_StepX = json->Get_float("StepX");
    m_StepY = json->Get_float("StepY");
    m_InitX = json->Get_float("Init X");
    m_InitY = json->Get_float("Init Y");
    m_InitType = json->Get_int("Init Type");
    // The drag position starts at the snapped position, so a drag after loading begins where the
    // unit was placed.
    m_DragX = m_PosX;
    m_DragY = m_PosY;
}

void KS_UI_Unit_Move::Copy(KS_UI_Unit* destination)
{
    KS_UI_Unit_Move* d = dynamic_cast<KS_UI_Unit_Move*>(destination);
    if (!d || d == this)
        return;
    // The drag position is copied as it stands, so a copy made mid-drag carries it over; Used is
    // not copied.
    CopyBox(*this, *d);
    d->m_StepX = m_StepX;
    d->m_StepY = m_StepY;
    d->m_InitX = m_InitX;
    d->m_InitY = m_InitY;
    d->m_InitType = m_InitType;
    d->m_DragX = m_DragX;
    d->m_DragY = m_DragY;
}

}  // namespace ks::ui
