// The current-UI globals that event code, the script hooks and String units read instead of
// being handed a UI context: the current script, the main event table, the sub event table and
// the current string table. The UI context publishes them while it works and withdraws them
// after. Any thread may read them.
#pragma once
#include <vector>

namespace ks::ui {

class KI_UIScript;
class KS_JsonRef;
class KS_UIEvent;
class KS_UIModelDraw;
typedef std::vector<KS_UIModelDraw*> KS_UIRTList;

// The script that engine-to-script calls go to; null when none is current.
KI_UIScript* Get_Current_Script();
void Set_Current_Script(KI_UIScript* script);

// The current table: the sub table when one is set, else the main table.
KS_UIEvent* Get_UIEvent();
// The default table, made on first use from K_MemoryManager memory (not pooled); null only
// when memory runs out.
KS_UIEvent* Get_Main_UIEvent();
// Despite its name a setter: `table` becomes the sub table; null clears it.
void Get_SubEvent_UIEvent(KS_UIEvent* table);
// The sub table as it stands, or null; makes nothing.
KS_UIEvent* Get_Sub_UIEvent();
// Destroys the main table (when it is draining, once its drain ends) and forgets it and the sub
// table; the next use makes a new, empty main table.
void Del_UIEvent();
// A table going away (destroyed, or back in its pool) stops being the sub or main table.
void Forget_UIEvent(KS_UIEvent* table);

// The render-target list render-target nodes join: the current UI context's, else the
// process-wide default list.
KS_UIRTList* Get_Current_RTList();
// A context's list while it works; null goes back to the default list.
void Set_Current_RTList(KS_UIRTList* list);
KS_UIRTList* Get_Default_RTList();

// The string table String units resolve their texts against: the one a UI context last made
// current (Reload_String, Set_Lang, Update_UIString); cleared when that table is freed. Making
// a UI context current leaves it alone.
KS_JsonRef* Get_Current_StringTable();
void Set_Current_StringTable(KS_JsonRef* table);

}  // namespace ks::ui
