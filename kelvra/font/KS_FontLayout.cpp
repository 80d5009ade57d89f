// Text layout: markup tags, glyph quads, the layout cache, measuring, caret positions and line
// wrapping.
#include "font/KS_Font.h"

#include "base/Logger.h"
#include "file/KS_CharsetConverter.h"
#include "font/FontDrawing.h"
#include "font/KS_FontVertexMerger.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ks::font {

using ks::base::Logger;

namespace {

const float kEpsilon = 1.1920929e-7f;
const float kPi = 3.14159265358979f;

enum class ColourChange { None, AlphaOnly, Rgb };

// None means all four channels are within kEpsilon. Otherwise RGB is compared exactly, so alpha 1
// to 0.5 with the same RGB gives AlphaOnly, while any RGB difference, however small, gives Rgb.
ColourChange CompareColour(const float now[4], const float before[4])
{
    bool changed = false;
    for (int i = 0; i < 4; ++i)
        changed = changed || std::fabs(now[i] - before[i]) > kEpsilon;
    if (!changed)
        return ColourChange::None;
    return now[0] == before[0] && now[1] == before[1] && now[2] == before[2] ? ColourChange::AlphaOnly
                                                                            : ColourChange::Rgb;
}

bool Near(float a, float b) { return std::fabs(a - b) <= kEpsilon; }

// The layout test that lets a cached layout be moved and recoloured instead of laid out again.
bool Reusable(const KSS_FontRenderOption& cached, const KSS_FontRenderOption& option, const char* text)
{
    // Every input that moves glyphs must match: scales within kEpsilon, the rest exactly. ClipLeft
    // is compared only when both requests clip. The colour test passes only when RGB differs, and
    // text with "<color" markup never qualifies, because recolouring the whole batch would
    // overwrite the tag colours.
    return Near(cached.m_ScaleX, option.m_ScaleX) && Near(cached.m_ScaleY, option.m_ScaleY) &&
           cached.m_Size == option.m_Size && cached.m_Rotation == option.m_Rotation &&
           cached.m_Flags == option.m_Flags && cached.m_Spacing == option.m_Spacing &&
           cached.m_MaxWidth == option.m_MaxWidth &&
           (!(cached.m_Flags & option.m_Flags & FONT_CLIP_LEFT) || cached.m_ClipLeft == option.m_ClipLeft) &&
           CompareColour(option.m_Colour, cached.m_Colour) == ColourChange::Rgb && !std::strstr(text, "<color");
}

// A second request in one draw cycle that would draw exactly what the first one drew.
bool SameRequest(const KSS_FontRenderOption& a, const KSS_FontRenderOption& b)
{
    // Position and scales are compared within kEpsilon, colours must show no change, and every
    // other field must match exactly.
    return Near(a.m_X, b.m_X) && Near(a.m_Y, b.m_Y) && CompareColour(a.m_Colour, b.m_Colour) == ColourChange::None &&
           CompareColour(a.m_OutlineColour, b.m_OutlineColour) == ColourChange::None && a.m_Flags == b.m_Flags &&
           a.m_Size == b.m_Size && Near(a.m_ScaleX, b.m_ScaleX) && Near(a.m_ScaleY, b.m_ScaleY) &&
           a.m_Rotation == b.m_Rotation && a.m_PivotX == b.m_PivotX && a.m_PivotY == b.m_PivotY &&
           a.m_Spacing == b.m_Spacing && a.m_ClipLeft == b.m_ClipLeft && a.m_MaxWidth == b.m_MaxWidth &&
           a.m_PixelSnap == b.m_PixelSnap;
}

// Bytes of the malformed sequence at `text`: a lead byte with the continuation bytes after it.
int32_t MalformedLength(const char* text, int32_t length)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
    int32_t n = 1;
    // Only a lead byte of 0xC0 or above takes continuation bytes, up to 4 bytes in all and never
    // past `length`. A stray continuation byte or an ASCII byte counts as 1; for example, E3 81 at
    // the end of the text gives 2.
    if (bytes[0] >= 0xC0)
        while (n < 4 && n < length && (bytes[n] & 0xC0) == 0x80)
            ++n;
    return n;
}

// Bytes that a skipped character takes by its lead byte, never past the end.
int32_t LeadLength(uint8_t lead, int32_t left)
{
    // A 4-byte lead or a continuation byte counts as 1. The result is at most `left` and at least
    // 1, so a skip always moves forward.
    const int32_t n = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 1;
    return std::min(n, std::max(left, 1));
}

bool IsThaiTall(int32_t c) { return c == 0x0E1B || c == 0x0E1D || c == 0x0E1F || c == 0x0E2C; }

bool IsThaiUpper(int32_t c)
{
    return c == 0x0E31 || c == 0x0E34 || c == 0x0E35 || c == 0x0E36 || c == 0x0E37 || c == 0x0E47;
}

// A pass's start: the key levels come from the style flags.
KSS_FontRenderInfo StartInfo(float x, float y, const char* text, const float colour[4], uint32_t flags,
                             int32_t spacing)
{
    // Bold, outline and blur each start at level 1 when their flag is set, and at 0 otherwise.
    return KSS_FontRenderInfo(x, y, text, colour, flags, flags & FONT_BOLD ? 1 : 0, flags & FONT_OUTLINE ? 1 : 0,
                              flags & FONT_BLUR ? 1 : 0, spacing);
}

KSS_FontRenderInfo InfoOf(const KSS_FontRenderOption& option)
{
    return StartInfo(option.m_X, option.m_Y, option.m_Text, option.m_Colour, option.m_Flags, option.m_Spacing);
}

}  // namespace

// This state is set by BeginLayout and carried through each LayoutStep. m_TabScale is the scale a
// tab advances by; m_Previous is the last unclipped character, used for the Thai shift in
// BuildGlyphQuad.
struct KS_Font::LayoutStart {
    KSS_TextBatch* m_Batch = nullptr;
    float m_Modelview[16];
    float m_SX = 1.0f;
    float m_SY = 1.0f;
    float m_TabScale = 1.0f;
    int32_t m_Previous = 0;
};

KSS_CharInfo* KS_Font::BeginRenderingFont(float scale, KSS_FontRenderInfo& info)
{
    const char* at = info.m_Text + info.m_Pos;
    const int32_t left = info.m_TextLength - info.m_Pos;
    KSS_GlyphKey key;
    // Returns null for a tab, a consumed tag or a failed key. Every caller's loop adds one to
    // m_Pos after this call, so m_Pos is moved to the last byte of what was consumed.
    int32_t bytes = MakeKey(key, at, left, info.m_Bold, info.m_Outline, info.m_Blur);
    // An invalid sequence is skipped whole; no walk moves backwards.
    if (bytes < 1)
        bytes = MalformedLength(at, left);
    info.m_Pos += bytes - 1;
    // A zero character means MakeKey failed (or the text holds a NUL). The bytes are skipped and
    // nothing is drawn.
    if (key.m_Char == 0) {
        Logger::Report(nullptr, "ks::font::KS_Font::BeginRenderingFont", "MakeKey failed. %s\norig: %s", at,
                       info.m_Text);
        return nullptr;
    }
    if (key.m_Char == '\t') {
        // A tab advances 8 times (half the x ppem + 1) at `scale`: 20 ppem gives 88 px at scale 1.
        info.m_PenX += (static_cast<float>(m_XPpem) * 0.5f + 1.0f) * 8.0f * scale;
        return nullptr;
    }
    if (key.m_Char != '<')
        return GetCharInfo(key);

    KSS_FontTag tag;
    // Only complete color, b and size tags are consumed. An unclosed '<' or another tag name is
    // drawn as a literal '<'.
    ParseTag(tag, at, left);
    if (tag.m_Length <= 0)
        return GetCharInfo(key);
    if (tag.m_Name == "color") {
        if (tag.m_IsOpen) {
            // The value is parsed as hex RGB, and alpha keeps its current value: ff8000 gives 1,
            // about 0.502 and 0. The colour before the tag is pushed so the matching close
            // restores it; a close with nothing to pop is ignored.
            const unsigned long v = std::strtoul(tag.m_Value.c_str(), nullptr, 16);
            info.m_Colours.push_back({info.m_Colour[0], info.m_Colour[1], info.m_Colour[2], info.m_Colour[3]});
            info.m_Colour[0] = static_cast<float>((v >> 16) & 255) / 255.0f;
            info.m_Colour[1] = static_cast<float>((v >> 8) & 255) / 255.0f;
            info.m_Colour[2] = static_cast<float>(v & 255) / 255.0f;
        } else if (!info.m_Colours.empty()) {
            std::copy(info.m_Colours.back().begin(), info.m_Colours.back().end(), info.m_Colour);
            info.m_Colours.pop_back();
        }
    } else if (tag.m_Name == "b") {
        if (tag.m_IsOpen) {
            info.m_Bolds.push_back(info.m_Bold);
            info.m_Bold = 1;
        } else if (!info.m_Bolds.empty()) {
            info.m_Bold = info.m_Bolds.back();
            info.m_Bolds.pop_back();
        }
    } else if (tag.m_Name == "size") {
        if (tag.m_IsOpen) {
            info.m_Sizes.push_back(info.m_Size);
            // The size is a factor on the glyph scale. A value that does not parse gives 0, and
            // LayoutStep then draws and advances nothing until the tag closes.
            info.m_Size = static_cast<float>(std::atof(tag.m_Value.c_str()));
        } else if (!info.m_Sizes.empty()) {
            info.m_Size = info.m_Sizes.back();
            info.m_Sizes.pop_back();
        }
    } else {
        return GetCharInfo(key);
    }
    // A '<' is one byte, so m_Pos still points at it. Adding m_Length - 1 lands on '>', and the
    // caller's increment moves past it.
    info.m_Pos += tag.m_Length - 1;
    return nullptr;
}

void KS_Font::ParseTag(KSS_FontTag& tag, const char* text, int32_t length)
{
    // m_Length is assigned only when the scan meets a '>' outside quotes, so a tag that is cut off
    // keeps the default length.
    tag = KSS_FontTag();
    if (length <= 2 || text[0] != '<' || !std::memchr(text + 1, '>', static_cast<size_t>(length - 1)))
        return;
    tag.m_IsOpen = text[1] != '/';
    enum { Between, Plain, Quoted } state = Between;
    bool marked = false;
    int32_t start = tag.m_IsOpen ? 1 : 2;
    // The first token becomes the name and the one after '=' or a blank becomes the value. Trace
    // of "<color=ff0000>": '=' at 6 sets the name to "color", '>' at 13 sets the value to "ff0000"
    // and m_Length to 14. For "</b>", the scan starts at 2 and gives the name "b" with length 4.
    for (int32_t i = start; i < length; ++i) {
        const char c = text[i];
        // The token always spans from `start` up to the current character, built anew at each
        // step.
        const std::string token(text + start, static_cast<size_t>(std::max(i - start, 0)));
        switch (state) {
        case Between:
            if (c == ' ' || c == '\t')
                break;
            if (c == '"') {
                state = Quoted;
                start = i + 1;
            } else if (c == '=') {
                if (!marked && tag.m_Name.empty()) {
                    tag.m_Name = token;
                    marked = true;
                }
            } else if (c == '>') {
                tag.m_Length = i + 1;
                return;
            } else {
                state = Plain;
                start = i;
            }
            break;
        case Plain:
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                if (marked)
                    tag.m_Value = token;
                else {
                    tag.m_Name = token;
                    marked = true;
                }
                state = Between;
            } else if (c == '=' || c == '>') {
                if (marked) {
                    if (tag.m_Value.empty())
                        tag.m_Value = token;
                } else {
                    tag.m_Name = token;
                    marked = true;
                }
                state = Between;
                if (c == '>') {
                    tag.m_Length = i + 1;
                    return;
                }
            }
            break;
        case Quoted:
            // A quoted token has no end other than the next quote, so a '>' inside quotes does not
            // close the tag.
            if (c == '"') {
                if (marked) {
                    if (tag.m_Value.empty())
                        tag.m_Value = token;
                } else {
                    tag.m_Name = token;
                }
                state = Between;
            }
            break;
        }
    }
}

KSS_GlyphQuad KS_Font::BuildGlyphQuad(const KSS_CharInfo& glyph, const KSS_FontRenderInfo& info, float sx, float sy,
                                      bool snap, bool italic, int32_t previous) const
{
    // The baseline does not move with the size factor.
    const float baseline = info.m_PenY + sy * m_Ascender / info.m_Size;
    // A glyph with zero advance (a combining mark) is pulled back by the spacing the pen added
    // after its base. After one of the tall Thai letters that IsThaiTall lists, the upper marks
    // move a further sixth of the x ppem to the left.
    float shift = glyph.m_HoriAdvance == 0 ? static_cast<float>(info.m_Spacing) : 0.0f;
    if (IsThaiTall(previous) && IsThaiUpper(glyph.m_Ch))
        shift += static_cast<float>(m_XPpem) / 6.0f;
    float left = info.m_PenX + (glyph.m_OffsetX - shift) * sx;
    // The bearing is cut to whole pixels. Lifting by m_Outline lines up a stroked image, which
    // reaches that many pixels above the plain glyph.
    float top = baseline - static_cast<float>(glyph.m_HoriBearingY >> 6) * sy - static_cast<float>(glyph.m_Outline) * sy;
    float right = left + static_cast<float>(glyph.m_Width) * sx;
    float bottom = top + static_cast<float>(glyph.m_Height) * sy;
    if (snap) {
        // std::trunc rounds toward zero, so negative coordinates move right rather than down to
        // the next integer.
        left = std::trunc(left);
        top = std::trunc(top);
        right = std::trunc(right);
        bottom = std::trunc(bottom);
    }
    KSS_GlyphQuad quad = {{left, right, left, right}, {top, top, bottom, bottom}};
    if (italic) {
        // The slant is 2π/30, that is 12 degrees. Each corner shifts right by its height above the
        // baseline times sin 12° and is pulled toward the baseline by cos 12°: a corner 20 px up
        // moves about 4.16 px right and ends about 19.56 px up.
        const float a = 2.0f * kPi / 30.0f;
        const float sinA = std::sin(a), cosA = std::cos(a);
        for (int i = 0; i < 4; ++i) {
            quad.m_X[i] += (baseline - quad.m_Y[i]) * sinA;
            quad.m_Y[i] = baseline + (quad.m_Y[i] - baseline) * cosA;
        }
    }
    return quad;
}

void KS_Font::RotateQuad(KSS_GlyphQuad& quad, float degrees, float pivotX, float pivotY)
{
    // Degrees are converted to radians. With y growing downward, a positive angle turns the quad
    // clockwise on screen about the pivot, which is given in the quad's own coordinates.
    const float t = degrees / 360.0f * 2.0f * kPi;
    const float c = std::cos(t), s = std::sin(t);
    for (int i = 0; i < 4; ++i) {
        const float x = quad.m_X[i] - pivotX, y = quad.m_Y[i] - pivotY;
        quad.m_X[i] = pivotX + x * c - y * s;
        quad.m_Y[i] = pivotY + y * c + x * s;
    }
}

// Steps 1 to 9 of a layout: the batch, the reuse test, the scales, the fit and the alignment.
// centreScroll is the edit field's scroll, which centred text shifts by half.
KS_Font::LayoutResult KS_Font::BeginLayout(const KSS_FontRenderOption& option, KSS_FontRenderInfo& info,
                                           LayoutStart& start, float centreScroll)
{
    // Returns LAYOUT_NONE without a merger, LAYOUT_REUSED when the cached quads already match the
    // request or could be moved and recoloured, and LAYOUT_DONE once `info` and `start` are set
    // for LayoutStep.
    KS_FontVertexMerger* merger = GetVertexMerger();
    if (!merger)
        return LAYOUT_NONE;
    if (m_BatchDraw)
        GetModelview(start.m_Modelview);
    const char* text = info.m_Text;
    // The text alone is the key, so the same string with different options shares one batch and
    // one cache entry.
    const std::string key(text);
    bool requested = false;
    KSS_TextBatch* batch = merger->GetBatch(key, &requested);
    start.m_Batch = batch;
    const uint64_t now = KS_FontVertexMerger::Now();

    // Batch mode reuses nothing: each request adds its quads under its own modelview.
    auto cached = m_LayoutCache.find(key);
    if (!m_BatchDraw && cached != m_LayoutCache.end()) {
        const KSS_FontRenderOption& before = cached->second.m_Option;
        // The text was already requested with identical options this cycle, so nothing is added
        // and the existing quads are drawn once.
        if (requested && SameRequest(before, option)) {
            cached->second.m_LastUse = now;
            return LAYOUT_REUSED;
        }
        // A batch holding one layout can be moved as one; an empty one has nothing to move.
        if (!requested && batch->m_Layouts == 1 && !batch->m_VertexSets.empty() &&
            Reusable(before, option, text)) {
            // The move is the difference from the cached position. The cache then takes the new
            // option so the next move is measured from here.
            if (!Near(option.m_X, before.m_X) || !Near(option.m_Y, before.m_Y))
                batch->Translate(option.m_X - before.m_X, option.m_Y - before.m_Y);
            const bool outlined = (option.m_Flags & FONT_OUTLINE) != 0;
            const ColourChange outline = CompareColour(option.m_OutlineColour, before.m_OutlineColour);
            batch->SetAlpha(option.m_Colour[3], option.m_OutlineColour[3], false,
                            outlined && outline == ColourChange::AlphaOnly);
            batch->SetColours(option.m_Colour, option.m_OutlineColour, true, outlined && outline == ColourChange::Rgb);
            cached->second = KSS_FontLayoutEntry{option, now};
            return LAYOUT_REUSED;
        }
    }

    // A text asked for again at another place in the same cycle adds its quads to the first.
    if (!m_BatchDraw && !requested)
        batch->Empty();
    ++batch->m_Layouts;
    batch->Reserve(6 * ks::file::KS_CharsetConverter::GetUTF8CharLength(text));
    m_LayoutCache[key] = KSS_FontLayoutEntry{option, now};

    // The base scale maps the requested pixel size onto the face: size 24 on a 32 ppem face gives
    // 0.75. A size of zero or less, or a zero ppem, keeps 1.
    const float base = option.m_Size > 0.0f && m_YPpem ? option.m_Size / static_cast<float>(m_YPpem) : 1.0f;
    start.m_SX = option.m_ScaleX * base;
    start.m_SY = option.m_ScaleY * base;
    float alignSize = option.m_Size;
    if (option.m_MaxWidth > 0.0f) {
        const float w = MeasureText(text, option.m_Flags | FONT_OUTLINE, option.m_Size, option.m_ScaleX,
                                    option.m_Spacing)
                            .first;
        // Example: a measured width of 300 against a maximum of 240 gives k = 0.8 on each shrunk
        // axis. The alignment below measures at the shrunk size whenever either shrink flag is
        // set.
        if (w > option.m_MaxWidth) {
            const float k = option.m_MaxWidth / w;
            if (option.m_Flags & FONT_SHRINK_X)
                start.m_SX *= k;
            if (option.m_Flags & FONT_SHRINK_Y)
                start.m_SY *= k;
            if (option.m_Flags & (FONT_SHRINK_X | FONT_SHRINK_Y))
                alignSize = option.m_Size * k;
        }
    }
    if (option.m_Flags & (FONT_CENTER | FONT_RIGHT)) {
        const float w = MeasureText(text, option.m_Flags | FONT_OUTLINE, alignSize, option.m_ScaleX,
                                    option.m_Spacing)
                            .first;
        // Centred text starts half its width to the left, plus half the edit scroll. Right-aligned
        // text starts its whole width to the left.
        info.m_PenX -= option.m_Flags & FONT_CENTER ? w * 0.5f + centreScroll * 0.5f : w;
    }
    if (option.m_Flags & FONT_MIDDLE)
        info.m_PenY -= start.m_SY * m_Height * 0.5f;
    else if (option.m_Flags & FONT_BOTTOM)
        info.m_PenY -= start.m_SY * m_Height;
    // Before the first glyph, a tab uses the scale without any size factor. After that it uses
    // each glyph's gsx.
    start.m_TabScale = start.m_SX;
    start.m_Previous = 0;
    return LAYOUT_DONE;
}

// Step 10 for the character at info.m_Pos: its quad into the batch and the pen's advance.
void KS_Font::LayoutStep(LayoutStart& start, const KSS_FontRenderOption& option, KSS_FontRenderInfo& info)
{
    KSS_CharInfo* glyph = BeginRenderingFont(start.m_TabScale, info);
    if (!glyph)
        return;
    // Without a material the glyph is neither drawn nor advanced.
    ks::renderer::KS_Material* material = GetMaterial(glyph->m_pWTex);
    if (!material)
        return;
    // gsx combines the option scale, the base and fit scales, and the size factor from any size
    // tag.
    const float gsx = start.m_SX * info.m_Size;
    const float gsy = start.m_SY * info.m_Size;
    start.m_TabScale = gsx;
    // A size factor of 0 or less draws and advances nothing.
    if (!(info.m_Size > 0.0f))
        return;
    bool clipped = false;
    // Zero-sized images, such as a space, add no quad but still advance the pen.
    if (glyph->m_Width && glyph->m_Height) {
        KSS_GlyphQuad quad = BuildGlyphQuad(*glyph, info, gsx, gsy, option.m_PixelSnap,
                                            (option.m_Flags & FONT_ITALIC) != 0, start.m_Previous);
        // A glyph whose bottom-left corner, taken relative to option X before rotation, lies left
        // of ClipLeft is dropped. It still advances the pen but does not count as the previous
        // character.
        clipped = (option.m_Flags & FONT_CLIP_LEFT) && option.m_ClipLeft > quad.m_X[2] - option.m_X;
        if (!clipped) {
            RotateQuad(quad, option.m_Rotation, option.m_PivotX, option.m_PivotY);
            static const float kNoOutline[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            const float* colour2 = option.m_Flags & FONT_OUTLINE ? option.m_OutlineColour : kNoOutline;
            if (m_BatchDraw) {
                // The modelview is read as column-major. Only its 2D part is applied, after the
                // rotation, so batched quads are in their final coordinates.
                const float* m = start.m_Modelview;
                for (int i = 0; i < 4; ++i) {
                    const float x = quad.m_X[i], y = quad.m_Y[i];
                    quad.m_X[i] = x * m[0] + y * m[4] + m[12];
                    quad.m_Y[i] = x * m[1] + y * m[5] + m[13];
                }
            }
            const float box[4] = {glyph->m_UMin, glyph->m_VMin, glyph->m_UMax, glyph->m_VMax};
            KSS_TextBatch* batch = start.m_Batch;
            batch->AddGlyph(material, quad, box, info.m_Colour, colour2);
            // The first corner recorded is that of the first quad the batch receives, after any
            // modelview transform.
            if (!batch->m_HasFirst) {
                batch->m_FirstX = quad.m_X[0];
                batch->m_FirstY = quad.m_Y[0];
                batch->m_HasFirst = true;
            }
        }
    }
    if (glyph->m_HoriAdvance != 0) {
        info.m_PrevX = info.m_PenX;
        info.m_PrevY = info.m_PenY;
        // The advance is cut to whole pixels, then spacing is added, and the sum is scaled: an
        // advance of 640 (10 px) with spacing 2 at gsx 0.75 moves the pen 9.
        info.m_PenX += static_cast<float>((glyph->m_HoriAdvance >> 6) + info.m_Spacing) * gsx;
    }
    if (!clipped)
        start.m_Previous = glyph->m_Ch;
}

bool KS_Font::RenderText(const KSS_FontRenderOption& option)
{
    KSS_FontRenderInfo info = InfoOf(option);
    LayoutStart start;
    const LayoutResult result = BeginLayout(option, info, start, 0.0f);
    // Returns true only for a reused layout; LAYOUT_NONE gives false.
    if (result != LAYOUT_DONE)
        return result == LAYOUT_REUSED;
    for (info.m_Pos = 0; info.m_Pos < info.m_TextLength; ++info.m_Pos)
        LayoutStep(start, option, info);
    return false;
}

float KS_Font::RenderTextPartial(float visibleWidth, const KSS_FontRenderOption& option,
                                 const std::vector<float>& positions, bool editing, int32_t caret, float scroll)
{
    KSS_FontRenderInfo info = InfoOf(option);
    LayoutStart start;
    const LayoutResult result = BeginLayout(option, info, start, scroll);
    if (result == LAYOUT_REUSED)
        return scroll;
    if (result == LAYOUT_NONE)
        return 0.0f;

    // The scroll window: the caret stays in view.
    const int32_t n = static_cast<int32_t>(positions.size());
    const float w = visibleWidth;
    const bool centred = (option.m_Flags & FONT_CENTER) != 0;
    const bool right = !centred && (option.m_Flags & FONT_RIGHT);
    float newScroll = 0.0f;
    int32_t first = 0;
    if (editing && n > 0 && caret >= 0 && caret < n) {
        const float q = positions[static_cast<size_t>(caret)];
        if (centred) {
            // Centred text scrolls only once the caret is more than 40% of the field away from the
            // text's midpoint. The scroll is twice that excess, and moving further out never
            // lowers it.
            const float h = positions[static_cast<size_t>(n - 1)] * 0.5f;
            const float band = w * 0.4f;
            if (q >= h)
                newScroll = q - h >= band ? std::max(scroll, (q - h - band) * 2.0f) : 0.0f;
            else
                newScroll = h - q >= band ? std::min(scroll, (band - (h - q)) * 2.0f) : 0.0f;
        } else if (!right) {
            // Left-aligned text keeps the caret between 10% and 90% of the field. With w = 200 and
            // scroll 0, a caret at 190 gives a target of 10, and the scroll snaps to the first
            // position at or past it. Right-aligned text never scrolls.
            const float target = q >= scroll + 0.9f * w ? q - 0.9f * w : q <= scroll + 0.1f * w ? q - 0.1f * w : scroll;
            newScroll = target;
            for (int32_t i = 0; i < n; ++i)
                if (positions[static_cast<size_t>(i)] >= target) {
                    first = i;
                    newScroll = positions[static_cast<size_t>(i)];
                    break;
                }
        }
    }

    // Characters before the first drawn one are passed over without markup or pen movement.
    for (int32_t i = 0; i < first && info.m_Pos < info.m_TextLength; ++i)
        info.m_Pos += LeadLength(static_cast<uint8_t>(info.m_Text[info.m_Pos]), info.m_TextLength - info.m_Pos);
    for (int32_t i = first; info.m_Pos < info.m_TextLength; ++info.m_Pos, ++i) {
        // Drawing stops when `positions` runs out, or, for left-aligned text, when the next
        // position passes the right edge of the window. A single entry never stops it.
        if (n > 1 && (i + 1 >= n || (!centred && !right && positions[static_cast<size_t>(i + 1)] >= newScroll + w)))
            break;
        LayoutStep(start, option, info);
    }
    return newScroll;
}

// The pen walk of measuring: each glyph advances at c0 times the size factor in effect.
// `positions`, when given, gets the pen after every glyph. Returns the last glyph's scale.
float KS_Font::WalkAdvances(const char* text, uint32_t flags, float c0, int32_t spacing, float& penX,
                            std::vector<float>* positions)
{
    // Tabs use `c`, the last glyph's scale, just as LayoutStep uses m_TabScale. Only glyphs push
    // positions; tags and tabs push none, and zero-advance marks repeat the previous one.
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    KSS_FontRenderInfo info = StartInfo(0.0f, 0.0f, text, kWhite, flags, spacing);
    float c = c0;
    for (info.m_Pos = 0; info.m_Pos < info.m_TextLength; ++info.m_Pos) {
        const KSS_CharInfo* glyph = BeginRenderingFont(c, info);
        if (!glyph)
            continue;
        c = c0 * info.m_Size;
        if (glyph->m_HoriAdvance != 0 && info.m_Size > 0.0f)
            info.m_PenX += static_cast<float>((glyph->m_HoriAdvance >> 6) + spacing) * c;
        if (positions)
            positions->push_back(info.m_PenX);
    }
    penX = info.m_PenX;
    return c;
}

std::pair<float, float> KS_Font::MeasureText(const char* text, uint32_t flags, float size, float scale,
                                             int32_t spacing)
{
    // With a size, c0 is the pixel size over the ppem, times `scale`. Without one, c0 is `scale`
    // alone. The height returned is the size, or else the last glyph's scale times the line
    // height.
    const float c0 = size > 0.0f && m_YPpem ? size / static_cast<float>(m_YPpem) * scale : scale;
    float width = 0.0f;
    const float c = WalkAdvances(text, flags, c0, spacing, width, nullptr);
    return {width, size > 0.0f ? size : c * m_LineHeight};
}

float KS_Font::GetCharPositions(uint32_t flags, const char* text, std::vector<float>& positions, float size,
                                int32_t spacing)
{
    positions.clear();
    // The leading 0 makes positions[i] the pen before the i-th glyph. There is no `scale` here, so
    // positions are in unscaled size units.
    positions.push_back(0.0f);
    const float c0 = size > 0.0f && m_YPpem ? size / static_cast<float>(m_YPpem) : 1.0f;
    float width = 0.0f;
    const float c = WalkAdvances(text, flags, c0, spacing, width, &positions);
    return size > 0.0f ? size : c * m_LineHeight;
}

std::string KS_Font::WrapText(uint32_t flags, const char* text, float maxWidth, float size, int32_t spacing,
                              std::string& rest)
{
    const char* s = text ? text : "";
    // One leading space is dropped, and a lone " " gives an empty line.
    if (s[0] == ' ') {
        if (s[1] == '\0')
            return std::string();
        ++s;
    }
    const size_t length = std::strlen(s);

    struct Tag {
        size_t m_Offset;
        size_t m_Length;
        std::string m_Rebuilt;
        std::string m_Name;
        bool m_Open;
    };
    std::vector<Tag> tags;
    // Only complete color, b and size tags are recorded, each rebuilt in plain form: "<b >"
    // becomes "<b>". Any other '<' moves the scan on by one byte.
    for (size_t i = 0; i < length;) {
        KSS_FontTag tag;
        if (s[i] == '<')
            ParseTag(tag, s + i, static_cast<int32_t>(length - i));
        if (tag.m_Length > 0 && (tag.m_Name == "color" || tag.m_Name == "b" || tag.m_Name == "size")) {
            std::string rebuilt = std::string("<") + (tag.m_IsOpen ? "" : "/") + tag.m_Name +
                                  (tag.m_Value.empty() ? "" : "=" + tag.m_Value) + ">";
            tags.push_back({i, static_cast<size_t>(tag.m_Length), rebuilt, tag.m_Name, tag.m_IsOpen});
            i += static_cast<size_t>(tag.m_Length);
        } else {
            ++i;
        }
    }
    // The tags open at a break start the next line again, in opening order.
    auto reopened = [](const std::vector<const Tag*>& open) {
        std::string prefix;
        for (const Tag* tag : open)
            prefix += tag->m_Rebuilt;
        return prefix;
    };

    std::string line;
    std::vector<const Tag*> open;
    bool spaceSeen = false;
    size_t lineAtSpace = 0, afterSpace = 0;
    std::vector<const Tag*> openAtSpace;
    size_t nextTag = 0;
    for (size_t i = 0; i < length;) {
        if (nextTag < tags.size() && tags[nextTag].m_Offset == i) {
            const Tag& tag = tags[nextTag++];
            line += tag.m_Rebuilt;
            if (tag.m_Open) {
                open.push_back(&tag);
            } else {
                // A close removes the latest open tag of the same name, and std::next(it).base()
                // turns the reverse iterator into that element. An unmatched close is ignored.
                for (auto it = open.rbegin(); it != open.rend(); ++it)
                    if ((*it)->m_Name == tag.m_Name) {
                        open.erase(std::next(it).base());
                        break;
                    }
            }
            i += tag.m_Length;
            continue;
        }
        const uint8_t lead = static_cast<uint8_t>(s[i]);
        // A cut sequence or a lead byte of another form takes the rest of the text as one piece.
        size_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : length - i;
        n = std::min(n, length - i);
        const char c = s[i];
        // A backslash byte is copied without a width check. The character after it is handled
        // normally on the next step.
        if (c == '\\') {
            line.append(s + i, n);
            i += n;
            continue;
        }
        if (c == '\n') {
            rest = reopened(open) + (s + i + 1);
            return line;
        }
        // The whole prefix up to and including this character is measured from the text's start,
        // tags included, so size tags count toward the width.
        const float w = MeasureText(std::string(s, i + n).c_str(), flags | FONT_OUTLINE, size, 1.0f, spacing).first;
        if (w > maxWidth) {
            // The break goes at the last space: the line ends before it, and `rest` restarts after
            // it with the tags that were open there. With no space, the break falls before this
            // character; if that is the first character, the line is empty and `rest` holds all
            // the text.
            if (spaceSeen) {
                line.resize(lineAtSpace);
                rest = reopened(openAtSpace) + (s + afterSpace);
            } else {
                rest = reopened(open) + (s + i);
            }
            return line;
        }
        // The break point is taken before the space is appended, so a break drops the space. A
        // '\r' is dropped too.
        if (c == ' ') {
            spaceSeen = true;
            lineAtSpace = line.size();
            afterSpace = i + 1;
            openAtSpace = open;
            line += ' ';
        } else if (c != '\r') {
            line.append(s + i, n);
        }
        i += n;
    }
    // When all the text fits, `rest` is not assigned and keeps whatever the caller passed in.
    return line;
}

}  // namespace ks::font
