// One event of an event table, as the ".kse" file holds it.
#pragma once
#include <cstdint>
#include <string>

namespace ks::ui {

struct KSS_UI_Event {
    int32_t m_ID = 0;    // the table's key
    int32_t m_Type = 0;  // 1 to 35: the action
    int32_t m_Start = 0;
    int32_t m_End = 0;
    int32_t m_Param = 0;
    int32_t m_Param2 = 0;
    // Set on this event by another event (type 15); while not both -1 the event acts on them
    // instead of Start and End. Not saved.
    int32_t m_OverrideStart = -1;
    int32_t m_OverrideEnd = -1;
    std::string m_Text;  // file names, "class:function", lists; by type

    bool HasOverride() const { return m_OverrideStart != -1 || m_OverrideEnd != -1; }
    void ClearOverride() { m_OverrideStart = m_OverrideEnd = -1; }
};

}  // namespace ks::ui
