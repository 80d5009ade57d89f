// Unit kind 11, block "UI Event": the node's event id and the events its gestures queue.
#pragma once
#include <cstdint>

#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UI_Unit_Event : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_EVENT;

    KS_UI_Unit_Event() : KS_UI_Unit(kKind) {}

    int32_t m_EventID = 0;  // the node's id for lookups; 0 = none
    int32_t m_CallID = 0;
    int32_t m_CallEndID = 0;
    int32_t m_CallType = 0;
    int32_t m_UsedID = 0;  // hover state and last stepper value; not saved
};

}  // namespace ks::ui
