// Unit kind 20, block "UIEffect": a particle emitter drawn with the node.
#pragma once
#include <string>

#include "ui/KS_UI_Unit.h"

namespace ks::effect {
class KS_Emitter;
}

namespace ks::ui {

class KS_UI_Unit_UIEffect : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_UIEFFECT;

    KS_UI_Unit_UIEffect() : KS_UI_Unit(kKind) {}
    // Gives the emitter's particles, merger, data and texture back.
    ~KS_UI_Unit_UIEffect() override;
    // "Type" and "File", no "Count".
    void Save(ks::file::KS_Json* json) override;
    // Reads the block and builds the emitter, which the tree being built weighs at its most
    // particles (SceneBudget::Effect): none is built when the tree has no room for it (logged).
    void Load(ks::file::KS_Json* json) override;
    // The destination takes this File and rebuilds its emitter; it is left without one when this
    // unit has none.
    void Copy(KS_UI_Unit* destination) override;

    // A new emitter for File, the old one given back first.
    void Rebuild();

    std::string m_File;
    ks::effect::KS_Emitter* m_Emitter = nullptr;  // owned; null until built
};

}  // namespace ks::ui
