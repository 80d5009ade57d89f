// The record callers fill to lay out one line of text, the layout state of one pass over a
// text, and a parsed markup tag.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ks::font {

// Style and alignment flags of KSS_FontRenderOption::m_Flags.
enum KS_FontFlag : uint32_t {
    FONT_BOLD = 0x1,
    FONT_OUTLINE = 0x4,
    FONT_BLUR = 0x8,
    FONT_LEFT = 0x10,
    FONT_CENTER = 0x20,
    FONT_RIGHT = 0x40,
    FONT_TOP = 0x80,
    FONT_MIDDLE = 0x100,
    FONT_BOTTOM = 0x200,
    FONT_CLIP_LEFT = 0x400,
    FONT_ITALIC = 0x1000,
    FONT_SHRINK_X = 0x4000,
    FONT_SHRINK_Y = 0x8000,
};

struct KSS_FontRenderOption {
    KSS_FontRenderOption() = default;
    KSS_FontRenderOption(const KSS_FontRenderOption&) = default;
    KSS_FontRenderOption& operator=(const KSS_FontRenderOption&) = default;
    virtual ~KSS_FontRenderOption() {}

    float m_X = 0.0f;  // left of the first glyph, before alignment
    float m_Y = 0.0f;  // top of the line, before alignment
    float m_Colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_OutlineColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_Flags = 0;
    float m_Size = 0.0f;  // pixels; 0 or less: the font's own size
    float m_ScaleX = 1.0f;
    float m_ScaleY = 1.0f;
    float m_Rotation = 0.0f;  // degrees about the pivot
    float m_PivotX = 0.0f;
    float m_PivotY = 0.0f;
    const char* m_Text = "";  // UTF-8; the caller keeps it alive while a call runs
    int32_t m_Spacing = 0;    // extra advance in pixels after every glyph, before scaling
    float m_ClipLeft = 0.0f;
    float m_MaxWidth = 0.0f;  // above 0: the width that the shrink flags fit the text to
    bool m_PixelSnap = true;
};

struct KSS_FontRenderInfo {
    KSS_FontRenderInfo(float x, float y, const char* text, const float colour[4], uint32_t flags, int32_t bold,
                       int32_t outline, int32_t blur, int32_t spacing);
    virtual ~KSS_FontRenderInfo() {}

    int32_t m_Pos = 0;  // byte index of the current character
    float m_PenX = 0.0f;
    float m_PenY = 0.0f;
    float m_PrevX = 0.0f;  // the pen before the last advance
    float m_PrevY = 0.0f;
    int32_t m_TextLength = 0;
    const char* m_Text = "";
    float m_Colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_Size = 1.0f;  // size factor of the "size" tag
    uint32_t m_Flags = 0;
    int32_t m_Spacing = 0;
    int32_t m_Bold = 0;  // glyph key levels
    int32_t m_Outline = 0;
    int32_t m_Blur = 0;
    // The markup stacks; each starts with its initial value.
    std::vector<std::array<float, 4>> m_Colours;
    std::vector<float> m_Sizes;
    std::vector<int32_t> m_Bolds;
    std::vector<int32_t> m_Outlines;
    std::vector<int32_t> m_Blurs;
};

// A markup tag as ParseTag reads it; m_Length 0 means the text there is no complete tag.
struct KSS_FontTag {
    std::string m_Name;
    std::string m_Value;
    bool m_IsOpen = false;
    int32_t m_Length = 0;
};

}  // namespace ks::font
