// Choice unit: its block and copy.
#include "ui/KS_UI_Unit_Choice.h"

#include "file/KS_Json.h"
#include "ui/KSS_JsonBlock.h"

namespace ks::ui {

void KS_UI_Unit_Choice::Save(ks::file::KS_Json* json)
{
    KSS_JsonBlock block(json, "Choice");
    if (!block.IsOpen())
        return;
    SaveHead(block);
    // The two values are read one at a time through their atomic getters, just as Load and Copy
    // write them through the setters.
    block.Int("Child Choice", Get_Choice());
    block.Int("Child Choice End", Get_EndChoice());
}

void KS_UI_Unit_Choice::Load(ks::file::KS_Json* json)
{
    if (!json)
        return;
    LoadHead(json);
    Set_Choice(json->Get_int("Child Choice"));
    Set_EndChoice(json->Get_int("Child Choice End"));
}

void KS_UI_Unit_Choice::Copy(KS_UI_Unit* destination)
{
    KS_UI_Unit_Choice* d = dynamic_cast<KS_UI_Unit_Choice*>(destination);
    // A destination of another kind, or this unit itself, is left alone.
    if (!d || d == this)
        return;
    d->m_Count = m_Count;
    d->Set_Choice(Get_Choice());
    d->Set_EndChoice(Get_EndChoice());
}

}  // namespace ks::ui
