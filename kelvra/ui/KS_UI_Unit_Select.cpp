// Select Control unit: its block and copy.
#include "ui/KS_UI_Unit_Select.h"

#include "file/KS_Json.h"
#include "ui/KSS_JsonBlock.h"

namespace ks::ui {

void KS_UI_Unit_Select::Save(ks::file::KS_Json* json)
{
    // When the "Select Control" block cannot be opened, nothing is written, not even the head.
    KSS_JsonBlock block(json, "Select Control");
    if (!block.IsOpen())
        return;
    SaveHead(block);
    block.Int("Control", m_Control);
}

void KS_UI_Unit_Select::Load(ks::file::KS_Json* json)
{
    if (!json)
        return;
    LoadHead(json);
    // Control is taken as read, with no mask, so bits other than 1, 2 and 4 survive a load.
    m_Control = json->Get_int("Control");
}

void KS_UI_Unit_Select::Copy(KS_UI_Unit* destination)
{
    // Only a Select unit other than this one is changed, and only its Count and Control.
    KS_UI_Unit_Select* d = dynamic_cast<KS_UI_Unit_Select*>(destination);
    if (!d || d == this)
        return;
    d->m_Count = m_Count;
    d->m_Control = m_Control;
}

}  // namespace ks::ui
