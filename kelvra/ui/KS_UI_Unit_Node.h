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
    static void Forget_All(const KS_UIModelDraw* node);

    void Save(ks::file::KS_Json* json) override;
    void Load(ks::file::KS_Json* json) override;
    void Copy(KS_UI_Unit* destination) override;

    std::string m_ItemName;  // template scene
    int32_t m_NodeType = 0;
    std::vector<KS_UIModelDraw*> m_Items;  // no duplicates, no null
    int32_t m_ItemCount = 0;
    KSU_64BYTE m_Param;
};

}  // namespace ks::ui
