// String unit: its defaults.
#include "ui/KS_UI_Unit_String.h"

namespace ks::ui {

KS_UI_Unit_String::KS_UI_Unit_String() : KS_UI_Unit(kKind) { Init(); }

void KS_UI_Unit_String::Init()
{
    m_FontID = 1;
    m_TextSize = 12.0f;
    m_HorizontalAlign = 16;
    m_VerticalAlign = 128;
    for (float& c : m_OutlineColor)
        c = 56.0f / 255.0f;
    m_YStep = 13;
    m_ExtraSpacing = 0;
    m_StrText.clear();
    m_RenderText.clear();
    m_IsBold = false;
    m_IsOutliene = true;
    m_IsBlur = false;
    m_IsFittoText = false;
    m_IsItalic = false;
    m_ShrinkModel = 0;
    m_WinEdit = false;
    m_MultiLine = false;
    m_Password = false;
    for (float& k : m_LayoutKey)
        k = 0.0f;
    m_ParentAdjustmentH = false;
    m_ParentAdjustmentV = false;
    m_IsTextChanged = false;
    m_Lines.clear();
    m_Option = 0;
    m_EditScale = m_TextSize;
    m_CaretPositions.clear();
}

void KS_UI_Unit_String::SetRenderString()
{
    // Empty until the string table, which the text is resolved against, comes with the project.
}

}  // namespace ks::ui
