// Unit kind 15, block "Model Node": a template scene by name and a list of item nodes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/KS_UI_Lua_Param.h"
#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UIModelDraw;

class KS_UI_Unit_Node : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_NODE;

    KS_UI_Unit_Node() : KS_UI_Unit(kKind) { m_Param.m_Int64 = 0; }

    // Records the node unless it is null or listed already; returns the item count.
    int32_t Add_Item(KS_UIModelDraw* node);
    // Items emptied, item count 0; Param kept.
    void Remove_All();
    bool HasItem(const KS_UIModelDraw* node) const;

    std::string m_ItemName;  // template scene
    int32_t m_NodeType = 0;
    std::vector<KS_UIModelDraw*> m_Items;  // no duplicates, no null
    int32_t m_ItemCount = 0;
    KSU_64BYTE m_Param;
};

}  // namespace ks::ui
