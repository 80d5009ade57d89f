// Unit kind 14, block "Select Control": drag ownership and bring-to-front bits.
#pragma once
#include <cstdint>

#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UI_Unit_Select : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_SELECT;

    KS_UI_Unit_Select() : KS_UI_Unit(kKind) {}

    int32_t m_Control = 0;  // 1 move, 2 top, 4 scale
};

}  // namespace ks::ui
