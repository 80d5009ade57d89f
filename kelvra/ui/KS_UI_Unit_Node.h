// Unit kind 15, block "Model Node": a template scene by name and a list of item nodes.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/KS_UI_Lua_Param.h"
#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UIModelDraw;

class KS_UI_Unit_Node : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_NODE;

    KS_UI_Unit_Node();
    ~KS_UI_Unit_Node() override;

    // Records the node unless it is null or listed already; returns the item count.
    int32_t Add_Item(KS_UIModelDraw* node);
    // Items emptied, item count 0, Param 0.
    void Clear();
    // Items emptied, item count 0; Param kept.
    void Remove_All();
    bool HasItem(const KS_UIModelDraw* node) const;
    int32_t Get_NodeType() const { return m_NodeType; }
    void Set_NodeType(int32_t type) { m_NodeType = type; }
    int64_t Get_Param() const { return m_Param.m_Int64; }
    void Set_Param(int32_t low, int32_t high)
    {
        m_Param.m_Int[0] = low;
        m_Param.m_Int[1] = high;
    }
    const char* Get_ItemString() const { return m_ItemName.c_str(); }

    // Drops the node from the items (it left the unit's node or went to the pool).
    void Forget(const KS_UIModelDraw* node);
    // Drops all these nodes in one pass over the items (a node's children all leaving at once).
    void Forget(const std::vector<KS_UIModelDraw*>& nodes);
    static void Forget_All(const KS_UIModelDraw* node);
    // Item i becomes children[i] for every i below both counts (Update_Node_Child).
    void Mirror(const std::vector<KS_UIModelDraw*>& children);

    void Save(ks::file::KS_Json* json) override;
    void Load(ks::file::KS_Json* json) override;
    void Copy(KS_UI_Unit* destination) override;

    std::string m_ItemName;  // template scene
    int32_t m_NodeType = 0;
    // No null; no duplicates from Add_Item (Mirror may repeat a node). Changed only through the
    // methods.
    std::vector<KS_UIModelDraw*> m_Items;
    int32_t m_ItemCount = 0;
    KSU_64BYTE m_Param;
    // The template this unit uses (KS_UIModelDrawManager::Use_Template), 0 for none: it stays
    // while the unit (or a copy of it) does.
    uint64_t m_Template = 0;

private:
    void List(KS_UIModelDraw* node);
    // One listing of the node less.
    void Unlist(const KS_UIModelDraw* node);

    // How many times each item is listed: membership is looked up, not searched for.
    std::unordered_map<const KS_UIModelDraw*, uint32_t> m_Listed;
};

}  // namespace ks::ui
