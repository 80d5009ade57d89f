// Touch Pad unit: its block and copy.
#include "ui/KS_UI_Unit_TouchPad.h"

#include "ui/UnitBox.h"

namespace ks::ui {

void KS_UI_Unit_TouchPad::Save(ks::file::KS_Json* json)
{
    KSS_JsonBlock block(json, "Touch Pad");
    // With no block open (null json or failed open), nothing is written.
    if (!block.IsOpen())
        return;
    SaveHead(block);
    // The box fields go through the shared helpers; only the four limits are written here, by
    // name.
    SaveBox(block, *this);
    block.Float("Limit Left", m_LimitLeft);
    block.Float("Limit Right", m_LimitRight);
    block.Float("Limit Top", m_LimitTop);
    block.Float("Limit Bottom", m_LimitBottom);
}

void KS_UI_Unit_TouchPad::Load(ks::file::KS_Json* json)
{
    if (!json)
        return;
    LoadHead(json);
    // Keys are read from the current branch by the same names Save writes.
    LoadBox(*json, *this);
    m_LimitLeft = json->Get_float("Limit Left");
    m_LimitRight = json->Get_float("Limit Right");
    m_LimitTop = json->Get_float("Limit Top");
    m_LimitBottom = json->Get_float("Limit Bottom");
}

void KS_UI_Unit_TouchPad::Copy(KS_UI_Unit* destination)
{
    KS_UI_Unit_TouchPad* d = dynamic_cast<KS_UI_Unit_TouchPad*>(destination);
    // A destination of another kind is refused by dynamic_cast, and copying onto itself is
    // skipped.
    if (!d || d == this)
        return;
    CopyBox(*this, *d);
    d->m_LimitLeft = m_LimitLeft;
    d->m_LimitRight = m_LimitRight;
    d->m_LimitTop = m_LimitTop;
    d->m_LimitBottom = m_LimitBottom;
}

}  // namespace ks::ui
