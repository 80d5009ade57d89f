// Unit kind 20, block "UIEffect": a particle emitter drawn with the node.
#pragma once
#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UI_Unit_UIEffect : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_UIEFFECT;

    KS_UI_Unit_UIEffect() : KS_UI_Unit(kKind) {}
};

}  // namespace ks::ui
