// The current-UI global that String units resolve their texts against: the string table last
// made current by a UI context (Reload_String, Set_Lang, Update_UIString). Cleared when that
// table is freed.
#pragma once

namespace ks::ui {

class KS_JsonRef;

KS_JsonRef* Get_Current_StringTable();
void Set_Current_StringTable(KS_JsonRef* table);

}  // namespace ks::ui
