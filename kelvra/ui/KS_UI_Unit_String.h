// Unit kind 6, block "String": a node's text, literal or a string-table key, and its style.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UI_Unit_String : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_STRING;

    KS_UI_Unit_String();

    // The factory's defaults; texts, lines and caret positions emptied.
    void Init();
    // Resolves strText against the current string table and marks the text changed.
    void SetRenderString();

    int32_t m_FontID;
    float m_TextSize;
    int32_t m_HorizontalAlign;  // 16 left, 32 centre, 64 right
    int32_t m_VerticalAlign;    // 128 top, 256 middle, 512 bottom
    float m_OutlineColor[3];
    int32_t m_YStep;
    int32_t m_ExtraSpacing;
    std::string m_StrText;     // as authored
    std::string m_RenderText;  // as resolved
    bool m_IsBold;
    bool m_IsOutliene;
    bool m_IsBlur;
    bool m_IsFittoText;
    bool m_IsItalic;
    int32_t m_ShrinkModel;
    bool m_WinEdit;
    bool m_MultiLine;
    bool m_Password;
    float m_LayoutKey[9];  // colour (4), box width, left, top, right, bottom of the last layout
    bool m_ParentAdjustmentH;
    bool m_ParentAdjustmentV;
    bool m_IsTextChanged;
    std::vector<std::string> m_Lines;
    uint32_t m_Option;  // render-flag word
    float m_EditScale;
    std::vector<float> m_CaretPositions;
};

}  // namespace ks::ui
