// String unit: defaults, the "String" block, the option word and the text's resolution.
#include "ui/KS_UI_Unit_String.h"

#include <cmath>
#include <cstring>

#include "file/KS_Json.h"
#include "font/KS_Font.h"
#include "font/KS_FontManager.h"
#include "ui/KSS_JsonBlock.h"
#include "ui/KS_JsonRef.h"
#include "ui/SceneBudget.h"
#include "ui/UICurrent.h"

namespace ks::ui {

using ks::base::K_Lock;
using ks::file::KS_Json;
using ks::file::KSS_Branch;

// The constructor and Init give the same defaults.
KS_UI_Unit_String::KS_UI_Unit_String() : KS_UI_Unit(kKind) { Init(); }

KS_UI_Unit_String::~KS_UI_Unit_String() {}

void KS_UI_Unit_String::Init()
{
    m_FontID = 1;
    m_TextSize = 12.0f;
    // 16 is left and 128 is top.
    m_HorizontalAlign = 16;
    m_VerticalAlign = 128;
    // Each of the three outline channels is 56/255 of full.
    for (float& c : m_OutlineColor)
        c = 56.0f / 255.0f;
    // 13 is what SetOption derives from the default textSize of 12 (12 + 1).
    m_YStep = 13;
    m_ExtraSpacing = 0;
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
    m_LineOptions.clear();
    m_Lines.clear();
    m_Option = 0;
    // The edit scale starts at the text size until an edited field is measured in SplitText.
    m_EditScale = m_TextSize;
    m_CaretPositions.clear();
    m_EditCaret = 0;
    m_EditAnchor = 0;
    m_EditScroll = 0.0f;
    // The lock is held to the end of Init, so no other thread sees a half-cleared text pair.
    K_Lock::Scope hold(m_TextLock);
    m_StrText.clear();
    m_RenderText.clear();
    m_IsTextChanged = false;
}

std::string KS_UI_Unit_String::Get_strText() const
{
    K_Lock::Scope hold(m_TextLock);
    // A copy is returned under the lock, so the caller never holds a string that another thread is
    // rewriting.
    return m_StrText;
}

void KS_UI_Unit_String::Set_strText(const char* text)
{
    K_Lock::Scope hold(m_TextLock);
    // A null text is stored as empty.
    m_StrText = text ? text : "";
}

std::string KS_UI_Unit_String::Get_renderText() const
{
    K_Lock::Scope hold(m_TextLock);
    return m_RenderText;
}

bool KS_UI_Unit_String::Get_isTextChanged() const
{
    K_Lock::Scope hold(m_TextLock);
    return m_IsTextChanged;
}

void KS_UI_Unit_String::Set_isTextChanged(bool changed)
{
    K_Lock::Scope hold(m_TextLock);
    m_IsTextChanged = changed;
}

// The count is per byte, so a character encoded in several bytes shows several stars.
std::string KS_UI_Unit_String::PasswordText(const std::string& text) { return std::string(text.size(), '*'); }

std::string KS_UI_Unit_String::Get_DisplayText() const
{
    // Only the copy is masked, outside the lock, and renderText itself keeps the real text.
    std::string text = Get_renderText();
    return m_Password ? PasswordText(text) : text;
}

void KS_UI_Unit_String::SetOption()
{
    // The alignments and shrinkModel are ORed in raw, so their values must not overlap the style
    // bits. For example, bold, outline, align 16 and align 128 give 1|4|16|128 = 149, and a
    // shrinkModel of 0x4000 sets kShrinkX.
    m_Option = (m_IsBold ? kBold : 0u) | (m_IsOutliene ? kOutline : 0u) | (m_IsBlur ? kBlur : 0u) |
               (m_IsItalic ? kItalic : 0u) | static_cast<uint32_t>(m_HorizontalAlign) |
               static_cast<uint32_t>(m_VerticalAlign) | static_cast<uint32_t>(m_ShrinkModel);
    // Only a yStep of 0 is derived here. A textSize of 12.7 gives 13.
    if (m_YStep == 0)
        m_YStep = static_cast<int32_t>(m_TextSize) + 1;
}

void KS_UI_Unit_String::SetRenderString()
{
    // Held throughout, so that a text set meanwhile is never overwritten by an older resolution.
    K_Lock::Scope hold(m_TextLock);
    const char* text = m_StrText.c_str();
    KS_JsonRef* table = Get_Current_StringTable();
    KSS_Branch* language = table ? table->GetCurrentBranch() : nullptr;
    // The key is looked up only in the branch of the current language.
    if (language && table->IsExist(text, language)) {
        const char* value = table->FindValue(text, language);
        // An empty or "null" translation falls back to the key itself, so a missing entry shows
        // the key rather than nothing.
        if (value && *value && std::strcmp(value, "null") != 0)
            text = value;
    }
    // The text is copied while the lock is still held, because text may point into m_StrText or
    // into the table's value.
    m_RenderText = text;
    // Setting the flag forces the next Layout to rebuild, even when the box and colour are
    // unchanged.
    m_IsTextChanged = true;
    SetOption();
}

void KS_UI_Unit_String::Save(KS_Json* json)
{
    KSS_JsonBlock block(json, "String");
    if (!block.IsOpen())
        return;
    SaveHead(block);
    block.Int("FontID", m_FontID);
    block.Float("textSize", m_TextSize);
    block.Int("horizontalAlign", m_HorizontalAlign);
    block.Int("verticalAlign", m_VerticalAlign);
    block.Float("outlineColor r", m_OutlineColor[0]);
    block.Float("outlineColor g", m_OutlineColor[1]);
    block.Float("outlineColor b", m_OutlineColor[2]);
    block.Int("yStep", m_YStep);
    block.Int("extraSpacing", m_ExtraSpacing);
    // The authored text is saved, not the translation, so a reload resolves it against whatever
    // table is current then.
    block.Text("strText", Get_strText().c_str());
    block.Bool("isBold", m_IsBold);
    block.Bool("isOutliene", m_IsOutliene);
    block.Bool("isBlur", m_IsBlur);
    block.Bool("isFittoText", m_IsFittoText);
    block.Bool("isItalic", m_IsItalic);
    block.Int("shrinkModel", m_ShrinkModel);
    block.Bool("WinEdit", m_WinEdit);
    block.Bool("MultiLine", m_MultiLine);
    block.Bool("Password", m_Password);
    block.Bool("ParentAdjustmentH", m_ParentAdjustmentH);
    block.Bool("ParentAdjustmentV", m_ParentAdjustmentV);
}

void KS_UI_Unit_String::Load(KS_Json* json)
{
    if (!json)
        return;
    LoadHead(json);
    m_FontID = json->Get_int("FontID");
    m_TextSize = json->Get_float("textSize");
    m_HorizontalAlign = json->Get_int("horizontalAlign");
    m_VerticalAlign = json->Get_int("verticalAlign");
    m_OutlineColor[0] = json->Get_float("outlineColor r");
    m_OutlineColor[1] = json->Get_float("outlineColor g");
    m_OutlineColor[2] = json->Get_float("outlineColor b");
    m_YStep = json->Get_int("yStep");
    m_ExtraSpacing = json->Get_int("extraSpacing");
    // The text is weighed with the tree being built: with no room for it, it is left empty.
    const char* text = json->Get_char("strText");
    // When the budget refuses the text, null reaches Set_strText, which stores it as empty.
    if (text && !SceneBudget::Take(SceneBudget::Text(std::strlen(text)), "ks::ui::KS_UI_Unit_String::Load"))
        text = nullptr;
    Set_strText(text);
    m_IsBold = json->Get_bool("isBold");
    m_IsOutliene = json->Get_bool("isOutliene");
    m_IsBlur = json->Get_bool("isBlur");
    m_IsFittoText = json->Get_bool("isFittoText");
    m_IsItalic = json->Get_bool("isItalic");
    m_ShrinkModel = json->Get_int("shrinkModel");
    m_WinEdit = json->Get_bool("WinEdit");
    m_MultiLine = json->Get_bool("MultiLine");
    m_Password = json->Get_bool("Password");
    m_ParentAdjustmentH = json->Get_bool("ParentAdjustmentH");
    m_ParentAdjustmentV = json->Get_bool("ParentAdjustmentV");
    // This also rebuilds Option and applies the yStep rule from the loaded switches.
    SetRenderString();
}

void KS_UI_Unit_String::Copy(KS_UI_Unit* destination)
{
    // "Type" is read from files, so the class tells the kind.
    KS_UI_Unit_String* d = dynamic_cast<KS_UI_Unit_String*>(destination);
    if (!d || d == this)
        return;
    d->m_Count = m_Count;
    d->m_FontID = m_FontID;
    d->m_TextSize = m_TextSize;
    d->m_HorizontalAlign = m_HorizontalAlign;
    d->m_VerticalAlign = m_VerticalAlign;
    for (int i = 0; i < 3; ++i)
        d->m_OutlineColor[i] = m_OutlineColor[i];
    d->m_YStep = m_YStep;
    d->m_ExtraSpacing = m_ExtraSpacing;
    // The source's lock is released before the destination's is taken, so the two locks are never
    // held together.
    d->Set_strText(Get_strText().c_str());
    d->m_IsBold = m_IsBold;
    d->m_IsOutliene = m_IsOutliene;
    d->m_IsBlur = m_IsBlur;
    d->m_IsFittoText = m_IsFittoText;
    d->m_IsItalic = m_IsItalic;
    d->m_ShrinkModel = m_ShrinkModel;
    d->m_WinEdit = m_WinEdit;
    d->m_MultiLine = m_MultiLine;
    d->m_Password = m_Password;
    d->m_ParentAdjustmentH = m_ParentAdjustmentH;
    d->m_ParentAdjustmentV = m_ParentAdjustmentV;
    // The destination resolves its own text against the table current at copy time.
    d->SetRenderString();
}

void KS_UI_Unit_String::Split_Lines() { SplitText(Get_DisplayText()); }

void KS_UI_Unit_String::SplitText(const std::string& displayText)
{
    // The options point into the lines about to go.
    m_LineOptions.clear();
    m_Lines.clear();
    // Under a shrink flag without MultiLine, the whole text stays on one unwrapped line.
    if ((m_Option & (kShrinkX | kShrinkY)) && !m_MultiLine) {
        m_Lines.push_back(displayText);
        return;
    }
    ks::font::KS_Font* font = ks::font::KS_FontManager::GetInstance()->GetFont(m_FontID);
    if (!font) {
        m_Lines.push_back(displayText);
        return;
    }
    if (m_WinEdit) {
        // The value the font returns becomes the edit scale, and the caret positions are filled
        // with the pen x of each character.
        m_EditScale = font->GetCharPositions(m_Option, displayText.c_str(), m_CaretPositions, m_TextSize,
                                             m_ExtraSpacing);
        m_Lines.push_back(displayText);
        return;
    }
    // Width comes from the key of the last Layout, so before any Layout it is the 0 that Init set.
    const float width = m_LayoutKey[4];
    std::string text = displayText;
    std::string rest;
    if (!m_MultiLine) {
        // Only the first wrapped line is kept, and what the font leaves in rest is dropped.
        m_Lines.push_back(font->WrapText(m_Option, text.c_str(), width, m_TextSize, m_ExtraSpacing, rest));
        return;
    }
    // Text beyond kMaxLines (500) lines is dropped.
    for (int i = 0; i < kMaxLines; ++i) {
        rest.clear();
        std::string line = font->WrapText(m_Option, text.c_str(), width, m_TextSize, m_ExtraSpacing, rest);
        // A box too narrow for the next character gives an empty line and the same rest: more
        // calls would only repeat it.
        const bool stuck = line.empty() && rest == text;
        m_Lines.push_back(std::move(line));
        if (rest.empty() || stuck)
            break;
        // The swap makes the leftover the next text. The old text lands in rest, which is cleared
        // at the top of the loop.
        text.swap(rest);
    }
}

bool KS_UI_Unit_String::Layout(const float colour[4], float width, float left, float top, float right, float bottom)
{
    // This is float's machine epsilon, used for the colour compare and the zero-height test.
    constexpr float kEpsilon = 1.1920929e-7f;
    std::string text;
    {
        K_Lock::Scope hold(m_TextLock);
        // The box and width are compared exactly, and only the colour gets the epsilon tolerance.
        if (!m_IsTextChanged) {
            bool same = width == m_LayoutKey[4] && left == m_LayoutKey[5] && top == m_LayoutKey[6] &&
                        right == m_LayoutKey[7] && bottom == m_LayoutKey[8];
            for (int c = 0; c < 4 && same; ++c)
                same = std::fabs(colour[c] - m_LayoutKey[c]) <= kEpsilon;
            if (same)
                return false;
        }
        // A text set from here on marks the unit changed again for the next layout.
        m_IsTextChanged = false;
        text = m_Password ? PasswordText(m_RenderText) : m_RenderText;
    }
    // The key is stored before SplitText, which reads its width from index 4.
    const float key[9] = {colour[0], colour[1], colour[2], colour[3], width, left, top, right, bottom};
    std::memcpy(m_LayoutKey, key, sizeof(key));
    SplitText(text);

    // A negative yStep goes through unsigned first, so -1 becomes 4294967295.
    const float step = static_cast<float>(static_cast<uint32_t>(m_YStep));
    const float height = bottom - top;
    const float length = std::fabs(height);
    // The advance takes the sign of the box's height. A box from top 0 to bottom 100 with step 13
    // gives +13, an inverted box gives -13, and a zero-height box gives 0, so every line lands at
    // top.
    const float advanceY = length >= kEpsilon ? height / length * step : 0.0f;
    const float cx = (left + right) / 2.0f;
    const float cy = (top + bottom) / 2.0f;
    const float n = static_cast<float>(m_Lines.size());
    float y = top;
    // For middle alignment with 3 lines, step 13 and cy 50, the first y is 50 - (19.5 - 6.5) = 37,
    // so the lines sit at 37, 50 and 63.
    if (m_VerticalAlign == 256)
        y = m_Lines.size() >= 2 ? cy - (n * step / 2.0f - step / 2.0f) : cy;
    else if (m_VerticalAlign == 512)
        y = m_Lines.size() >= 2 ? bottom - (n - 1.0f) * step : bottom;
    float x = left;
    // m_LineOptions was cleared by SplitText, so this holds just the new lines.
    m_LineOptions.reserve(m_Lines.size());
    for (const std::string& line : m_Lines) {
        // Any value other than 32 or 64 keeps x at left. The font receives the alignment bits
        // through m_Flags.
        if (m_HorizontalAlign == 32)
            x = cx;
        else if (m_HorizontalAlign == 64)
            x = right;
        ks::font::KSS_FontRenderOption option;
        option.m_X = x;
        option.m_Y = y;
        for (int c = 0; c < 4; ++c)
            option.m_Colour[c] = colour[c];
        for (int c = 0; c < 3; ++c)
            option.m_OutlineColour[c] = m_OutlineColor[c];
        option.m_OutlineColour[3] = 1.0f;
        option.m_Flags = m_Option;
        option.m_Size = m_TextSize;
        option.m_ScaleX = 1.0f;
        option.m_ScaleY = 1.0f;
        option.m_Rotation = 0.0f;
        option.m_PivotX = cx;
        option.m_PivotY = cy;
        // This points into m_Lines, so it is valid until the next SplitText clears both vectors.
        option.m_Text = line.c_str();
        option.m_Spacing = m_ExtraSpacing;
        option.m_ClipLeft = 0.0f;
        option.m_MaxWidth = width;
        option.m_PixelSnap = false;
        m_LineOptions.push_back(option);
        y += advanceY;
    }
    return true;
}

}  // namespace ks::ui
