// Unit kind 10, block "KSS": scene files loaded as extra children of the node.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UIModelDraw;

class KS_UI_Unit_KSS : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_KSS;

    KS_UI_Unit_KSS() : KS_UI_Unit(kKind) { m_Files.reserve(4); }

    // Whether the node is one this unit loaded (lookups by event id do not enter those).
    bool IsLoadedNode(const KS_UIModelDraw* node) const;

    std::vector<std::string> m_Files;  // no duplicates; Count equals its length
    // The node loaded for each file: children of the unit's node, owned by the node pool.
    std::map<std::string, KS_UIModelDraw*> m_Loaded;
};

}  // namespace ks::ui
