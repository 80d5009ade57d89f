// Glyph effects: the box passes and the three-box blur as pure tables, then bold, outline and
// blur glyphs as their pages hold them.
#include "FontTest.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

using kstest::FaceSpec;
using kstest::Key;
using kstest::ReferenceFace;
using ks::font::KS_Font;
using ks::font::KSS_CharInfo;

namespace {

// One channel of a glyph's texels.
std::vector<uint8_t> Channel(const KSS_CharInfo& glyph, int channel)
{
    const std::vector<uint8_t> texels = kstest::GlyphTexels(glyph);
    std::vector<uint8_t> values;
    for (size_t i = channel; i < texels.size(); i += 4)
        values.push_back(texels[i]);
    return values;
}

uint32_t Sum(const std::vector<uint8_t>& values) { return std::accumulate(values.begin(), values.end(), 0u); }

}  // namespace

TEST(BoxBlur, RadiiPerSigma)
{
    struct Case {
        int32_t sigma;
        int32_t radii[3];
    };
    const Case cases[] = {{0, {0, 0, 0}}, {1, {0, 0, 1}}, {2, {1, 1, 2}}, {3, {2, 2, 3}},
                          {4, {3, 3, 4}}, {5, {4, 4, 5}}, {8, {7, 7, 8}}};
    for (const Case& c : cases) {
        int32_t radii[3] = {-1, -1, -1};
        KS_Font::BoxRadii(c.sigma, radii);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(radii[i], c.radii[i]) << "sigma " << c.sigma << " pass " << i;
    }
}

// Each row is averaged over 2r + 1 values with the edge values repeated beyond the edges; a
// row shorter than the box reads nothing outside itself.
TEST(BoxBlur, HorizontalPassRows)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> row;
        int32_t radius;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"radius 0 copies", {1, 7, 200}, 0, {1, 7, 200}},
        {"impulse", {0, 0, 9, 0, 0}, 1, {0, 3, 3, 3, 0}},
        {"left edge repeats", {9, 0, 0, 0, 0}, 1, {6, 3, 0, 0, 0}},
        {"right edge repeats", {0, 0, 0, 0, 9}, 1, {0, 0, 0, 3, 6}},
        {"flat stays flat", {50, 50, 50, 50}, 2, {50, 50, 50, 50}},
        {"rounded to nearest", {0, 0, 2, 0, 0}, 1, {0, 1, 1, 1, 0}},
        {"one value", {5}, 2, {5}},
        {"shorter than the box", {0, 10}, 3, {4, 6}},
        {"wide radius", {0, 0, 0, 70, 0, 0, 0}, 3, {10, 10, 10, 10, 10, 10, 10}},
    };
    for (const Case& c : cases) {
        const uint32_t width = static_cast<uint32_t>(c.row.size());
        // Two rows: the second is the first doubled, to show rows stay apart.
        std::vector<uint32_t> source(c.row);
        for (uint32_t v : c.row)
            source.push_back(v * 2);
        std::vector<uint32_t> destination(source.size(), 12345);
        KS_Font::BoxBlurH(source.data(), destination.data(), width, 2, c.radius);
        for (uint32_t x = 0; x < width; ++x) {
            EXPECT_EQ(destination[x], c.expected[x]) << c.name << " x " << x;
            EXPECT_NEAR(static_cast<double>(destination[width + x]), 2.0 * c.expected[x], 1.0) << c.name << " x " << x;
        }

        // The vertical pass does the same down a column.
        std::vector<uint32_t> column(width * 3, 0), out(width * 3, 12345);
        for (uint32_t y = 0; y < width; ++y)
            column[y * 3 + 1] = c.row[y];
        KS_Font::BoxBlurV(column.data(), out.data(), 3, width, c.radius);
        for (uint32_t y = 0; y < width; ++y) {
            EXPECT_EQ(out[y * 3 + 1], c.expected[y]) << c.name << " y " << y;
            EXPECT_EQ(out[y * 3], 0u) << c.name << " y " << y;
        }
    }
}

TEST(BoxBlur, ThreeBoxes)
{
    const uint32_t w = 9, h = 9;
    auto impulse = [&]() {
        std::vector<uint32_t> image(w * h, 0);
        image[4 * w + 4] = 255;
        return image;
    };
    // Sigma 0: three radius-0 passes leave the image as it was.
    std::vector<uint32_t> a = impulse(), b(w * h, 77);
    KS_Font::GaussianBlur3Box(a.data(), b.data(), w, h, 0);
    EXPECT_EQ(b, impulse());

    // Sigma 1: only the last pass spreads, by one pixel: 255 / 3 / 3 over a 3 x 3 square.
    a = impulse();
    KS_Font::GaussianBlur3Box(a.data(), b.data(), w, h, 1);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const bool spread = x >= 3 && x <= 5 && y >= 3 && y <= 5;
            EXPECT_EQ(b[y * w + x], spread ? 28u : 0u) << x << "," << y;
        }

    // Sigma 2 spreads further, symmetrically, and keeps about the same total.
    a = impulse();
    KS_Font::GaussianBlur3Box(a.data(), b.data(), w, h, 2);
    uint32_t total = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            total += b[y * w + x];
            EXPECT_EQ(b[y * w + x], b[(h - 1 - y) * w + (w - 1 - x)]);
        }
    EXPECT_GT(b[4 * w + 0], 0u);
    EXPECT_NEAR(static_cast<double>(total), 255.0, 40.0);

    // Tiny images stay inside themselves.
    std::vector<uint32_t> one = {200}, scratch = {0};
    KS_Font::GaussianBlur3Box(one.data(), scratch.data(), 1, 1, 4);
    EXPECT_EQ(scratch[0], 200u);
}

class GlyphEffects : public kstest::FontTest {};

// Bold in the key does nothing when the face's "bold" is 0; with a bold face the glyph grows
// but keeps the advance and metrics of the regular glyph.
TEST_F(GlyphEffects, Bold)
{
    FaceSpec plain, bold;
    plain.m_Size = bold.m_Size = 32;
    bold.m_Bold = 6;
    KS_Font* regularFont = Font(plain);
    KS_Font* boldFont = Font(bold);
    ASSERT_TRUE(regularFont && boldFont);
    const KSS_CharInfo* regular = regularFont->GetCharInfo(Key('H'));
    const KSS_CharInfo* keyOnly = regularFont->GetCharInfo(Key('H', 1));
    ASSERT_TRUE(regular && keyOnly);
    EXPECT_EQ(keyOnly->m_Width, regular->m_Width);
    EXPECT_EQ(Channel(*keyOnly, 0), Channel(*regular, 0));

    const KSS_CharInfo* heavy = boldFont->GetCharInfo(Key('H', 1));
    const KSS_CharInfo* unbolded = boldFont->GetCharInfo(Key('H'));
    ASSERT_TRUE(heavy && unbolded);
    EXPECT_EQ(Channel(*unbolded, 0), Channel(*regular, 0));
    // Strength 32 x 6 x 64 / 100 = 122 units: about two pixels wider.
    EXPECT_GE(heavy->m_Width, regular->m_Width + 1);
    EXPECT_EQ(heavy->m_HoriAdvance, regular->m_HoriAdvance);
    EXPECT_EQ(heavy->m_HoriBearingY, regular->m_HoriBearingY);
    EXPECT_GT(Sum(Channel(*heavy, 0)), Sum(Channel(*regular, 0)) * 11 / 10);
    // Red and green are one image without an outline.
    EXPECT_EQ(Channel(*heavy, 0), Channel(*heavy, 1));
}

// Outline asked for with the face's "outline" 0: a stroke of radius 0, so the image is the
// glyph itself, in both channels.
TEST_F(GlyphEffects, OutlineOfRadiusZero)
{
    FaceSpec face;
    face.m_Size = 32;
    KS_Font* font = Font(face);
    ASSERT_NE(font, nullptr);
    const KSS_CharInfo* plain = font->GetCharInfo(Key('O'));
    const KSS_CharInfo* stroked = font->GetCharInfo(Key('O', 0, 1));
    ASSERT_TRUE(plain && stroked);
    EXPECT_EQ(stroked->m_Outline, 0);
    EXPECT_NEAR(static_cast<int>(stroked->m_Width), static_cast<int>(plain->m_Width), 1);
    EXPECT_NEAR(static_cast<int>(stroked->m_Height), static_cast<int>(plain->m_Height), 1);
    const std::vector<uint8_t> green = Channel(*stroked, 1);
    EXPECT_NEAR(static_cast<double>(Sum(green)), static_cast<double>(Sum(Channel(*plain, 1))), Sum(green) * 0.05);
}

// A bold outlined glyph: the stroke widens the emboldened shape and the fill is the emboldened
// glyph, centred in the stroked cell.
TEST_F(GlyphEffects, BoldOutline)
{
    FaceSpec face;
    face.m_Size = 32;
    face.m_Bold = 6;
    face.m_Outline = 3;
    KS_Font* font = Font(face);
    ASSERT_NE(font, nullptr);
    const KSS_CharInfo* bold = font->GetCharInfo(Key('H', 1));
    const KSS_CharInfo* both = font->GetCharInfo(Key('H', 1, 1));
    ASSERT_TRUE(bold && both);
    EXPECT_EQ(both->m_Outline, 3);
    EXPECT_NEAR(static_cast<int>(both->m_Width), static_cast<int>(bold->m_Width) + 6, 1);
    EXPECT_EQ(Sum(Channel(*both, 0)), Sum(Channel(*bold, 0)));
    EXPECT_GT(Sum(Channel(*both, 1)), Sum(Channel(*bold, 1)));
}

TEST_F(GlyphEffects, Blur)
{
    FaceSpec sharp, blurred, outlined;
    sharp.m_Size = blurred.m_Size = outlined.m_Size = 32;
    blurred.m_Blur = 2;
    outlined.m_Blur = 2;
    outlined.m_Outline = 2;
    KS_Font* sharpFont = Font(sharp);
    KS_Font* blurFont = Font(blurred);
    KS_Font* outlinedFont = Font(outlined);
    ASSERT_TRUE(sharpFont && blurFont && outlinedFont);
    const KSS_CharInfo* plain = sharpFont->GetCharInfo(Key('I'));
    ASSERT_NE(plain, nullptr);

    // Blur asked for with "blur" 0: margin 0 and an unchanged image, but red only.
    const KSS_CharInfo* noRadius = sharpFont->GetCharInfo(Key('I', 0, 0, 1));
    ASSERT_NE(noRadius, nullptr);
    EXPECT_EQ(noRadius->m_Width, plain->m_Width);
    EXPECT_EQ(Channel(*noRadius, 0), Channel(*plain, 0));
    EXPECT_EQ(Sum(Channel(*noRadius, 1)), 0u);

    // "blur" 2: the image gains two pixels on every side and moves left by them, so it stays
    // centred on the sharp glyph; the coverage spreads but keeps about its total.
    const KSS_CharInfo* soft = blurFont->GetCharInfo(Key('I', 0, 0, 1));
    ASSERT_NE(soft, nullptr);
    EXPECT_EQ(soft->m_Width, plain->m_Width + 4);
    EXPECT_EQ(soft->m_Height, plain->m_Height + 4);
    EXPECT_EQ(soft->m_OffsetX, plain->m_OffsetX - 2);
    EXPECT_EQ(soft->m_HoriAdvance, plain->m_HoriAdvance);
    const std::vector<uint8_t> red = Channel(*soft, 0);
    EXPECT_EQ(Sum(Channel(*soft, 1)), 0u);
    EXPECT_EQ(Sum(Channel(*soft, 2)) + Sum(Channel(*soft, 3)), 0u);
    EXPECT_GT(red[0 * soft->m_Width + soft->m_Width / 2], 0);  // the margin row is reached
    EXPECT_NEAR(static_cast<double>(Sum(red)), static_cast<double>(Sum(Channel(*plain, 0))),
                Sum(Channel(*plain, 0)) * 0.05);
    EXPECT_LT(*std::max_element(red.begin(), red.end()), 255);

    // Blur with outline: the stroked image is blurred as one image, red only.
    const KSS_CharInfo* glow = outlinedFont->GetCharInfo(Key('I', 0, 1, 1));
    const KSS_CharInfo* stroked = outlinedFont->GetCharInfo(Key('I', 0, 1));
    ASSERT_TRUE(glow && stroked);
    EXPECT_EQ(glow->m_Width, stroked->m_Width + 4);
    EXPECT_EQ(Sum(Channel(*glow, 1)), 0u);
    EXPECT_NEAR(static_cast<double>(Sum(Channel(*glow, 0))), static_cast<double>(Sum(Channel(*stroked, 1))),
                Sum(Channel(*stroked, 1)) * 0.05);
}
