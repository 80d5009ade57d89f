// Unit kind 19, block "Timeline": the node's timeline and its playing state.
#pragma once
#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UI_Unit_Timeline : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_TIMELINE;

    KS_UI_Unit_Timeline() : KS_UI_Unit(kKind) {}
};

}  // namespace ks::ui
