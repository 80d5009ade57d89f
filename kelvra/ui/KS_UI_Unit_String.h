// Unit kind 6, block "String": a node's text, literal or a string-table key, and its style.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/K_Lock.h"
#include "font/KSS_FontRenderOption.h"
#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UI_Unit_String : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_STRING;

    // Option bits of the style switches; the alignments and shrinkModel add their own.
    static constexpr uint32_t kBold = 0x1;
    static constexpr uint32_t kOutline = 0x4;
    static constexpr uint32_t kBlur = 0x8;
    static constexpr uint32_t kItalic = 0x1000;
    static constexpr uint32_t kShrinkX = 0x4000;
    static constexpr uint32_t kShrinkY = 0x8000;

    KS_UI_Unit_String();
    ~KS_UI_Unit_String() override;

    // The factory's defaults; texts, lines, options and caret positions emptied, the layout key
    // and the edit state zeroed.
    void Init();
    // Resolves strText against the current string table: the current language's text of that
    // key, or strText itself (no table, no such key, an empty or "null" text). Marks the text
    // changed and rebuilds Option.
    void SetRenderString();
    // Option from the style switches, the alignments and shrinkModel; then a yStep of 0 becomes
    // the truncated textSize + 1.
    void SetOption();

    void Save(ks::file::KS_Json* json) override;
    // Reads the block (the document's current branch), then the yStep rule and SetRenderString.
    void Load(ks::file::KS_Json* json) override;
    // Everything the block holds but the type, onto a String unit; then the yStep rule and the
    // destination's SetRenderString.
    void Copy(KS_UI_Unit* destination) override;

    // The display text into lines: one line under the shrink flags (not MultiLine), without the
    // font, or for an edited field (whose caret positions and edit scale it measures); wrapped
    // to the layout key's width for MultiLine (at most kMaxLines); else the first wrapped line.
    void Split_Lines();
    // Lays the text out in the box (left, top, right, bottom) of the given width: lines and one
    // draw option per line. False, keeping the previous ones, when the text is unchanged and the
    // colour, width and box are those of the last layout.
    bool Layout(const float colour[4], float width, float left, float top, float right, float bottom);
    static constexpr int kMaxLines = 500;

    // The texts and the changed flag are written by the HTTP response thread and the text
    // editor while the main thread lays the text out: they are exchanged under the unit's lock.
    std::string Get_strText() const;
    void Set_strText(const char* text);
    std::string Get_renderText() const;
    bool Get_isTextChanged() const;
    void Set_isTextChanged(bool changed);
    // The text as laid out: renderText, or for a password one "*" per byte of it.
    std::string Get_DisplayText() const;
    // One "*" per byte: what a password field shows of text.
    static std::string PasswordText(const std::string& text);

    int32_t Get_FontID() const { return m_FontID; }
    void Set_FontID(int32_t id) { m_FontID = id; }
    float Get_textSize() const { return m_TextSize; }
    void Set_textSize(float size) { m_TextSize = size; }
    int32_t Get_horizontalAlign() const { return m_HorizontalAlign; }
    void Set_horizontalAlign(int32_t align) { m_HorizontalAlign = align; }
    int32_t Get_verticalAlign() const { return m_VerticalAlign; }
    void Set_verticalAlign(int32_t align) { m_VerticalAlign = align; }
    int32_t Get_yStep() const { return m_YStep; }
    void Set_yStep(int32_t step) { m_YStep = step; }
    int32_t Get_extraSpacing() const { return m_ExtraSpacing; }
    void Set_extraSpacing(int32_t spacing) { m_ExtraSpacing = spacing; }
    bool Get_isBold() const { return m_IsBold; }
    void Set_isBold(bool on) { m_IsBold = on; }
    bool Get_isOutliene() const { return m_IsOutliene; }
    void Set_isOutliene(bool on) { m_IsOutliene = on; }
    bool Get_isBlur() const { return m_IsBlur; }
    void Set_isBlur(bool on) { m_IsBlur = on; }
    bool Get_isFittoText() const { return m_IsFittoText; }
    void Set_isFittoText(bool on) { m_IsFittoText = on; }
    bool Get_isItalic() const { return m_IsItalic; }
    void Set_isItalic(bool on) { m_IsItalic = on; }
    int32_t Get_shrinkModel() const { return m_ShrinkModel; }
    void Set_shrinkModel(int32_t flags) { m_ShrinkModel = flags; }
    bool Get_WinEdit() const { return m_WinEdit; }
    void Set_WinEdit(bool on) { m_WinEdit = on; }
    bool Get_MultiLine() const { return m_MultiLine; }
    void Set_MultiLine(bool on) { m_MultiLine = on; }
    bool Get_Password() const { return m_Password; }
    uint32_t Get_Option() const { return m_Option; }
    void Set_Option(uint32_t option) { m_Option = option; }

    int32_t m_FontID;
    float m_TextSize;
    int32_t m_HorizontalAlign;  // 16 left, 32 centre, 64 right
    int32_t m_VerticalAlign;    // 128 top, 256 middle, 512 bottom
    float m_OutlineColor[3];
    int32_t m_YStep;  // pixels between lines, taken unsigned
    int32_t m_ExtraSpacing;
    bool m_IsBold;
    bool m_IsOutliene;
    bool m_IsBlur;
    bool m_IsFittoText;  // kept and offered to scripts; no layout step reads it
    bool m_IsItalic;
    int32_t m_ShrinkModel;  // 0x4000 shrink horizontally, 0x8000 vertically
    bool m_WinEdit;
    bool m_MultiLine;
    bool m_Password;
    float m_LayoutKey[9];  // colour (4), box width, left, top, right, bottom of the last layout
    bool m_ParentAdjustmentH;
    bool m_ParentAdjustmentV;
    std::vector<std::string> m_Lines;
    std::vector<ks::font::KSS_FontRenderOption> m_LineOptions;  // texts point into m_Lines
    uint32_t m_Option;  // render-flag word
    float m_EditScale;
    std::vector<float> m_CaretPositions;  // pen x after each character of an edited field
    // The text editor's state while it edits this field: characters up to the selection end
    // and before the selection anchor, and the scroll offset of the visible part.
    int32_t m_EditCaret;
    int32_t m_EditAnchor;
    float m_EditScroll;

private:
    void SplitText(const std::string& text);

    mutable ks::base::K_Lock m_TextLock;
    std::string m_StrText;     // as authored
    std::string m_RenderText;  // as resolved
    bool m_IsTextChanged;      // the next Layout is not skipped
};

}  // namespace ks::ui
