// Text layout: markup tags, glyph quads, alignment, fitting, measuring, caret positions, line
// wrapping, the edit-field scroll, the layout cache's reuse and invalid UTF-8. Expected numbers
// come from the glyph records.
#include "FontTest.h"

#include "support/LogCapture.h"

#include <cmath>
#include <string>
#include <vector>

using kstest::FaceSpec;
using kstest::Key;
using kstest::LogCapture;
using ks::font::KS_Font;
using ks::font::KSS_CharInfo;
using ks::font::KSS_FontRenderInfo;
using ks::font::KSS_FontRenderOption;
using ks::font::KSS_FontTag;
using ks::font::KSS_GlyphQuad;
using ks::font::KSS_TextBatch;

namespace {

const float kPi = 3.14159265358979f;

// One laid-out glyph as its six vertices hold it.
struct Laid {
    float left, top, right, bottom;
    float colour[4];
    float colour2[4];
};

// Finds the batch the merger keeps under this exact text and returns an empty list when there is
// none. Each vertex set must hold three position floats, two texture floats and four floats for
// each colour per vertex. Every six vertices make one glyph quad, and the glyphs of each vertex
// set are returned in turn.
std::vector<Laid> LaidOut(KS_Font* font, const std::string& text)
{
    std::vector<Laid> glyphs;
    auto found = font->GetVertexMerger()->m_Batches.find(text);
    if (found == font->GetVertexMerger()->m_Batches.end())
        return glyphs;
    for (auto& entry : found->second.m_VertexSets) {
        const ks::font::KSS_FontVertexSet& set = entry.second;
        EXPECT_EQ(set.m_Positions.size(), static_cast<size_t>(set.m_VertexCount) * 3);
        EXPECT_EQ(set.m_TexCoords.size(), static_cast<size_t>(set.m_VertexCount) * 2);
        EXPECT_EQ(set.m_Colours.size(), static_cast<size_t>(set.m_VertexCount) * 4);
        EXPECT_EQ(set.m_Colours2.size(), static_cast<size_t>(set.m_VertexCount) * 4);
        // The bound v + 5 < count takes only complete groups of six. With 12 vertices, v is 0 and
        // 6 and gives two glyphs; any leftover vertices are ignored.
        for (int32_t v = 0; v + 5 < set.m_VertexCount; v += 6) {
            Laid g;
            // The first vertex of a quad is its top-left corner, so it gives the left and top
            // edges.
            g.left = set.m_Positions[v * 3];
            g.top = set.m_Positions[v * 3 + 1];
            // Vertex v + 5 is the sixth vertex, the bottom-right corner, whose x and y give the
            // right and bottom edges.
            g.right = set.m_Positions[(v + 5) * 3];
            g.bottom = set.m_Positions[(v + 5) * 3 + 1];
            for (int c = 0; c < 4; ++c) {
                // Only the first vertex's colours are sampled, on the assumption that all six
                // corners of a quad share them.
                g.colour[c] = set.m_Colours[v * 4 + c];
                g.colour2[c] = set.m_Colours2[v * 4 + c];
            }
            glyphs.push_back(g);
        }
    }
    return glyphs;
}

// Pixel snapping is turned off so that positions stay fractional and can be compared exactly with
// sums of record values; tests that want snapping turn it back on.
KSS_FontRenderOption Option(const char* text, float x = 0.0f, float y = 0.0f)
{
    KSS_FontRenderOption option;
    option.m_Text = text;
    option.m_X = x;
    option.m_Y = y;
    option.m_PixelSnap = false;
    return option;
}

// Exact float comparison works here because the expected channels are values such as 0, 0.5 and 1
// that pass through unchanged.
bool SameColour(const float a[4], const float r, const float g, const float b, const float alpha)
{
    return a[0] == r && a[1] == g && a[2] == b && a[3] == alpha;
}

}  // namespace

// Each case gives the tag's name, value, open or closing state, and its byte length including the
// closing '>'.
TEST(ParseTag, Cases)
{
    struct Case {
        std::string text;
        std::string name;
        std::string value;
        bool open;
        int32_t length;
    };
    // From the table: spaces around '=' and inside the brackets are skipped, quotes around a value
    // are removed, and the value stops at whitespace. Bytes after '>' are not counted. A tag must
    // start at the first byte, so "x<b>" yields length 0.
    const Case cases[] = {
        {"<color=FF0000>", "color", "FF0000", true, 14},
        {"</color>", "color", "", false, 8},
        {"<size = 1.5>", "size", "1.5", true, 12},
        {"<size=\"1.5\">", "size", "1.5", true, 12},
        {"<b>", "b", "", true, 3},
        {"</b>x", "b", "", false, 4},
        {"< b >", "b", "", true, 5},
        {"<color=FF>rest", "color", "FF", true, 10},
        {"<i>x", "i", "", true, 3},
        {"<color=a b>", "color", "a", true, 11},
        {"<color a b>", "color", "a", true, 11},
        {"<color=FF0000 extra=1>", "color", "FF0000", true, 22},
        {"<\"x\" =y>", "y", "", true, 8},
        {"<>x", "", "", true, 2},
        // No complete tag: length 0, whatever was read.
        {"<>", "", "", false, 0},
        {"<b", "", "", false, 0},
        {"<size=2", "", "", false, 0},
        {"<color=\"FF0000>abc", "", "", true, 0},
        {"x<b>", "", "", false, 0},
    };
    for (const Case& c : cases) {
        KSS_FontTag tag;
        // The stale name shows that a failed parse is only checked through its length and open
        // state; its name and value are left as whatever was read.
        tag.m_Name = "stale";
        KS_Font::ParseTag(tag, c.text.c_str(), static_cast<int32_t>(c.text.size()));
        EXPECT_EQ(tag.m_Length, c.length) << c.text;
        if (c.length > 0) {
            EXPECT_EQ(tag.m_Name, c.name) << c.text;
            EXPECT_EQ(tag.m_Value, c.value) << c.text;
        }
        // The open state is checked even on failure. For example, the unterminated quoted colour
        // still reports open with length 0.
        EXPECT_EQ(tag.m_IsOpen, c.open) << c.text;
    }
}

// Rotating 90 degrees about (10, 5) maps a point to (px - dy, py + dx). For example, the corner
// (20, 5) has offsets (10, 0) and lands on (10, 15); the corner (10, 15) has offsets (0, 10) and
// lands on (0, 5).
TEST(GlyphQuads, RotateQuad)
{
    KSS_GlyphQuad quad = {{10, 20, 10, 20}, {5, 5, 15, 15}};
    KS_Font::RotateQuad(quad, 90.0f, 10.0f, 5.0f);
    const float x[4] = {10, 10, 0, 0}, y[4] = {5, 15, 5, 15};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(quad.m_X[i], x[i], 1e-4) << i;
        EXPECT_NEAR(quad.m_Y[i], y[i], 1e-4) << i;
    }
    // A zero angle must leave every coordinate bit-for-bit unchanged, even with a pivot far away,
    // so exact equality is used.
    KSS_GlyphQuad same = {{1.5f, 2, 3, 4}, {5, 6, 7, 8}};
    KS_Font::RotateQuad(same, 0.0f, 100.0f, 100.0f);
    EXPECT_EQ(same.m_X[0], 1.5f);
    EXPECT_EQ(same.m_Y[3], 8.0f);
}

class Layout : public kstest::FontTest {
protected:
    // The base setup must run first, because it provides the font. A fatal ASSERT in SetUp stops
    // the test body from running with a null font.
    void SetUp() override
    {
        FontTest::SetUp();
        m_Font = Font();
        ASSERT_NE(m_Font, nullptr);
    }
    // The glyph's advance in whole pixels and its record.
    float Advance(int32_t c) { return static_cast<float>(m_Font->GetCharInfo(Key(c))->m_HoriAdvance >> 6); }
    // Dereferences the record directly, so the character's record must exist.
    const KSS_CharInfo& Glyph(int32_t c) { return *m_Font->GetCharInfo(Key(c)); }
    // Lays a text out in a draw cycle of its own.
    std::vector<Laid> Render(const KSS_FontRenderOption& option)
    {
        m_Font->RenderText(option);
        std::vector<Laid> glyphs = LaidOut(m_Font, option.m_Text);
        m_Font->DrawText();
        return glyphs;
    }

    KS_Font* m_Font = nullptr;
};

// Where a glyph's quad goes, from its record: pen, bearing, ascender.
TEST_F(Layout, GlyphQuadsFromRecords)
{
    // The outline flag and a green outline colour make the second colour channel observable.
    KSS_FontRenderOption option = Option("Ab", 10.0f, 20.0f);
    option.m_Flags = ks::font::FONT_OUTLINE;
    option.m_OutlineColour[1] = 0.5f;
    const std::vector<Laid> glyphs = Render(option);
    ASSERT_EQ(glyphs.size(), 2u);
    // The outlined text is checked against the records under Key(c, 0, 1), while the plain text
    // below uses Key(c).
    const KSS_CharInfo& a = *m_Font->GetCharInfo(Key('A', 0, 1));
    const KSS_CharInfo& b = *m_Font->GetCharInfo(Key('b', 0, 1));
    // The baseline is the option's y plus the font ascender. The quad top is the baseline minus
    // the bearing in whole pixels, minus the glyph's outline.
    const float baseline = 20.0f + m_Font->m_Ascender;
    EXPECT_EQ(glyphs[0].left, 10.0f + a.m_OffsetX);
    EXPECT_EQ(glyphs[0].top, baseline - (a.m_HoriBearingY >> 6) - a.m_Outline);
    EXPECT_EQ(glyphs[0].right, glyphs[0].left + a.m_Width);
    EXPECT_EQ(glyphs[0].bottom, glyphs[0].top + a.m_Height);
    // The second glyph starts at the pen after 'A', which is x plus A's whole-pixel advance plus
    // b's own offset.
    EXPECT_EQ(glyphs[1].left, 10.0f + (a.m_HoriAdvance >> 6) + b.m_OffsetX);
    // The first colour is the option's default white. The second colour is the outline colour with
    // green 0.5 and alpha 1.
    EXPECT_TRUE(SameColour(glyphs[1].colour, 1, 1, 1, 1));
    EXPECT_TRUE(SameColour(glyphs[1].colour2, 0, 0.5f, 0, 1));
    // The batch's first position is the first quad's first corner.
    const KSS_TextBatch& batch = m_Font->GetVertexMerger()->m_Batches["Ab"];
    EXPECT_TRUE(batch.m_HasFirst);
    EXPECT_EQ(batch.m_FirstX, glyphs[0].left);
    EXPECT_EQ(batch.m_FirstY, glyphs[0].top);

    // Without the outline flag the second colour is all 0; pixel snapping truncates the edges.
    KSS_FontRenderOption plain = Option("A", 10.7f, 20.7f);
    plain.m_PixelSnap = true;
    const std::vector<Laid> snapped = Render(plain);
    ASSERT_EQ(snapped.size(), 1u);
    EXPECT_TRUE(SameColour(snapped[0].colour2, 0, 0, 0, 0));
    EXPECT_EQ(snapped[0].left, std::trunc(10.7f + Glyph('A').m_OffsetX));
    EXPECT_EQ(snapped[0].top, std::trunc(20.7f + m_Font->m_Ascender - (Glyph('A').m_HoriBearingY >> 6)));
}

TEST_F(Layout, ColourMarkup)
{
    // The option colour is green with alpha 0.5 (red and blue set to 0). Tags produce no quads, so
    // four letters give four glyphs.
    KSS_FontRenderOption option = Option("a<color=FF0000>b</color>c<color=80FF0000>d");
    option.m_Colour[0] = 0.0f;
    option.m_Colour[2] = 0.0f;
    option.m_Colour[3] = 0.5f;
    std::vector<Laid> glyphs = Render(option);
    ASSERT_EQ(glyphs.size(), 4u);
    EXPECT_TRUE(SameColour(glyphs[0].colour, 0, 1, 0, 0.5f));
    // FF0000 replaces red, green and blue but keeps the option's alpha of 0.5.
    EXPECT_TRUE(SameColour(glyphs[1].colour, 1, 0, 0, 0.5f));
    EXPECT_TRUE(SameColour(glyphs[2].colour, 0, 1, 0, 0.5f));
    // The top byte is no alpha: red with the current alpha.
    EXPECT_TRUE(SameColour(glyphs[3].colour, 1, 0, 0, 0.5f));

    // Unmatched closes: the first restores the option's colour, later ones change nothing.
    KSS_FontRenderOption closes = Option("</color></color><color=0000FF>x</color></color>y");
    glyphs = Render(closes);
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_TRUE(SameColour(glyphs[0].colour, 0, 0, 1, 1));
    EXPECT_TRUE(SameColour(glyphs[1].colour, 1, 1, 1, 1));
}

// Whatever is no known complete tag is drawn as characters.
TEST_F(Layout, TextThatIsNoTag)
{
    struct Case {
        const char* text;
        size_t glyphs;
    };
    // The "<color=\"FF0000>ab" case counts every byte: 1 + 5 + 1 + 1 + 6 + 1 + 2 = 17 glyphs.
    // "<>x" parses as a tag with an empty name, but the empty name is no known tag, so all three
    // bytes are drawn.
    const Case cases[] = {
        {"<i>x", 4},
        {"a<b", 3},
        {"<color=\"FF0000>ab", 17},
        {"<>x", 3},
        {"<b>x</b>", 1},
        {"<size=2>x", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Render(Option(c.text)).size(), c.glyphs) << c.text;
}

// "size" scales glyphs and advances and keeps the baseline; 0 draws and advances nothing.
TEST_F(Layout, SizeMarkup)
{
    // The middle 'a' is drawn at scale 2, so its size, its offset and its distance above the
    // baseline all double.
    const std::vector<Laid> glyphs = Render(Option("a<size=2>a</size>a", 0.0f, 10.0f));
    ASSERT_EQ(glyphs.size(), 3u);
    const KSS_CharInfo& a = Glyph('a');
    const float baseline = 10.0f + m_Font->m_Ascender;
    EXPECT_EQ(glyphs[1].right - glyphs[1].left, 2.0f * a.m_Width);
    EXPECT_EQ(glyphs[1].bottom - glyphs[1].top, 2.0f * a.m_Height);
    EXPECT_EQ(baseline - glyphs[1].top, 2.0f * (baseline - glyphs[0].top));
    EXPECT_EQ(glyphs[1].left, Advance('a') + 2.0f * a.m_OffsetX);
    // The pens add up as a + 2a, so the third 'a' starts at three advances plus its unscaled
    // offset.
    EXPECT_EQ(glyphs[2].left, 3.0f * Advance('a') + a.m_OffsetX);

    // At size 0 the middle 'a' has no quad and no advance, so the third 'a' lands where the second
    // would.
    const std::vector<Laid> zero = Render(Option("a<size=0>a</size>a"));
    ASSERT_EQ(zero.size(), 2u);
    EXPECT_EQ(zero[1].left, Advance('a') + a.m_OffsetX);
    // A value that is not a number still consumes the tag. The 'a' after it draws nothing, the
    // same as size 0 here.
    EXPECT_EQ(Render(Option("a<size=x>a</size>")).size(), 1u);
}

TEST_F(Layout, TabSpacingAndClip)
{
    // A tab is (xPpem / 2 + 1) x 8 pixels at scale 1: 72 for a 16-pixel font.
    ASSERT_EQ(m_Font->m_XPpem, 16);
    // The tab adds no quad of its own, so only two glyphs appear.
    std::vector<Laid> glyphs = Render(Option("a\tb"));
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[1].left, Advance('a') + 72.0f + Glyph('b').m_OffsetX);

    KSS_FontRenderOption spaced = Option("ab");
    // The spacing is added to the pen after each glyph, so 'b' moves right by exactly 5.
    spaced.m_Spacing = 5;
    glyphs = Render(spaced);
    EXPECT_EQ(glyphs[1].left, Advance('a') + 5.0f + Glyph('b').m_OffsetX);

    // Clipped glyphs are not drawn but still advance the pen.
    KSS_FontRenderOption clipped = Option("abc", 100.0f);
    clipped.m_Flags = ks::font::FONT_CLIP_LEFT;
    // The clip is compared with positions from the text's start, not the screen. With x at 100, a
    // screen edge near Advance('a') would clip nothing, yet 'a' is dropped.
    clipped.m_ClipLeft = Advance('a') + 0.5f;
    glyphs = Render(clipped);
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].left, 100.0f + Advance('a') + Glyph('b').m_OffsetX);
}

TEST_F(Layout, Alignment)
{
    const char* text = "Hello";
    const std::vector<Laid> left = Render(Option(text, 100.0f, 50.0f));
    // The unaligned layout and its measured width are the reference; each case shifts every glyph
    // by a fixed amount.
    const float width = m_Font->MeasureText(text, ks::font::FONT_OUTLINE, 0.0f, 1.0f, 0).first;
    struct Case {
        uint32_t flags;
        float dx, dy;
    };
    // When flags combine, centre wins over right and middle wins over bottom. The left and top
    // flags cause no shift.
    const Case cases[] = {
        {ks::font::FONT_CENTER, -width * 0.5f, 0.0f},
        {ks::font::FONT_RIGHT, -width, 0.0f},
        {ks::font::FONT_CENTER | ks::font::FONT_RIGHT, -width * 0.5f, 0.0f},
        {ks::font::FONT_MIDDLE, 0.0f, -m_Font->m_Height * 0.5f},
        {ks::font::FONT_BOTTOM, 0.0f, -m_Font->m_Height},
        {ks::font::FONT_MIDDLE | ks::font::FONT_BOTTOM, 0.0f, -m_Font->m_Height * 0.5f},
        {ks::font::FONT_LEFT | ks::font::FONT_TOP, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        KSS_FontRenderOption option = Option(text, 100.0f, 50.0f);
        option.m_Flags = c.flags;
        const std::vector<Laid> glyphs = Render(option);
        ASSERT_EQ(glyphs.size(), left.size()) << c.flags;
        for (size_t i = 0; i < glyphs.size(); ++i) {
            EXPECT_FLOAT_EQ(glyphs[i].left, left[i].left + c.dx) << c.flags;
            EXPECT_FLOAT_EQ(glyphs[i].top, left[i].top + c.dy) << c.flags;
        }
    }
}

// A text wider than maxWidth shrinks to it only with the shrink flags.
TEST_F(Layout, ShrinkToFit)
{
    const char* text = "WWWWWWWWWW";
    const float width = m_Font->MeasureText(text, ks::font::FONT_OUTLINE, 0.0f, 1.0f, 0).first;
    ASSERT_GT(width, 100.0f);
    // Example: if the width is 150, k is 100 / 150 ≈ 0.667.
    const float k = 100.0f / width;
    const std::vector<Laid> full = Render(Option(text, 10.0f, 10.0f));
    struct Case {
        uint32_t flags;
        float kx, ky;
    };
    // Without a shrink flag, the text overflows maxWidth unchanged. SHRINK_Y scales heights by the
    // same horizontal factor k, not by any vertical limit.
    const Case cases[] = {{0, 1.0f, 1.0f},
                          {ks::font::FONT_SHRINK_X, k, 1.0f},
                          {ks::font::FONT_SHRINK_Y, 1.0f, k},
                          {ks::font::FONT_SHRINK_X | ks::font::FONT_SHRINK_Y, k, k}};
    for (const Case& c : cases) {
        KSS_FontRenderOption option = Option(text, 10.0f, 10.0f);
        option.m_Flags = c.flags;
        option.m_MaxWidth = 100.0f;
        const std::vector<Laid> glyphs = Render(option);
        ASSERT_EQ(glyphs.size(), full.size());
        for (size_t i = 0; i < glyphs.size(); ++i) {
            EXPECT_NEAR(glyphs[i].left - 10.0f, (full[i].left - 10.0f) * c.kx, 1e-3) << c.flags;
            EXPECT_NEAR(glyphs[i].bottom - glyphs[i].top, (full[i].bottom - full[i].top) * c.ky, 1e-3) << c.flags;
        }
        if (c.kx < 1.0f) {
            // The scaled pen end, meaning the last glyph's left minus its scaled offset plus its
            // scaled advance, lands exactly on maxWidth.
            EXPECT_NEAR(glyphs.back().left - 10.0f - Glyph('W').m_OffsetX * c.kx + Advance('W') * c.kx, 100.0f, 1e-3);
        }
    }
}

// Italic leans the top right and keeps the baseline; rotation turns every corner about the pivot.
TEST_F(Layout, ItalicAndRotation)
{
    KSS_FontRenderOption option = Option("l", 0.0f, 0.0f);
    const Laid upright = Render(option)[0];
    option.m_Flags = ks::font::FONT_ITALIC;
    // RenderText is called directly so the raw vertex positions can be read; the DrawText further
    // down closes this cycle.
    m_Font->RenderText(option);
    const ks::font::KSS_FontVertexSet& set = m_Font->GetVertexMerger()->m_Batches["l"].m_VertexSets.begin()->second;
    const float baseline = m_Font->m_Ascender;
    // The lean angle is 2π / 30 radians, which is 12 degrees.
    const float a = 2.0f * kPi / 30.0f;
    // Top-left, then bottom-right.
    EXPECT_FLOAT_EQ(set.m_Positions[0], upright.left + (baseline - upright.top) * std::sin(a));
    EXPECT_FLOAT_EQ(set.m_Positions[1], baseline + (upright.top - baseline) * std::cos(a));
    EXPECT_FLOAT_EQ(set.m_Positions[15], upright.right + (baseline - upright.bottom) * std::sin(a));
    m_Font->DrawText();

    option.m_Flags = 0;
    option.m_Rotation = 90.0f;
    option.m_PivotX = 3.0f;
    option.m_PivotY = 4.0f;
    const Laid turned = Render(option)[0];
    // The rotated first vertex follows x' = px - (y - py), y' = py + (x - px). After 90 degrees it
    // is no longer the leftmost corner.
    EXPECT_NEAR(turned.left, 3.0f - (upright.top - 4.0f), 1e-4);
    EXPECT_NEAR(turned.top, 4.0f + (upright.left - 3.0f), 1e-4);
}

// A Thai upper vowel after a tall consonant moves left by xPpem / 6; a missing glyph serves.
TEST_F(Layout, ThaiShift)
{
    const std::vector<Laid> tall = Render(Option("\xE0\xB8\x9B\xE0\xB8\xB4"));
    const std::vector<Laid> low = Render(Option("\xE0\xB8\x81\xE0\xB8\xB4"));
    ASSERT_EQ(tall.size(), 2u);
    ASSERT_EQ(low.size(), 2u);
    // The expected shift is 16 / 6 ≈ 2.67 pixels, which is not exact in float, hence the FLOAT_EQ
    // comparison.
    EXPECT_FLOAT_EQ(low[1].left - tall[1].left, m_Font->m_XPpem / 6.0f);
    EXPECT_EQ(low[0].left, tall[0].left);
}

TEST_F(Layout, MeasureAndCharPositions)
{
    const std::pair<float, float> size = m_Font->MeasureText("ab", 0, 0.0f, 1.0f, 0);
    EXPECT_EQ(size.first, Advance('a') + Advance('b'));
    EXPECT_EQ(size.second, m_Font->m_LineHeight);
    // Size 32 on a 16-pixel face scales by 2, and the spacing of 2 is added after every glyph, the
    // last included. With advances of 9, this gives (9 + 2 + 9 + 2) × 2 = 44.
    const std::pair<float, float> scaled = m_Font->MeasureText("ab", 0, 32.0f, 1.0f, 2);
    EXPECT_EQ(scaled.first, (Advance('a') + 2 + Advance('b') + 2) * 2.0f);
    EXPECT_EQ(scaled.second, 32.0f);

    // The height is the size, else the line height at the last glyph's scale.
    struct Case {
        const char* text;
        float size;
        std::vector<float> positions;
        float height;
    };
    const float a = Advance('a'), b = Advance('b'), line = m_Font->m_LineHeight;
    // One position per character plus the end. The two-byte sequence after 'a' gets its own
    // position but no advance. Tags get no entry, the tab adds 72, and the empty text gives just
    // {0}.
    const Case cases[] = {
        {"ab", 0.0f, {0, a, a + b}, line},
        {"ab", 32.0f, {0, 2 * a, 2 * (a + b)}, 32.0f},
        {"a\xCC\x80" "b", 0.0f, {0, a, a, a + b}, line},
        {"a<color=FF0000>\tb", 0.0f, {0, a, a + 72 + b}, line},
        {"a<size=2>b", 0.0f, {0, a, a + 2 * b}, 2 * line},
        {"", 0.0f, {0}, line},
    };
    for (const Case& c : cases) {
        // The seeded 99 shows that the vector is cleared before it is filled.
        std::vector<float> positions = {99.0f};
        EXPECT_EQ(m_Font->GetCharPositions(0, c.text, positions, c.size, 0), c.height) << c.text;
        EXPECT_EQ(positions, c.positions) << c.text;
    }
}

TEST_F(Layout, WrapText)
{
    auto width = [&](const char* text) { return m_Font->MeasureText(text, ks::font::FONT_OUTLINE, 0.0f, 1.0f, 0).first; };
    struct Case {
        const char* name;
        std::string text;
        float maxWidth;
        std::string line;
        std::string rest;
    };
    // "(unchanged)" means rest is not written when everything fits. When text wraps, tags still
    // open at the break are reopened at the start of rest, and tags already closed are not
    // carried. The returned line has its markup rebuilt without quotes or stray spaces.
    const Case cases[] = {
        {"break at the space", "aaa bbb ccc", width("aaa bbb") - 1, "aaa", "bbb ccc"},
        {"fits", "aaa bbb ccc", 1000, "aaa bbb ccc", "(unchanged)"},
        {"fits, markup rebuilt", "<color=\"FF0000\">x</color> <b >y</b>", 1000, "<color=FF0000>x</color> <b>y</b>",
         "(unchanged)"},
        {"open tags carried", "<color=FF0000>one two</color>", width("one t"), "<color=FF0000>one",
         "<color=FF0000>two</color>"},
        {"closed tags dropped", "<b>one</b> two three", width("one two t"), "<b>one</b> two", "three"},
        {"first character too wide", "abc", 1, "", "abc"},
        {"no space: cut at the character", "abcdef", width("abc"), "abc", "def"},
        {"line feed", "ab\ncd", 1000, "ab", "cd"},
        {"line feed keeps colour", "<color=00FF00>ab\ncd</color>", 1000, "<color=00FF00>ab", "<color=00FF00>cd</color>"},
        {"carriage return dropped", "a\rb", 1000, "ab", "(unchanged)"},
        {"leading space dropped", " ab", 1000, "ab", "(unchanged)"},
        {"one space", " ", 1000, "", "(unchanged)"},
        {"backslash", "a\\b", 1000, "a\\b", "(unchanged)"},
        {"four-byte piece", "ab\xF0\x9F\x98\x80xy", 1000, "ab\xF0\x9F\x98\x80xy", "(unchanged)"},
    };
    for (const Case& c : cases) {
        std::string rest = "(unchanged)";
        LogCapture log;
        EXPECT_EQ(m_Font->WrapText(0, c.text.c_str(), c.maxWidth, 0.0f, 0, rest), c.line) << c.name;
        EXPECT_EQ(rest, c.rest) << c.name;
    }
}

// The edit field: the caret stays in view; only the visible characters are drawn.
TEST_F(Layout, RenderTextPartial)
{
    const char* text = "0000000000";
    std::vector<float> positions;
    m_Font->GetCharPositions(0, text, positions, 0.0f, 0);
    ASSERT_EQ(positions.size(), 11u);
    const float d = Advance('0');
    ASSERT_EQ(positions[10], 10 * d);
    // The view is 3.5 digits wide, so left-aligned text shows three whole digits.
    const float w = 3.5f * d;
    struct Case {
        const char* name;
        uint32_t flags;
        bool editing;
        int32_t caret;
        float scroll;
        float newScroll;
        size_t drawn;
    };
    // Caret at the end: scroll moves to 7d, leaving the caret 3d into the view. Caret at 8 is
    // already inside [7d, 10.5d], so the scroll is kept. Caret at 2 scrolls to 2d. Not editing, or
    // a caret past the last position, resets to 0. Centred far right: (5d - 0.4 × 3.5d) × 2 =
    // 7.2d.
    const Case cases[] = {
        {"not editing", 0, false, 10, 5 * d, 0, 3},
        {"caret at the end", 0, true, 10, 0, 7 * d, 3},
        {"caret inside the view", 0, true, 8, 7 * d, 7 * d, 3},
        {"caret left of the view", 0, true, 2, 7 * d, 2 * d, 3},
        {"caret beyond the positions", 0, true, 11, 4 * d, 0, 3},
        {"right-aligned", ks::font::FONT_RIGHT, true, 10, 3 * d, 0, 10},
        {"centred near the middle", ks::font::FONT_CENTER, true, 5, 2 * d, 0, 10},
        {"centred far right", ks::font::FONT_CENTER, true, 10, 0, (5 * d - 0.4f * w) * 2, 10},
    };
    for (const Case& c : cases) {
        KSS_FontRenderOption option = Option(text, 0.0f, 0.0f);
        option.m_Flags = c.flags;
        EXPECT_FLOAT_EQ(m_Font->RenderTextPartial(w, option, positions, c.editing, c.caret, c.scroll), c.newScroll)
            << c.name;
        const std::vector<Laid> glyphs = LaidOut(m_Font, text);
        EXPECT_EQ(glyphs.size(), c.drawn) << c.name;
        // The first drawn character starts at the origin (left-aligned text).
        if (!c.flags && !glyphs.empty()) {
            EXPECT_EQ(glyphs[0].left, Glyph('0').m_OffsetX) << c.name;
        }
        m_Font->DrawText();
    }
    // A reused layout returns the scroll it was given.
    KSS_FontRenderOption option = Option(text);
    m_Font->RenderTextPartial(w, option, positions, true, 10, 0.0f);
    m_Font->DrawText();
    option.m_Colour[0] = 0.5f;
    EXPECT_EQ(m_Font->RenderTextPartial(w, option, positions, true, 10, 1.25f), 1.25f);
    m_Font->DrawText();
}

// When a cached layout is moved and recoloured, and when the text is laid out again.
TEST_F(Layout, ReuseDecisions)
{
    const char* text = "Reuse";
    KSS_FontRenderOption first = Option(text, 10.0f, 10.0f);
    // The first request in a cycle with no cache lays the text out and returns false.
    EXPECT_FALSE(m_Font->RenderText(first));
    const std::vector<Laid> original = LaidOut(m_Font, text);
    m_Font->DrawText();

    struct Case {
        const char* name;
        float x, y;
        float colour[4];
        uint32_t flags;
        bool reused;
    };
    // In this table RenderText returns true exactly when red, green or blue differ from the
    // previous request with the same flags. A move alone, an alpha change alone, no change, or new
    // flags all return false.
    const Case cases[] = {
        {"moved, same colour", 30, 10, {1, 1, 1, 1}, 0, false},
        {"moved and recoloured", 50, 20, {1, 0, 0, 1}, 0, true},
        {"unchanged", 50, 20, {1, 0, 0, 1}, 0, false},
        {"alpha only", 50, 20, {1, 0, 0, 0.5f}, 0, false},
        {"recoloured", 50, 20, {0, 0, 1, 0.5f}, 0, true},
        {"recoloured, other flags", 50, 20, {0, 1, 0, 0.5f}, ks::font::FONT_BOLD, false},
    };
    for (const Case& c : cases) {
        KSS_FontRenderOption option = Option(text, c.x, c.y);
        std::copy(c.colour, c.colour + 4, option.m_Colour);
        option.m_Flags = c.flags;
        EXPECT_EQ(m_Font->RenderText(option), c.reused) << c.name;
        // Moved or laid out again, the picture is the same.
        const std::vector<Laid> glyphs = LaidOut(m_Font, text);
        ASSERT_EQ(glyphs.size(), original.size()) << c.name;
        // Bold draws different glyphs, so its edges are not compared with the original ones.
        if (!(c.flags & ks::font::FONT_BOLD)) {
            for (size_t i = 0; i < glyphs.size(); ++i) {
                // Whether moved or laid out again, every edge shifts by the offset from the first
                // request at (10, 10).
                EXPECT_FLOAT_EQ(glyphs[i].left, original[i].left + c.x - 10.0f) << c.name;
                EXPECT_FLOAT_EQ(glyphs[i].top, original[i].top + c.y - 10.0f) << c.name;
                EXPECT_TRUE(SameColour(glyphs[i].colour, c.colour[0], c.colour[1], c.colour[2], c.colour[3])) << c.name;
            }
        }
        m_Font->DrawText();
    }

    // Text with a colour tag is never moved as one.
    KSS_FontRenderOption tagged = Option("<color=FF0000>x</color>y");
    EXPECT_FALSE(m_Font->RenderText(tagged));
    m_Font->DrawText();
    tagged.m_Colour[1] = 0.0f;
    EXPECT_FALSE(m_Font->RenderText(tagged));
    m_Font->DrawText();

    // A batch without vertex sets is a miss: after the batches are cleared the text is laid
    // out again, where it is asked for.
    m_Font->GetVertexMerger()->ClearBatches();
    KSS_FontRenderOption after = Option(text, 70.0f, 10.0f);
    after.m_Colour[1] = 0.25f;
    EXPECT_FALSE(m_Font->RenderText(after));
    const std::vector<Laid> relaid = LaidOut(m_Font, text);
    ASSERT_EQ(relaid.size(), original.size());
    EXPECT_FLOAT_EQ(relaid[0].left, original[0].left + 60.0f);
    m_Font->DrawText();
}

// In one draw cycle a text asked for again at another place adds its quads; at the same place
// it is drawn once. The next cycle starts from one layout again.
TEST_F(Layout, SameTextTwiceInOneCycle)
{
    const char* text = "twin";
    const size_t one = Render(Option(text, 0.0f, 0.0f)).size();
    ASSERT_EQ(one, 4u);

    // The first request of the cycle lays the text out (false). Asking again at the same place
    // returns true and adds no quads.
    EXPECT_FALSE(m_Font->RenderText(Option(text, 0.0f, 0.0f)));
    EXPECT_TRUE(m_Font->RenderText(Option(text, 0.0f, 0.0f)));
    EXPECT_EQ(LaidOut(m_Font, text).size(), one);
    // A different place appends a second copy of the quads to the same batch, so the draw list
    // still holds one entry.
    EXPECT_FALSE(m_Font->RenderText(Option(text, 0.0f, 30.0f)));
    const std::vector<Laid> both = LaidOut(m_Font, text);
    ASSERT_EQ(both.size(), 2 * one);
    EXPECT_EQ(both[one].top, both[0].top + 30.0f);
    EXPECT_EQ(m_Font->GetVertexMerger()->m_DrawList.size(), 1u);
    m_Font->DrawText();

    // Next cycle, asked for once with a new colour: laid out again, not moved as a pair.
    KSS_FontRenderOption single = Option(text, 0.0f, 60.0f);
    single.m_Colour[0] = 0.0f;
    // The doubled batch from the last cycle is not moved; the text is laid out once at y 60.
    EXPECT_FALSE(m_Font->RenderText(single));
    const std::vector<Laid> alone = LaidOut(m_Font, text);
    ASSERT_EQ(alone.size(), one);
    EXPECT_EQ(alone[0].top, both[0].top + 60.0f);
    m_Font->DrawText();
}

// Batch drawing reuses nothing: every request adds its quads under the modelview of its time.
TEST_F(Layout, BatchModeAddsEveryRequest)
{
    const char* text = "batch";
    // Render fills the cache first, and ClearBatches then empties it, so batch mode starts without
    // a prior layout.
    Render(Option(text));
    m_Font->m_BatchDraw = true;
    m_Font->GetVertexMerger()->ClearBatches();
    KSS_FontRenderOption option = Option(text, 0.0f, 0.0f);
    EXPECT_FALSE(m_Font->RenderText(option));
    option.m_Colour[0] = 0.0f;
    EXPECT_FALSE(m_Font->RenderText(option));
    option.m_Y = 40.0f;
    EXPECT_FALSE(m_Font->RenderText(option));
    // Three requests of five letters each add 3 × 5 = 15 quads; no recolour or move is reused.
    EXPECT_EQ(LaidOut(m_Font, text).size(), 15u);
    // Nothing is drawn while batch drawing is on; the batches wait.
    EXPECT_TRUE(m_Font->DrawText());
    EXPECT_EQ(m_Font->GetVertexMerger()->m_DrawList.size(), 1u);
    m_Font->m_BatchDraw = false;
    EXPECT_TRUE(m_Font->DrawText());
    EXPECT_TRUE(m_Font->GetVertexMerger()->m_DrawList.empty());
}

// Invalid UTF-8 is skipped whole with its log lines; every walk ends and draws the rest.
TEST_F(Layout, InvalidUtf8)
{
    struct Case {
        const char* name;
        std::string text;
        size_t glyphs;
        size_t failures;
    };
    const Case cases[] = {
        {"emoji", "a\xF0\x9F\x98\x80" "b", 2, 1},
        {"two emoji", "\xF0\x9F\x98\x80\xF0\x9F\x98\x81", 0, 2},
        {"stray continuation", "a\x80\x80" "b", 2, 2},
        {"five-byte lead", "a\xF8" "b", 2, 1},
        {"cut by the end", "ab\xED\x95", 2, 1},
        {"cut by a letter", "a\xE3" "b", 2, 1},
        {"lone lead at the end", "ab\xC3", 2, 1},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const std::vector<Laid> glyphs = Render(Option(c.text.c_str()));
        const std::string lines = log.Take();
        EXPECT_EQ(glyphs.size(), c.glyphs) << c.name;
        size_t failures = 0;
        // The search restarts one byte past each match so that every occurrence is counted once.
        for (size_t at = lines.find("MakeKey failed."); at != std::string::npos; at = lines.find("MakeKey failed.", at + 1))
            ++failures;
        // Each stray continuation byte is its own failure, so two bytes give two failures.
        EXPECT_EQ(failures, c.failures) << c.name << "\n" << lines;

        std::vector<float> positions;
        m_Font->GetCharPositions(0, c.text.c_str(), positions, 0.0f, 0);
        // Positions have one entry per drawn glyph plus the end, and the measured width must equal
        // the last one.
        EXPECT_EQ(positions.size(), c.glyphs + 1) << c.name;
        EXPECT_EQ(m_Font->MeasureText(c.text.c_str(), 0, 0.0f, 1.0f, 0).first, positions.back()) << c.name;
        std::string rest;
        // WrapText and RenderTextPartial are run only to show that they finish on the same bytes;
        // their results are not checked.
        m_Font->WrapText(0, c.text.c_str(), 1000.0f, 0.0f, 0, rest);
        KSS_FontRenderOption option = Option(c.text.c_str());
        m_Font->RenderTextPartial(30.0f, option, positions, true, static_cast<int32_t>(positions.size()) - 1, 0.0f);
        m_Font->DrawText();
    }
}

TEST_F(Layout, BeginRenderingFontSteps)
{
    const float white[4] = {1, 1, 1, 1};
    // Byte offsets: "<b>" spans 0–2, 'x' is 3, "</b>" spans 4–7, "<size=1.5>" spans 8–17, the tab
    // is 18 and 'y' is 19.
    const char* text = "<b>x</b><size=1.5>\ty";
    KSS_FontRenderInfo info(0.0f, 0.0f, text, white, 0, 0, 0, 0, 0);
    // The bold tag: no glyph, the key level, the position after the tag's last byte.
    EXPECT_EQ(m_Font->BeginRenderingFont(1.0f, info), nullptr);
    EXPECT_EQ(info.m_Pos, 2);
    EXPECT_EQ(info.m_Bold, 1);
    info.m_Pos = 3;
    const KSS_CharInfo* x = m_Font->BeginRenderingFont(1.0f, info);
    ASSERT_NE(x, nullptr);
    // With bold at level 1, the record returned is the one stored under Key('x', 1).
    EXPECT_EQ(x, &m_Font->m_mapCharInfo[Key('x', 1)]);
    info.m_Pos = 4;
    EXPECT_EQ(m_Font->BeginRenderingFont(1.0f, info), nullptr);
    EXPECT_EQ(info.m_Bold, 0);
    info.m_Pos = 8;
    EXPECT_EQ(m_Font->BeginRenderingFont(1.0f, info), nullptr);
    EXPECT_EQ(info.m_Size, 1.5f);
    // Opening a size tag adds a second entry to the size list.
    EXPECT_EQ(info.m_Sizes.size(), 2u);
    info.m_Pos = 18;
    EXPECT_EQ(m_Font->BeginRenderingFont(0.5f, info), nullptr);
    // 36 matches 72 × 0.5, the tab width times the passed scale. Since the pen ends there exactly,
    // the steps before the tab left it where it began.
    EXPECT_EQ(info.m_PenX, 36.0f);
}
