// Unit kind 13, block "List Board": a grid of item scenes that an event fills.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UIModelDraw;

class KS_UI_Unit_ListBoard : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_LISTBOARD;

    KS_UI_Unit_ListBoard() : KS_UI_Unit(kKind) {}

    std::string m_ItemName;  // scene file of one item
    int32_t m_ListType = 0;  // 0 rows, else columns
    uint16_t m_ItemW = 80;
    uint16_t m_ItemH = 80;
    uint16_t m_LineCount = 1;
    std::map<uint32_t, KS_UIModelDraw*> m_Index;  // item nodes by key
};

}  // namespace ks::ui
