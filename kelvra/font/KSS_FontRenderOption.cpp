// The layout state's start: the option's values with each markup stack holding its initial value.
#include "font/KSS_FontRenderOption.h"

#include <cstring>

namespace ks::font {

KSS_FontRenderInfo::KSS_FontRenderInfo(float x, float y, const char* text, const float colour[4], uint32_t flags,
                                       int32_t bold, int32_t outline, int32_t blur, int32_t spacing)
    : m_PenX(x), m_PenY(y), m_PrevX(x), m_PrevY(y), m_Text(text ? text : ""), m_Flags(flags), m_Spacing(spacing),
      m_Bold(bold), m_Outline(outline), m_Blur(blur)
{
    m_TextLength = static_cast<int32_t>(std::strlen(m_Text));
    std::memcpy(m_Colour, colour, sizeof(m_Colour));
    m_Colours.push_back({colour[0], colour[1], colour[2], colour[3]});
    m_Sizes.push_back(m_Size);
    m_Bolds.push_back(bold);
    m_Outlines.push_back(outline);
    m_Blurs.push_back(blur);
}

}  // namespace ks::font
