// Unit kind 11, block "UI Event": the node's event id and the events its gestures queue.
#pragma once
#include <cstdint>

#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UI_Unit_Event : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_EVENT;

    KS_UI_Unit_Event() : KS_UI_Unit(kKind) {}

    void Save(ks::file::KS_Json* json) override;
    void Load(ks::file::KS_Json* json) override;
    // The saved values; not the used id.
    void Copy(KS_UI_Unit* destination) override;

    int32_t Get_ID() const { return m_EventID; }
    void Set_ID(int32_t id) { m_EventID = id; }
    int32_t Get_Call_ID() const { return m_CallID; }
    void Set_Call_ID(int32_t id) { m_CallID = id; }
    int32_t Get_Call_End_ID() const { return m_CallEndID; }
    void Set_Call_End_ID(int32_t id) { m_CallEndID = id; }
    int32_t Get_Call_Type() const { return m_CallType; }
    void Set_Call_Type(int32_t type) { m_CallType = type; }
    int32_t Get_USED_ID() const { return m_UsedID; }
    void Set_USED_ID(int32_t id) { m_UsedID = id; }

    int32_t m_EventID = 0;  // the node's id for lookups; 0 = none
    int32_t m_CallID = 0;
    int32_t m_CallEndID = 0;
    int32_t m_CallType = 0;
    int32_t m_UsedID = 0;  // hover state and last stepper value; not saved
};

}  // namespace ks::ui
