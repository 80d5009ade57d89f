// Unit kind 13, block "List Board": a grid of item scenes, with the item nodes by key.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UIModelDraw;

class KS_UI_Unit_ListBoard : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_LISTBOARD;
    // Items one board builds: a board lays out one screen's list, tens or hundreds of items; a
    // board of this many plain items loads in well under a second.
    static constexpr int32_t kItemLimit = 4096;

    KS_UI_Unit_ListBoard();
    ~KS_UI_Unit_ListBoard() override;

    const char* Get_ItemName() const { return m_ItemName.c_str(); }
    void Set_ItemName(const char* name) { m_ItemName = name ? name : ""; }
    int32_t Get_ListType() const { return m_ListType; }
    void Set_ListType(int32_t type) { m_ListType = type; }
    uint16_t Get_Item_W() const { return m_ItemW; }
    void Set_Item_W(uint16_t w) { m_ItemW = w; }
    uint16_t Get_Item_H() const { return m_ItemH; }
    void Set_Item_H(uint16_t h) { m_ItemH = h; }
    uint16_t Get_LineCount() const { return m_LineCount; }
    void Set_LineCount(uint16_t count) { m_LineCount = count; }
    // The item node under the key, or null.
    KS_UIModelDraw* Get_Draw(uint32_t key) const;
    // Records (or replaces) the node under the key; true.
    bool Set_Draw(uint32_t key, KS_UIModelDraw* node);
    void Del_Draw(uint32_t key);
    void Clear_Draw();

    // Forgets the node under every key (it left the unit's node or went to the pool).
    void Forget(const KS_UIModelDraw* node);
    static void Forget_All(const KS_UIModelDraw* node);

    void Save(ks::file::KS_Json* json) override;
    void Load(ks::file::KS_Json* json) override;
    void Copy(KS_UI_Unit* destination) override;

    std::string m_ItemName;  // scene file of one item
    int32_t m_ListType = 0;  // 0 rows, else columns
    uint16_t m_ItemW = 80;
    uint16_t m_ItemH = 80;
    uint16_t m_LineCount = 1;
    std::map<uint32_t, KS_UIModelDraw*> m_Index;  // item nodes by key; changed only through the methods

private:
    // A node's keys leave with it.
    void Unkey(const KS_UIModelDraw* node, uint32_t key);

    // The keys of each node in the index: a node going back to the pool is looked up, not
    // searched for, in every board.
    std::unordered_map<const KS_UIModelDraw*, std::vector<uint32_t>> m_Keys;
};

}  // namespace ks::ui
