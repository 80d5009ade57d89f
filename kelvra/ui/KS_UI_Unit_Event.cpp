// UI Event unit: its block and copy.
#include "ui/KS_UI_Unit_Event.h"

#include "file/KS_Json.h"
#include "ui/KSS_JsonBlock.h"

namespace ks::ui {

void KS_UI_Unit_Event::Save(ks::file::KS_Json* json)
{
    KSS_JsonBlock block(json, "UI Event");
    if (!block.IsOpen())
        return;
    // Writes the four saved ids. m_UsedID is runtime state and stays out of the block.
    SaveHead(block);
    block.Int("Event ID", m_EventID);
    block.Int("Call ID", m_CallID);
    block.Int("Call End ID", m_CallEndID);
    block.Int("Call Type", m_CallType);
}

void KS_UI_Unit_Event::Load(ks::file::KS_Json* json)
{
    if (!json)
        return;
    // m_UsedID is not read, so a reload keeps its current value.
    LoadHead(json);
    m_EventID = json->Get_int("Event ID");
    m_CallID = json->Get_int("Call ID");
    m_CallEndID = json->Get_int("Call End ID");
    m_CallType = json->Get_int("Call Type");
}

void KS_UI_Unit_Event::Copy(KS_UI_Unit* destination)
{
    KS_UI_Unit_Event* d = dynamic_cast<KS_UI_Unit_Event*>(destination);
    // Skips a destination of another kind and a copy onto itself.
    if (!d || d == this)
        return;
    d->m_Count = m_Count;
    d->m_EventID = m_EventID;
    d->m_CallID = m_CallID;
    d->m_CallEndID = m_CallEndID;
    d->m_CallType = m_CallType;
}

}  // namespace ks::ui
