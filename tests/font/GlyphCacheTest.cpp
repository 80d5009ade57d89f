// The glyph cache: keys, face choice, metrics against FreeType's, shelf packing into pages and
// the texels the pages hold.
#include "FontTest.h"

#include "renderer/KS_WritableTexManager.h"
#include "support/GLCallCounter.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using kstest::FaceSpec;
using kstest::Key;
using kstest::LogCapture;
using kstest::ReferenceFace;
using ks::font::KS_Font;
using ks::font::KSS_CharInfo;
using ks::font::KSS_GlyphKey;

namespace {

uint32_t X(const KSS_CharInfo& g) { return static_cast<uint32_t>(g.m_UMin * 1024.0f + 0.5f); }
uint32_t Y(const KSS_CharInfo& g) { return static_cast<uint32_t>(g.m_VMin * 1024.0f + 0.5f); }

}  // namespace

class GlyphCache : public kstest::FontTest {};

TEST_F(GlyphCache, MakeKeyCases)
{
    KS_Font* font = Font();
    ASSERT_NE(font, nullptr);
    struct Case {
        const char* name;
        std::string bytes;
        int32_t count;
        int32_t character;
        std::string log;
    };
    const std::string kKey = "[ks::font::KS_Font::MakeKey] ";
    const Case cases[] = {
        {"ASCII", "A", 1, 'A', ""},
        {"two bytes", "\xC3\xA9", 2, 0xE9, ""},
        {"three bytes", "\xED\x95\x9C", 3, 0xD55C, ""},
        {"four bytes", "\xF0\x9F\x98\x80", -1, 0, kKey + "KSD_UTF8_CharBytes(ch) == -1. fffffff0\n"},
        {"stray continuation", "\x80", -1, 0, kKey + "KSD_UTF8_CharBytes(ch) == -1. ffffff80\n"},
        {"cut by the end", "\xED\x95", 2, 0, kKey + "converter->ConvertString() failed. \xED\x95, charCnt:3\n"},
        {"cut by a letter", "\xC3" "A", 1, 0, kKey + "converter->ConvertString() failed. \xC3, charCnt:2\n"},
    };
    for (const Case& c : cases) {
        KSS_GlyphKey key;
        LogCapture log;
        EXPECT_EQ(font->MakeKey(key, c.bytes.c_str(), static_cast<int32_t>(c.bytes.size()), 1, 0, 1), c.count) << c.name;
        EXPECT_EQ(key.m_Char, c.character) << c.name;
        EXPECT_EQ(key.m_Bold, 1) << c.name;
        EXPECT_EQ(key.m_Outline, 0) << c.name;
        EXPECT_EQ(key.m_Blur, 1) << c.name;
        EXPECT_EQ(log.Take(), c.log) << c.name;
    }
    // The same character in another style is another glyph.
    EXPECT_TRUE(Key('A') < Key('A', 1) || Key('A', 1) < Key('A'));
}

// Every record's numbers are FreeType's for the glyph; the first lands at (1, 1) and each
// image is followed by a one-pixel gap.
TEST_F(GlyphCache, MetricsAndPlacementMatchFreeType)
{
    KS_Font* font = Font();
    ASSERT_NE(font, nullptr);
    ReferenceFace reference(kstest::SubsetFont(), 16, 72);
    ASSERT_TRUE(reference.Ok());
    const int32_t characters[] = {'A', 'g', 0xD55C, 0x3042, 0x5B57, ' ', 0x300, 'j'};
    uint32_t penX = 1;
    for (int32_t c : characters) {
        const KSS_CharInfo* g = font->GetCharInfo(Key(c));
        ASSERT_NE(g, nullptr) << c;
        FT_GlyphSlot slot = reference.Load(static_cast<uint32_t>(c));
        EXPECT_EQ(g->m_Ch, c);
        EXPECT_EQ(g->m_Width, slot->bitmap.width) << c;
        EXPECT_EQ(g->m_Height, slot->bitmap.rows) << c;
        EXPECT_EQ(g->m_OffsetX, static_cast<float>(slot->bitmap_left)) << c;
        EXPECT_EQ(g->m_HoriBearingY, slot->metrics.horiBearingY) << c;
        EXPECT_EQ(g->m_HoriAdvance, slot->metrics.horiAdvance) << c;
        EXPECT_EQ(g->m_Outline, 0) << c;
        EXPECT_EQ(X(*g), penX) << c;
        EXPECT_EQ(Y(*g), 1u) << c;
        EXPECT_EQ(g->m_UMax, (penX + g->m_Width) / 1024.0f) << c;
        EXPECT_EQ(g->m_VMax, (1 + g->m_Height) / 1024.0f) << c;
        EXPECT_EQ(g->m_pWTex, font->m_CurrentPage) << c;
        // A glyph without pixels (the space) takes no room.
        if (slot->bitmap.buffer)
            penX += g->m_Width + 1;
    }
    EXPECT_EQ(font->m_PenX, penX);
    EXPECT_EQ(font->GetCharInfo(Key(' '))->m_Width, 0u);
    EXPECT_EQ(font->GetCharInfo(Key(0x300))->m_HoriAdvance, 0);
    // Served from the cache: the same record, nothing moves.
    const KSS_CharInfo* again = font->GetCharInfo(Key('A'));
    EXPECT_EQ(again, &font->m_mapCharInfo[Key('A')]);
    EXPECT_EQ(font->m_PenX, penX);
}

// Large glyphs fill shelves and pages: a glyph that does not fit the shelf starts a new one at
// x = 1 below the tallest glyph of the shelf; one that does not fit below starts a page at (1, 1).
// Images never overlap, keep a one-pixel gap and stay inside the page. Clearing and asking
// again in the same order places everything the same way.
TEST_F(GlyphCache, ShelvesAndPages)
{
    FaceSpec big;
    big.m_Size = 150;
    KS_Font* font = Font(big);
    ASSERT_NE(font, nullptr);
    std::vector<int32_t> characters;
    for (int32_t c = 0xAC00; c < 0xAC00 + 80; ++c)
        characters.push_back(c);

    struct Placed {
        const void* page;
        uint32_t x, y, w, h;
    };
    auto place = [&]() {
        std::vector<Placed> placed;
        for (int32_t c : characters) {
            const KSS_CharInfo* g = font->GetCharInfo(Key(c));
            EXPECT_NE(g, nullptr);
            if (g)
                placed.push_back({g->m_pWTex, X(*g), Y(*g), g->m_Width, g->m_Height});
        }
        return placed;
    };
    const std::vector<Placed> first = place();
    ASSERT_GE(font->m_Pages.size(), 2u);
    EXPECT_EQ(first[0].x, 1u);
    EXPECT_EQ(first[0].y, 1u);
    uint32_t shelfTop = 1, shelfHeight = 0;
    int newShelves = 0, newPages = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        const Placed& p = first[i];
        EXPECT_LE(p.x + p.w, 1024u) << i;
        EXPECT_LE(p.y + p.h, 1024u) << i;
        if (i > 0) {
            const Placed& q = first[i - 1];
            if (p.page != q.page) {
                ++newPages;
                EXPECT_EQ(p.x, 1u) << i;
                EXPECT_EQ(p.y, 1u) << i;
                shelfTop = 1;
                shelfHeight = 0;
            } else if (p.y != q.y) {
                ++newShelves;
                EXPECT_EQ(p.x, 1u) << i;
                EXPECT_GE(p.y, shelfTop + shelfHeight + 1) << i;
                // It did not fit the shelf it left.
                EXPECT_GE(q.x + q.w + 1 + p.w, 1024u) << i;
                shelfTop = p.y;
                shelfHeight = 0;
            } else {
                EXPECT_EQ(p.x, q.x + q.w + 1) << i;
            }
        }
        shelfHeight = std::max(shelfHeight, p.h);
        for (size_t j = 0; j < i; ++j) {
            const Placed& o = first[j];
            const bool apart = o.page != p.page || o.x + o.w < p.x || p.x + p.w < o.x || o.y + o.h < p.y ||
                               p.y + p.h < o.y;
            EXPECT_TRUE(apart) << i << " overlaps " << j;
        }
    }
    EXPECT_GE(newShelves, 2);
    EXPECT_GE(newPages, 1);

    const size_t pages = font->m_Pages.size();
    font->ClearFontTexture();
    EXPECT_TRUE(font->m_Pages.empty());
    EXPECT_TRUE(font->m_mapCharInfo.empty());
    const std::vector<Placed> second = place();
    ASSERT_EQ(second.size(), first.size());
    EXPECT_EQ(font->m_Pages.size(), pages);
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(second[i].x, first[i].x) << i;
        EXPECT_EQ(second[i].y, first[i].y) << i;
    }
}

// Fill coverage in red, outline coverage in green, blue and alpha 0, and nothing between the
// images. Without an outline red and green are one image: FreeType's bitmap of the glyph.
TEST_F(GlyphCache, PageTexels)
{
    FaceSpec outlined;
    outlined.m_Size = 24;
    outlined.m_Outline = 2;
    KS_Font* font = Font(outlined);
    ASSERT_NE(font, nullptr);
    ReferenceFace reference(kstest::SubsetFont(), 24, 72);
    const int32_t characters[] = {'A', 0xD55C, 'o'};
    std::vector<const KSS_CharInfo*> glyphs;
    for (int32_t c : characters) {
        glyphs.push_back(font->GetCharInfo(Key(c)));
        glyphs.push_back(font->GetCharInfo(Key(c, 0, 1)));
    }
    for (const KSS_CharInfo* g : glyphs)
        ASSERT_NE(g, nullptr);
    ASSERT_EQ(font->m_Pages.size(), 1u);

    for (size_t i = 0; i < glyphs.size(); ++i) {
        const KSS_CharInfo& g = *glyphs[i];
        const bool stroked = i % 2 == 1;
        FT_GlyphSlot slot = reference.Load(static_cast<uint32_t>(g.m_Ch));
        const FT_Bitmap& plain = slot->bitmap;
        const std::vector<uint8_t> texels = kstest::GlyphTexels(g);
        // The plain fill sits centred in the cell (the whole cell without an outline).
        const uint32_t dx = (g.m_Width - plain.width) / 2, dy = (g.m_Height - plain.rows) / 2;
        int mismatches = 0, uncovered = 0;
        for (uint32_t y = 0; y < g.m_Height; ++y)
            for (uint32_t x = 0; x < g.m_Width; ++x) {
                const uint8_t* t = &texels[(y * g.m_Width + x) * 4];
                const bool inside = x >= dx && x - dx < plain.width && y >= dy && y - dy < plain.rows;
                const uint8_t fill = inside ? plain.buffer[(y - dy) * plain.pitch + (x - dx)] : 0;
                mismatches += t[0] != fill;
                EXPECT_EQ(t[2], 0) << i;
                EXPECT_EQ(t[3], 0) << i;
                if (!stroked)
                    mismatches += t[1] != fill;
                else if (fill == 255)
                    uncovered += t[1] != 255;
            }
        EXPECT_EQ(mismatches, 0) << "glyph " << i;
        EXPECT_EQ(uncovered, 0) << "glyph " << i;
        if (stroked) {
            EXPECT_EQ(g.m_Outline, 2);
            EXPECT_NEAR(static_cast<int>(g.m_Width), static_cast<int>(plain.width) + 4, 1);
            EXPECT_NEAR(static_cast<int>(g.m_Height), static_cast<int>(plain.rows) + 4, 1);
            EXPECT_NEAR(g.m_OffsetX, static_cast<float>(slot->bitmap_left) - 2, 1.0f);
            EXPECT_EQ(g.m_HoriAdvance, slot->metrics.horiAdvance);
        }
    }

    // Gaps and the rest of the page stay empty.
    const std::vector<uint8_t> page = kstest::ReadTexture(font->m_Pages[0]->m_GLName, 1024, 1024);
    std::vector<bool> covered(1024 * 1024, false);
    for (const KSS_CharInfo* g : glyphs)
        for (uint32_t y = 0; y < g->m_Height; ++y)
            for (uint32_t x = 0; x < g->m_Width; ++x)
                covered[(Y(*g) + y) * 1024 + X(*g) + x] = true;
    int stray = 0;
    for (size_t i = 0; i < covered.size(); ++i)
        if (!covered[i])
            stray += page[i * 4] || page[i * 4 + 1] || page[i * 4 + 2] || page[i * 4 + 3];
    EXPECT_EQ(stray, 0);
}

// A character no face has is glyph 0 of the first face, cached under its own key; a later face
// serves what the earlier ones lack, in its own size.
TEST_F(GlyphCache, FaceFallback)
{
    FaceSpec first;
    first.m_File = kstest::BrokenFont();
    FaceSpec second;
    second.m_Size = 30;
    KS_Font* font = Font({first, second});
    ASSERT_NE(font, nullptr);
    ReferenceFace broken(kstest::BrokenFont(), 16, 72);
    ReferenceFace subset(kstest::SubsetFont(), 30, 72);

    const KSS_CharInfo* a = font->GetCharInfo(Key('A'));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_HoriAdvance, broken.Load('A')->metrics.horiAdvance);
    EXPECT_EQ(a->m_Width, broken.Load('A')->bitmap.width);

    const KSS_CharInfo* c = font->GetCharInfo(Key('C'));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_HoriAdvance, subset.Load('C')->metrics.horiAdvance);
    EXPECT_EQ(c->m_Width, subset.Load('C')->bitmap.width);

    const KSS_CharInfo* thai = font->GetCharInfo(Key(0x0E01));
    ASSERT_NE(thai, nullptr);
    FT_GlyphSlot notdef = broken.Load(0x0E01);
    EXPECT_EQ(thai->m_Ch, 0x0E01);
    EXPECT_EQ(thai->m_Width, notdef->bitmap.width);
    EXPECT_EQ(thai->m_HoriAdvance, notdef->metrics.horiAdvance);
    EXPECT_EQ(font->m_mapCharInfo.count(Key(0x0E01)), 1u);
    // The missing glyph is drawn in no style: the face's levels do not apply.
    EXPECT_EQ(font->GetCharInfo(Key(0x0E02, 0, 1))->m_Outline, 0);
}

// A glyph FreeType cannot load is logged and cached as glyph 0, never as what the glyph slot
// held before.
TEST_F(GlyphCache, UnloadableGlyphBecomesGlyphZero)
{
    FaceSpec broken;
    broken.m_File = kstest::BrokenFont();
    KS_Font* font = Font(broken);
    ASSERT_NE(font, nullptr);
    ReferenceFace reference(kstest::BrokenFont(), 16, 72);
    ASSERT_NE(FT_Load_Glyph(reference.Face(), FT_Get_Char_Index(reference.Face(), 'B'), FT_LOAD_RENDER), 0);

    ASSERT_NE(font->GetCharInfo(Key('A')), nullptr);
    LogCapture log;
    const KSS_CharInfo* b = font->GetCharInfo(Key('B'));
    const std::string lines = log.Take();
    ASSERT_NE(b, nullptr);
    EXPECT_NE(lines.find("[ks::font::KS_Font::GetCharInfo] # FT_Load_Glyph() Failed. [result: "), std::string::npos)
        << lines;
    FT_GlyphSlot notdef = reference.Load(0x0E01);
    EXPECT_EQ(b->m_Ch, 'B');
    EXPECT_EQ(b->m_Width, notdef->bitmap.width);
    EXPECT_EQ(b->m_HoriAdvance, notdef->metrics.horiAdvance);
    EXPECT_NE(b->m_Width, font->GetCharInfo(Key('A'))->m_Width);
    // The outline and blur paths fall back the same way.
    EXPECT_EQ(font->GetCharInfo(Key('B', 0, 1))->m_HoriAdvance, notdef->metrics.horiAdvance);
    EXPECT_EQ(font->GetCharInfo(Key('B', 0, 0, 1))->m_Width, notdef->bitmap.width);
}

// Images taller than 1023 or wider than 1022 pixels are refused and not cached, every time.
TEST_F(GlyphCache, TooLargeGlyphs)
{
    FaceSpec huge;
    huge.m_Size = 1000;
    huge.m_Dpi = 96;
    KS_Font* font = Font(huge);
    ASSERT_NE(font, nullptr);
    ReferenceFace reference(kstest::SubsetFont(), 1000, 96);
    const FT_Bitmap& tall = reference.Load('|')->bitmap;
    ASSERT_GT(tall.rows, 1023u);
    const FT_Bitmap& wide = reference.Load('W')->bitmap;
    ASSERT_GT(wide.width, 1022u);
    ASSERT_LT(wide.rows, 1000u);
    for (int32_t c : {'|', 'W'})
        for (int round = 0; round < 2; ++round) {
            LogCapture log;
            EXPECT_EQ(font->GetCharInfo(Key(c)), nullptr) << c;
            EXPECT_EQ(log.Take(), "[ks::font::KS_Font::GetCharInfo] TOO LARGE TEXTURE TO RENDER!!\n") << c;
            EXPECT_EQ(font->m_mapCharInfo.count(Key(c)), 0u) << c;
        }
    // A large glyph that fits is placed.
    const KSS_CharInfo* dot = font->GetCharInfo(Key('.'));
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(X(*dot) + dot->m_Width <= 1024, true);
}

TEST_F(GlyphCache, PageProblemsAreLogged)
{
    KS_Font* font = Font();
    ASSERT_NE(font, nullptr);
    KSS_CharInfo* a = font->GetCharInfo(Key('A'));
    ASSERT_NE(a, nullptr);
    const uint32_t name = a->m_pWTex->m_GLName;
    a->m_pWTex->m_GLName = 0;
    LogCapture log;
    EXPECT_EQ(font->GetCharInfo(Key('A')), a);
    EXPECT_EQ(log.Take(), "[ks::font::KS_Font::GetCharInfo] m_mapCharInfo[rKey].m_pWTex->GetTextureID() == 0\n");
    a->m_pWTex->m_GLName = name;

    // A page that cannot be made: the glyph is cached without one and nothing is written.
    font->ClearFontTexture();
    kstest::GLCallCounter calls;
    kstest::GLCallCounter::Outer().GenTextures = [](GLsizei count, GLuint* names) {
        for (GLsizei i = 0; i < count; ++i)
            names[i] = 0;
    };
    LogCapture failing;
    KSS_CharInfo* b = font->GetCharInfo(Key('B'));
    const std::string lines = failing.Take();
    kstest::GLCallCounter::Outer().GenTextures = ks::renderer::RealGL().GenTextures;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_pWTex, nullptr);
    EXPECT_NE(lines.find("[ks::font::KS_Font::AllocNewFontTexture] # pTex->Create Failed.\n"), std::string::npos)
        << lines;
    EXPECT_NE(lines.find("[ks::font::KS_Font::GetCharInfo] RenderOutlineFontToTexture() Failed. 66\n"),
              std::string::npos)
        << lines;
    EXPECT_EQ(calls[kstest::GLCall::TexSubImage2D], 0);
    LogCapture again;
    EXPECT_EQ(font->GetCharInfo(Key('B')), b);
    EXPECT_EQ(again.Take(), "[ks::font::KS_Font::GetCharInfo] m_mapCharInfo[rKey].m_pWTex == NULL\n");
    // Once pages can be made again, the next new glyph gets one.
    EXPECT_NE(font->GetCharInfo(Key('C'))->m_pWTex, nullptr);
}
