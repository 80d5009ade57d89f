// Glyph effects: emboldening, the stroked outline, the blur with three box passes, and the
// coverage images written to the glyph page.
#include "font/KS_Font.h"

#include "base/Logger.h"
#include "font/KS_FontManager.h"
#include "renderer/KS_WritableTexture.h"

#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ks::font {

using ks::base::Logger;

namespace {

// Row y (from the top) of a bitmap, whichever way its rows are stored.
const uint8_t* BitmapRow(const FT_Bitmap& bitmap, uint32_t y)
{
    // A negative pitch is read as rows stored bottom-up, so row y from the top is found (rows - 1
    // - y) rows into the buffer; with 10 rows and pitch -4, row 0 starts at byte 36.
    const int32_t pitch = bitmap.pitch;
    if (pitch >= 0)
        return bitmap.buffer + static_cast<size_t>(y) * static_cast<size_t>(pitch);
    return bitmap.buffer + static_cast<size_t>(bitmap.rows - 1 - y) * static_cast<size_t>(-pitch);
}

// Halving rounded down, also below zero.
int32_t FloorHalf(int32_t value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }


// One box pass along lines of `count` values `step` apart; values beyond either end repeat
// the end value, so a line shorter than the box reads nothing outside itself.
void BoxLine(const uint32_t* source, uint32_t* destination, uint32_t count, size_t step, int32_t radius)
{
    // The window for x holds x - radius to x + radius, so each result is a plain average of 2r + 1
    // values. The callers skip empty lines, so count is at least 1 here.
    const float k = 1.0f / static_cast<float>(2 * radius + 1);
    const int64_t last = static_cast<int64_t>(count) - 1;
    auto at = [&](int64_t i) { return static_cast<int64_t>(source[static_cast<size_t>(i) * step]); };
    const int64_t first = at(0);
    const int64_t end = at(last);
    // The running sum starts as the window for x = -1: r + 1 copies of the first value plus values
    // 0 to r - 1. Each step then adds the value entering on the right and drops the one leaving on
    // the left.
    int64_t sum = (radius + 1) * first;
    for (int64_t i = 0; i < radius; ++i)
        sum += at(std::min(i, last));
    for (int64_t x = 0; x <= last; ++x) {
        // Worked case: values 10, 20, 30 with radius 1 start at sum 30 and give sums 40, 60 and
        // 80, written as 13, 20 and 27. The last one is 20 + 30 + 30, with the end value repeated.
        sum += (x + radius <= last ? at(x + radius) : end) - (x - radius - 1 >= 0 ? at(x - radius - 1) : first);
        destination[static_cast<size_t>(x) * step] = static_cast<uint32_t>(std::round(static_cast<float>(sum) * k));
    }
}

// Emboldening moves the outline only: advance and metrics stay those of the regular glyph.
void Embolden(FT_Face face, int8_t boldLevel)
{
    // The strength is in 26.6 units and equals boldLevel percent of the x ppem: 32 ppem at level 1
    // gives 2048 / 100 = 20, about 0.31 px. Glyphs that are not outlines are left unchanged.
    const FT_Pos strength = static_cast<FT_Pos>(face->size->metrics.x_ppem) * boldLevel * 64 / 100;
    if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_Outline_EmboldenXY(&face->glyph->outline, strength, strength);
}

}  // namespace

void KSS_GlyphImage::Release()
{
    // Each handle is freed at most once and then cleared, so a later Release or the destructor
    // does nothing more.
    if (m_Glyph)
        FT_Done_Glyph(m_Glyph);
    if (m_Stroker)
        FT_Stroker_Done(m_Stroker);
    m_Glyph = nullptr;
    m_Stroker = nullptr;
    m_Bitmap = FT_Bitmap{};
    m_Left = m_HoriBearingY = m_HoriAdvance = 0;
    m_Stroked = false;
}

// On success, `image` holds a coverage bitmap. An unstroked image shares the face's glyph slot and
// lasts only until the next load on that face. A stroked image is owned by image.m_Glyph.
FT_Error KS_Font::LoadGlyphImage(KSS_FontFace& record, FT_UInt index, int8_t boldLevel, int8_t keyOutline,
                                 int8_t outlineLevel, KSS_GlyphImage& image)
{
    FT_Face face = record.m_Face;
    FT_GlyphSlot slot = face->glyph;
    const bool stroke = keyOutline > 0;
    // For bold or stroke, the outline is loaded unrendered (FT_LOAD_NO_BITMAP also passes over
    // embedded bitmaps) so it can be changed first. Otherwise FreeType renders the glyph during
    // the load.
    FT_Error error = FT_Load_Glyph(face, index, boldLevel > 0 || stroke ? FT_LOAD_NO_BITMAP : FT_LOAD_RENDER);
    if (error != 0)
        return error;
    // The metrics are read before Embolden changes the outline.
    image.m_HoriBearingY = static_cast<int32_t>(slot->metrics.horiBearingY);
    image.m_HoriAdvance = static_cast<int32_t>(slot->metrics.horiAdvance);
    if (boldLevel > 0)
        Embolden(face, boldLevel);
    if (!stroke) {
        // A bold glyph has to be rendered after emboldening. A plain one was already rendered by
        // FT_LOAD_RENDER.
        if (boldLevel > 0 && (error = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL)) != 0)
            return error;
        image.m_Bitmap = slot->bitmap;
        image.m_Left = slot->bitmap_left;
        return 0;
    }

    // The outline widened by the radius on every side, rendered from the stroked glyph.
    FT_Glyph glyph = nullptr;
    // The copy belongs to the image, so its bitmap outlives later loads into the slot, such as the
    // fill load in WriteGlyph.
    if ((error = FT_Get_Glyph(slot, &glyph)) != 0)
        return error;
    image.m_Glyph = glyph;
    FT_Stroker stroker = nullptr;
    if (FT_Stroker_New(KS_FontManager::GetInstance()->GetLibrary(), &stroker) == 0) {
        // The radius is outlineLevel whole pixels in 26.6 units, with round caps and joins;
        // 0x10000 is a miter limit of 1.0 in 16.16.
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(outlineLevel) * 64, FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0x10000);
        image.m_Stroker = stroker;
    }
    // Only the outside border is kept. With destroy set, FreeType replaces the glyph in
    // image.m_Glyph, so Release always frees the current object.
    error = FT_Glyph_StrokeBorder(&image.m_Glyph, stroker, 0, 1);
    if (error == 0)
        error = FT_Glyph_To_Bitmap(&image.m_Glyph, FT_RENDER_MODE_NORMAL, nullptr, 1);
    if (error != 0)
        return error;
    FT_BitmapGlyph bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(image.m_Glyph);
    image.m_Bitmap = bitmapGlyph->bitmap;
    image.m_Left = bitmapGlyph->left;
    image.m_Stroked = true;
    return 0;
}

// The fill uses the same emboldening as LoadGlyphImage, so it matches the glyph under the stroke.
// The result is left in face->glyph->bitmap.
FT_Error KS_Font::LoadFillImage(KSS_FontFace& record, FT_UInt index, int8_t boldLevel)
{
    FT_Face face = record.m_Face;
    if (boldLevel <= 0)
        return FT_Load_Glyph(face, index, FT_LOAD_RENDER);
    FT_Error error = FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP);
    if (error != 0)
        return error;
    Embolden(face, boldLevel);
    return FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
}

void KS_Font::WriteGlyph(const KSS_GlyphKey& key, KSS_FontFace& record, FT_UInt index, int8_t boldLevel,
                         int8_t blurLevel, uint32_t margin, KSS_GlyphImage& image, uint32_t width, uint32_t height)
{
    if (key.m_Blur > 0) {
        // The blurred coverage in red only; nothing is written without a page.
        if (!RenderFontToImageBuffer(image.m_Bitmap.width, image.m_Bitmap.rows, margin, image.m_Bitmap))
            return;
        // The blur reads width * height values laid out as RenderFontToImageBuffer builds them:
        // the bitmap plus `margin` on every side.
        GaussianBlur3Box(m_TexelBuffer, m_BlurBuffer, width, height, blurLevel);
        // This keeps every texel within one 8-bit channel before the buffer is written as bytes.
        for (uint32_t i = 0; i < width * height; ++i)
            m_BlurBuffer[i] = std::min(m_BlurBuffer[i], 255u);
        if (m_CurrentPage)
            m_CurrentPage->WriteImage(static_cast<int32_t>(m_PenX), static_cast<int32_t>(m_PenY),
                                      static_cast<int32_t>(width), static_cast<int32_t>(height),
                                      reinterpret_cast<const uint8_t*>(m_BlurBuffer));
        return;
    }
    // Without a stroke the outline and the fill are one image; a stroked glyph's fill is the
    // glyph rendered again without it.
    FT_Bitmap fill = image.m_Bitmap;
    if (image.m_Stroked) {
        const FT_Error error = LoadFillImage(record, index, boldLevel);
        // If the fill fails to load, the texels carry the outline coverage only.
        fill = error == 0 ? record.m_Face->glyph->bitmap : FT_Bitmap{};
        if (error != 0)
            Logger::Report(nullptr, "ks::font::KS_Font::GetCharInfo",
                           "# FT_Load_Glyph() Failed. [result: %d, char: %d, glyphIndex: %u]", static_cast<int>(error),
                           key.m_Char, static_cast<unsigned>(index));
    }
    if (!RenderOutlineFontToTexture(width, height, image.m_Bitmap, fill))
        Logger::Report(nullptr, "ks::font::KS_Font::GetCharInfo", "RenderOutlineFontToTexture() Failed. %d", key.m_Char);
}

// Each texel is outline * 256 + fill, so the outline coverage sits in the second byte and the fill
// in the lowest: o = 200, f = 50 gives 0xC832. An unstroked glyph passes one bitmap as both, so
// its two bytes are equal.
bool KS_Font::RenderOutlineFontToTexture(uint32_t width, uint32_t height, const FT_Bitmap& outline,
                                         const FT_Bitmap& fill)
{
    if (!GrowBuffer(m_TexelBuffer, m_TexelCapacity, width * height))
        return false;
    uint32_t* texels = m_TexelBuffer;
    switch (outline.pixel_mode) {
    case FT_PIXEL_MODE_NONE:
    case FT_PIXEL_MODE_GRAY: {
        // The fill centred in the outline's cell, with signed offsets and clipped to it.
        const int32_t dx = FloorHalf(static_cast<int32_t>(width) - static_cast<int32_t>(fill.width));
        const int32_t dy = FloorHalf(static_cast<int32_t>(height) - static_cast<int32_t>(fill.rows));
        for (uint32_t y = 0; y < height; ++y) {
            // Rows and columns outside either bitmap, or a null buffer, read as zero coverage.
            const uint8_t* outlineRow = y < outline.rows && outline.buffer ? BitmapRow(outline, y) : nullptr;
            const int32_t fy = static_cast<int32_t>(y) - dy;
            const uint8_t* fillRow = fy >= 0 && static_cast<uint32_t>(fy) < fill.rows && fill.buffer
                                         ? BitmapRow(fill, static_cast<uint32_t>(fy))
                                         : nullptr;
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t o = outlineRow && x < outline.width ? outlineRow[x] : 0;
                const int32_t fx = static_cast<int32_t>(x) - dx;
                const uint32_t f = fillRow && fx >= 0 && static_cast<uint32_t>(fx) < fill.width ? fillRow[fx] : 0;
                texels[y * width + x] = o * 256 + f;
            }
        }
        break;
    }
    case FT_PIXEL_MODE_MONO:
        // A mono bitmap is not decoded: the whole cell is set to full coverage in every byte.
        std::fill(texels, texels + width * height, 0xFFFFFFFFu);
        break;
    default:
        Logger::Report(nullptr, "ks::font::KS_Font::RenderOutlineFontToTexture", "#  Unknown bitmap type [%d]",
                       static_cast<int>(outline.pixel_mode));
        // Not the texels of an earlier glyph.
        std::fill(texels, texels + width * height, 0u);
        break;
    }
    // Without a page, the texels are built but nothing is written and the call reports failure.
    if (!m_CurrentPage)
        return false;
    return m_CurrentPage->WriteImage(static_cast<int32_t>(m_PenX), static_cast<int32_t>(m_PenY),
                                     static_cast<int32_t>(width), static_cast<int32_t>(height),
                                     reinterpret_cast<const uint8_t*>(texels));
}

bool KS_Font::RenderFontToImageBuffer(uint32_t width, uint32_t rows, uint32_t margin, const FT_Bitmap& bitmap)
{
    const uint32_t w = width + 2 * margin;
    const uint32_t h = rows + 2 * margin;
    const uint32_t count = w * h;
    if (!GrowBuffer(m_TexelBuffer, m_TexelCapacity, count) || !GrowBuffer(m_BlurBuffer, m_BlurCapacity, count))
        return false;
    // Both buffers are cleared for the padded size. This leaves the margin at zero and gives the
    // blur scratch space no values from an earlier glyph.
    std::memset(m_TexelBuffer, 0, static_cast<size_t>(count) * sizeof(uint32_t));
    std::memset(m_BlurBuffer, 0, static_cast<size_t>(count) * sizeof(uint32_t));
    // When `width` or `rows` exceed the bitmap, the copy stops at the bitmap's edges.
    const uint32_t copyRows = std::min(rows, static_cast<uint32_t>(bitmap.rows));
    const uint32_t copyWidth = std::min(width, static_cast<uint32_t>(bitmap.width));
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_NONE:
    case FT_PIXEL_MODE_GRAY:
        if (bitmap.buffer)
            for (uint32_t y = 0; y < copyRows; ++y) {
                const uint8_t* row = BitmapRow(bitmap, y);
                for (uint32_t x = 0; x < copyWidth; ++x)
                    m_TexelBuffer[(margin + y) * w + margin + x] = row[x];
            }
        break;
    case FT_PIXEL_MODE_MONO:
        // A mono bitmap fills its whole width x rows area with 255 and reads no bits.
        for (uint32_t y = 0; y < rows; ++y)
            for (uint32_t x = 0; x < width; ++x)
                m_TexelBuffer[(margin + y) * w + margin + x] = 255;
        break;
    default:
        Logger::Report(nullptr, "ks::font::KS_Font::RenderFontToImageBuffer", "#  Unknown bitmap type [%d]",
                       static_cast<int>(bitmap.pixel_mode));
        break;
    }
    // An unknown pixel mode still returns true, with an image that is all zero.
    return true;
}

void KS_Font::BoxRadii(int32_t sigma, int32_t radii[3])
{
    // variance4 is 4 sigma², so the ideal box width for three passes is sqrt(variance4 + 1). lower
    // is the largest odd width at or below it.
    const float variance4 = 4.0f * static_cast<float>(sigma) * static_cast<float>(sigma);
    int32_t lower = static_cast<int32_t>(std::sqrt(variance4 + 1.0f));
    if (lower % 2 == 0)
        --lower;
    // narrow counts the passes that keep the lower width; the rest use lower + 2. For sigma 1:
    // lower = 1 and narrow = round(1.5) = 2, so the radii are 0, 0, 1. For sigma 2 they are 1, 1,
    // 2. For sigma 0 all three are 0, which leaves the image unchanged.
    const int32_t narrow = static_cast<int32_t>(std::round(
        (variance4 - static_cast<float>(lower * (lower + 4)) - 3.0f) * 3.0f / (-4.0f * static_cast<float>(lower + 1))));
    for (int32_t i = 0; i < 3; ++i)
        radii[i] = ((i < narrow ? lower : lower + 2) - 1) / 2;
}

void KS_Font::GaussianBlur3Box(uint32_t* a, uint32_t* b, uint32_t width, uint32_t height, int32_t sigma)
{
    int32_t radii[3];
    BoxRadii(sigma, radii);
    // With an empty image the function returns before either buffer is touched, so `b` is left
    // unwritten.
    const size_t bytes = static_cast<size_t>(width) * height * sizeof(uint32_t);
    if (bytes == 0)
        return;
    std::memcpy(b, a, bytes);
    // The passes alternate between the two buffers: horizontal then vertical for each radius. The
    // final vertical pass lands in `b`, and `a` ends up holding an intermediate image.
    BoxBlurH(b, a, width, height, radii[0]);
    BoxBlurV(a, b, width, height, radii[0]);
    std::memcpy(a, b, bytes);
    BoxBlurH(a, b, width, height, radii[1]);
    BoxBlurV(b, a, width, height, radii[1]);
    std::memcpy(b, a, bytes);
    BoxBlurH(b, a, width, height, radii[2]);
    BoxBlurV(a, b, width, height, radii[2]);
}

void KS_Font::BoxBlurH(const uint32_t* source, uint32_t* destination, uint32_t width, uint32_t height,
                       int32_t radius)
{
    if (width == 0)
        return;
    // Rows are contiguous, so each row is one line with a step of 1. A negative radius is treated
    // as 0, which makes the pass a copy.
    for (uint32_t y = 0; y < height; ++y)
        BoxLine(source + static_cast<size_t>(y) * width, destination + static_cast<size_t>(y) * width, width, 1,
                std::max(radius, 0));
}

void KS_Font::BoxBlurV(const uint32_t* source, uint32_t* destination, uint32_t width, uint32_t height,
                       int32_t radius)
{
    if (height == 0)
        return;
    // A column starts at offset x and steps by the row width.
    for (uint32_t x = 0; x < width; ++x)
        BoxLine(source + x, destination + x, height, width, std::max(radius, 0));
}

}  // namespace ks::font
