// Text drawing: one draw call per glyph page, colours as the text program shows them over black,
// batch drawing, and idle batches given back. The demo picture of the installer's four fonts.
#include "FontTest.h"

#include "math/KSS_Matrix4.h"
#include "renderer/KSystem.h"
#include "support/GLCallCounter.h"
#include "support/LogCapture.h"
#include "support/PipelineTest.h"
#include "support/TempFolder.h"

#include <cmath>
#include <string>
#include <vector>

using kstest::FaceSpec;
using kstest::GLCall;
using kstest::GLCallCounter;
using kstest::Key;
using ks::font::KS_Font;
using ks::font::KS_FontManager;
using ks::font::KSS_CharInfo;
using ks::font::KSS_FontRenderOption;

namespace {

// The vertex count of every glDrawArrays while a counter is installed.
std::vector<GLsizei>& DrawnCounts()
{
    static std::vector<GLsizei> counts;
    return counts;
}

void CountingDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    DrawnCounts().push_back(count);
    ks::renderer::RealGL().DrawArrays(mode, first, count);
}

KSS_FontRenderOption Option(const char* text, float x, float y)
{
    KSS_FontRenderOption option;
    option.m_Text = text;
    option.m_X = x;
    option.m_Y = y;
    return option;
}

// The first texel of a glyph's image whose red and green satisfy the test, as its offset in
// the image; false when there is none.
template <class Test>
bool FindTexel(const KSS_CharInfo& glyph, Test test, uint32_t& x, uint32_t& y)
{
    const std::vector<uint8_t> texels = kstest::GlyphTexels(glyph);
    for (y = 0; y < glyph.m_Height; ++y)
        for (x = 0; x < glyph.m_Width; ++x) {
            const uint8_t* t = &texels[(y * glyph.m_Width + x) * 4];
            if (test(t[0], t[1]))
                return true;
        }
    return false;
}

uint64_t s_FakeNow = 0;
uint64_t FakeClock() { return s_FakeNow; }

}  // namespace

class TextDrawing : public kstest::FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        kstest::BeginFrame();
    }
    void TearDown() override
    {
        ks::font::KS_FontVertexMerger::SetClock(nullptr);
        FontTest::TearDown();
    }
};

// Two texts on one page draw in one call, twelve vertices per pair of glyphs; a text asked for
// twice in a frame at one place is drawn once; nothing requested draws nothing.
TEST_F(TextDrawing, OneDrawCallPerPage)
{
    KS_Font* font = Font();
    ASSERT_NE(font, nullptr);
    font->RenderText(Option("ab", 10, 10));
    font->RenderText(Option("cd", 10, 40));
    font->RenderText(Option("ab", 10, 10));
    GLCallCounter calls;
    DrawnCounts().clear();
    GLCallCounter::Outer().DrawArrays = CountingDrawArrays;
    EXPECT_TRUE(font->DrawText());
    EXPECT_TRUE(font->DrawText());
    GLCallCounter::Outer().DrawArrays = ks::renderer::RealGL().DrawArrays;
    EXPECT_EQ(calls[GLCall::DrawArrays], 1);
    ASSERT_EQ(DrawnCounts().size(), 1u);
    EXPECT_EQ(DrawnCounts()[0], 24);

    // Glyphs on two pages: one call each.
    FaceSpec big;
    big.m_Size = 300;
    KS_Font* large = Font(big);
    ASSERT_NE(large, nullptr);
    const char* text = "\xEA\xB0\x80\xEA\xB0\x81\xEA\xB0\x82\xEA\xB0\x83\xEA\xB0\x84\xEA\xB0\x85"
                       "\xEA\xB0\x86\xEA\xB0\x87\xEA\xB0\x88\xEA\xB0\x89\xEA\xB0\x8A\xEA\xB0\x8B";
    large->RenderText(Option(text, 0, 0));
    ASSERT_EQ(large->m_Pages.size(), 2u);
    calls.Clear();
    EXPECT_TRUE(large->DrawText());
    EXPECT_EQ(calls[GLCall::DrawArrays], 2);

    // A font without a merger draws nothing and says so.
    KS_Font bare;
    EXPECT_FALSE(bare.DrawText());
}

// Over black: the fill in the text colour (a colour tag's where it applies), the outline's
// own pixels in the outline colour, alpha as the text program makes it.
TEST_F(TextDrawing, ColoursOverBlack)
{
    FaceSpec outlined;
    outlined.m_Size = 48;
    outlined.m_Outline = 3;
    KS_Font* font = Font(outlined);
    ASSERT_NE(font, nullptr);
    KSS_FontRenderOption option = Option("l<color=FF0000>l</color>", 20, 20);
    option.m_Flags = ks::font::FONT_OUTLINE;
    option.m_OutlineColour[0] = 0.0f;
    option.m_OutlineColour[1] = 1.0f;
    option.m_OutlineColour[2] = 0.0f;
    font->RenderText(option);
    KSS_FontRenderOption half = Option("<color=FF0000>l</color>", 200, 20);
    half.m_Colour[3] = 0.5f;
    font->RenderText(half);
    const auto& quads = font->GetVertexMerger()->m_Batches;
    const std::vector<float>& first = quads.at(option.m_Text).m_VertexSets.begin()->second.m_Positions;
    const std::vector<float>& alone = quads.at(half.m_Text).m_VertexSets.begin()->second.m_Positions;
    ASSERT_TRUE(font->DrawText());

    const KSS_CharInfo& stroked = *font->GetCharInfo(Key('l', 0, 1));
    const KSS_CharInfo& plain = *font->GetCharInfo(Key('l'));
    uint32_t fx, fy, ox, oy, px, py;
    ASSERT_TRUE(FindTexel(stroked, [](uint8_t r, uint8_t) { return r == 255; }, fx, fy));
    ASSERT_TRUE(FindTexel(stroked, [](uint8_t r, uint8_t g) { return r == 0 && g == 255; }, ox, oy));
    ASSERT_TRUE(FindTexel(plain, [](uint8_t r, uint8_t) { return r == 255; }, px, py));
    auto at = [](const std::vector<float>& positions, int glyph, uint32_t x, uint32_t y) {
        return kstest::PixelAt(static_cast<int>(positions[glyph * 18]) + static_cast<int>(x),
                               static_cast<int>(positions[glyph * 18 + 1]) + static_cast<int>(y));
    };
    EXPECT_TRUE(kstest::NearColour(at(first, 0, fx, fy).data(), {1, 1, 1, 1}, 3));
    EXPECT_TRUE(kstest::NearColour(at(first, 0, ox, oy).data(), {0, 1, 0, 1}, 3));
    EXPECT_TRUE(kstest::NearColour(at(first, 1, fx, fy).data(), {1, 0, 0, 1}, 3));
    EXPECT_TRUE(kstest::NearColour(at(first, 1, ox, oy).data(), {0, 1, 0, 1}, 3));
    // Red at alpha 0.5 over black.
    const std::vector<uint8_t> red = at(alone, 0, px, py);
    EXPECT_NEAR(red[0], 128, 3);
    EXPECT_NEAR(red[1], 0, 3);
    EXPECT_NEAR(red[2], 0, 3);
    // Outside every glyph the background stays black.
    EXPECT_TRUE(kstest::NearColour(kstest::PixelAt(5, 5).data(), {0, 0, 0, 1}, 0));
}

// Batch drawing: every request keeps its quads under the modelview of its time, and the
// batches are drawn at the end under an identity, also when the modelview then is singular.
TEST_F(TextDrawing, BatchModeLosesNoText)
{
    KS_Font* font = Font(FaceSpec());
    ASSERT_NE(font, nullptr);
    ks::renderer::KSystem* system = ks::renderer::KSystem::GetInstance();
    KS_FontManager* fonts = KS_FontManager::GetInstance();
    fonts->SetBatchDraw(true);
    font->GetVertexMerger()->ClearBatches();

    ks::math::KSS_Matrix4 moved;
    moved.Identity();
    moved.m[12] = 100.0f;
    system->PushMatrix();
    system->LoadMatrix(moved);
    font->RenderText(Option("I", 10, 10));
    system->PopMatrix();
    font->RenderText(Option("I", 10, 60));
    // Nothing is drawn while batch drawing is on.
    GLCallCounter calls;
    EXPECT_TRUE(font->DrawText());
    EXPECT_EQ(calls[GLCall::DrawArrays], 0);

    // The modelview at the end is singular ("Scale z" 0) and moved: it must not apply.
    ks::math::KSS_Matrix4 flat;
    flat.Identity();
    flat.m[10] = 0.0f;
    flat.m[12] = 300.0f;
    system->PushMatrix();
    system->LoadMatrix(flat);
    fonts->SetBatchDraw(false);
    fonts->DrawBatches();
    system->PopMatrix();
    EXPECT_GE(calls[GLCall::DrawArrays], 1);

    const KSS_CharInfo& glyph = *font->GetCharInfo(Key('I'));
    const int cx = static_cast<int>(glyph.m_OffsetX + glyph.m_Width / 2.0f);
    const int cy = static_cast<int>(font->m_Ascender - (glyph.m_HoriBearingY >> 6) + glyph.m_Height / 2.0f);
    EXPECT_GT(kstest::PixelAt(110 + cx, 10 + cy)[0], 200);
    EXPECT_GT(kstest::PixelAt(10 + cx, 60 + cy)[0], 200);
    EXPECT_EQ(kstest::PixelAt(10 + cx, 10 + cy)[0], 0);
    // The modelview is what it was.
    ks::math::KSS_Matrix4 after;
    ASSERT_TRUE(system->GetModelviewMatrix(&after));
    EXPECT_EQ(after.m[12], 0.0f);
    EXPECT_EQ(after.m[10], 1.0f);
}

// A text that changes every frame (a counter) does not grow the batches or the layout cache
// without end: what was not asked for in a while is given back.
TEST_F(TextDrawing, CountingTextStaysBounded)
{
    KS_Font* font = Font();
    ASSERT_NE(font, nullptr);
    ks::font::KS_FontVertexMerger::SetClock(FakeClock);
    s_FakeNow = 1000000;
    const uint64_t frame = 30;
    const size_t bound = KS_Font::kIdleMilliseconds / frame + 1000 / frame + 2;
    size_t most = 0;
    for (int i = 0; i < 1500; ++i) {
        const std::string text = std::to_string(i);
        const bool batched = i >= 1000;
        if (batched) {
            KS_FontManager::GetInstance()->SetBatchDraw(true);
            font->GetVertexMerger()->ClearBatches();
        }
        font->RenderText(Option(text.c_str(), 10, 10));
        font->RenderText(Option("static", 10, 40));
        if (batched) {
            KS_FontManager::GetInstance()->SetBatchDraw(false);
            KS_FontManager::GetInstance()->DrawBatches();
        } else {
            font->DrawText();
        }
        most = std::max({most, font->GetVertexMerger()->m_Batches.size(), font->m_LayoutCache.size()});
        s_FakeNow += frame;
    }
    EXPECT_LE(most, bound);
    EXPECT_GE(most, KS_Font::kIdleMilliseconds / frame);
    // The text asked for every frame stays.
    EXPECT_EQ(font->m_LayoutCache.count("static"), 1u);
}

// The installer's four fonts from its "font.json", each drawing a Korean, an English, a
// Japanese and a Chinese line, outlined, with a colour tag. Saved as font_demo.png beside the
// test executable.
TEST_F(TextDrawing, InstallerFontsDemo)
{
    KS_FontManager* fonts = KS_FontManager::GetInstance();
    if (!fonts->GetFont(1) || fonts->GetFont(1)->m_Name != "UI Font") {
        ks::test::TempFolder folder;
        CreateDirectoryA(folder.File("font").c_str(), nullptr);
        folder.Write("font.json", kstest::ReadFile(kstest::FixturePath("installer_font.json")));
        folder.Write("font/NotoSansCJKkr-Bold.otf", kstest::ReadFile(kstest::SubsetFont()));
        char previous[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, previous);
        SetCurrentDirectoryA(folder.Path().c_str());
        const bool loaded = fonts->LoadFontSettingJSON();
        SetCurrentDirectoryA(previous);
        ASSERT_TRUE(loaded);
    }
    const char* lines[] = {
        "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4: <color=FFD040>\xEB\x9F\xB0\xEC\xB2\x98</color>"
        "\xEB\xA5\xBC \xEC\x84\xA4\xEC\xB9\x98\xED\x95\xA9\xEB\x8B\x88\xEB\x8B\xA4",
        "English: <color=FFD040>Install</color> the launcher",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E: <color=FFD040>\xE3\x82\xA4\xE3\x83\xB3\xE3\x82\xB9\xE3\x83\x88"
        "\xE3\x83\xBC\xE3\x83\xAB</color>\xE3\x82\x92\xE9\x96\x8B\xE5\xA7\x8B\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x99",
        "\xE4\xB8\xAD\xE6\x96\x87: <color=FFD040>\xE5\xBC\x80\xE5\xA7\x8B\xE5\xAE\x89\xE8\xA3\x85</color>"
        "\xE5\x90\xAF\xE5\x8A\xA8\xE5\x99\xA8",
    };
    const float clear[4] = {0.11f, 0.13f, 0.18f, 1.0f};
    kstest::BeginFrame(clear);
    float y = 12.0f;
    for (int32_t id = 1; id <= 4; ++id) {
        KS_Font* font = fonts->GetFont(id);
        ASSERT_NE(font, nullptr) << id;
        m_Fonts.push_back(font);
        for (const char* line : lines) {
            KSS_FontRenderOption option = Option(line, 16.0f, y);
            option.m_Flags = ks::font::FONT_OUTLINE;
            font->RenderText(option);
            y += font->m_Height + 6.0f;
        }
        font->DrawText();
        y += 6.0f;
    }
    const int w = kstest::kViewWidth, h = kstest::kViewHeight;
    std::vector<uint8_t> pixels = kstest::ReadBackBuffer(0, 0, w, h);
    std::vector<uint8_t> rows(pixels.size());
    for (int row = 0; row < h; ++row)
        std::copy(pixels.begin() + (h - 1 - row) * w * 4, pixels.begin() + (h - row) * w * 4, rows.begin() + row * w * 4);
    const std::string path = kstest::ExeFolder() + "\\font_demo.png";
    ASSERT_TRUE(ks::img::KSLoadIMG::SavePng(path.c_str(), w, h, rows.data()));
    // Every line band holds the colour tag's yellow.
    int yellow = 0;
    for (size_t i = 0; i < rows.size(); i += 4)
        yellow += rows[i] > 200 && rows[i + 1] > 160 && rows[i + 2] < 100;
    EXPECT_GT(yellow, 16 * 40);
}
