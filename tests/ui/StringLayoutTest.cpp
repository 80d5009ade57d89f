// The String unit's lines and their placement, measured with the font tests' subset face on a
// hidden GL view: the split rules, the line positions per alignment, the skipped and repeated
// layouts, texts set by another thread meanwhile, and the 3 x 3 demo picture.
#include "font/FontTest.h"

#include "ui/KS_UI_Unit_String.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "img/KSLoadIMG.h"

using ks::font::KS_Font;
using ks::font::KSS_FontRenderOption;
using ks::ui::KS_UI_Unit_String;

namespace {

const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

class StringLayout : public kstest::SuiteFontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        m_Font = kstest::MakeFont(24, &m_FontID);
        ASSERT_NE(m_Font, nullptr);
        m_Fonts.push_back(m_Font);
        m_Unit.Set_FontID(m_FontID);
        m_Unit.Set_textSize(24.0f);
        m_Unit.Set_isOutliene(false);
    }

    // The unit with this text, resolved (no string table: the text itself).
    void SetText(const char* text)
    {
        m_Unit.Set_strText(text);
        m_Unit.SetRenderString();
    }
    // A layout in the box (left, top) to (right, bottom), as wide as the box.
    bool LayOut(float left, float top, float right, float bottom, const float colour[4] = kWhite)
    {
        return m_Unit.Layout(colour, right - left, left, top, right, bottom);
    }
    // The width the unit's font measures for text, as the wrapping measures it.
    float Width(const char* text)
    {
        return m_Font->MeasureText(text, m_Unit.Get_Option() | ks::font::FONT_OUTLINE, m_Unit.Get_textSize(), 1.0f,
                                   m_Unit.Get_extraSpacing())
            .first;
    }

    KS_Font* m_Font = nullptr;
    int32_t m_FontID = 0;
    KS_UI_Unit_String m_Unit;
};

}  // namespace

// What Split_Lines makes of the text, by the unit's switches, with a box that fits "aaa bbb".
TEST_F(StringLayout, SplitRules)
{
    // The wrapping measures the space after a word too.
    const float fits = Width("aaa bbb ") + 0.5f;
    ASSERT_LT(fits, Width("aaa bbb c"));
    std::string many;
    for (int i = 0; i < 600; ++i)
        many += "a\n";
    struct Case {
        const char* m_Name;
        std::string m_Text;
        bool m_MultiLine;
        bool m_Password;
        int32_t m_ShrinkModel;
        float m_Width;
        bool m_NoFont;
        std::vector<std::string> m_Lines;
    };
    const Case cases[] = {
        {"single line keeps the first wrapped line", "aaa bbb ccc", false, false, 0, fits, false, {"aaa bbb"}},
        {"multi-line wraps at the spaces", "aaa bbb ccc", true, false, 0, fits, false, {"aaa bbb", "ccc"}},
        {"multi-line breaks at newlines", "ab\ncd\n", true, false, 0, fits, false, {"ab", "cd"}},
        {"password, one star a byte", "abc", false, true, 0, fits, false, {"***"}},
        {"password, multi-byte character", "\xC3\xA9" "a", false, true, 0, fits, false, {"***"}},
        {"shrink x keeps one line", "aaa bbb ccc", false, false, 0x4000, fits, false, {"aaa bbb ccc"}},
        {"shrink y keeps one line", "aaa bbb ccc", false, false, 0x8000, fits, false, {"aaa bbb ccc"}},
        {"shrink with multi-line wraps", "aaa bbb ccc", true, false, 0x4000, fits, false, {"aaa bbb", "ccc"}},
        {"missing font, one unwrapped line", "aaa bbb ccc\nd", true, false, 0, fits, true, {"aaa bbb ccc\nd"}},
        {"500 lines at most", many, true, false, 0, fits, false, std::vector<std::string>(500, "a")},
        {"a box too narrow for a character ends the loop", "abc", true, false, 0, 1.0f, false, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Name);
        m_Unit.Set_FontID(c.m_NoFont ? 987654 : m_FontID);
        m_Unit.Set_MultiLine(c.m_MultiLine);
        m_Unit.m_Password = c.m_Password;
        m_Unit.Set_shrinkModel(c.m_ShrinkModel);
        SetText(c.m_Text.c_str());
        ASSERT_TRUE(LayOut(0.0f, 0.0f, c.m_Width, 100.0f));
        EXPECT_EQ(m_Unit.m_Lines, c.m_Lines);
        ASSERT_EQ(m_Unit.m_LineOptions.size(), m_Unit.m_Lines.size());
        for (size_t i = 0; i < m_Unit.m_Lines.size(); ++i)
            EXPECT_EQ(m_Unit.m_LineOptions[i].m_Text, m_Unit.m_Lines[i].c_str());
    }
}

// An edited field is one line whose caret positions and scale are the font's measurement of
// what it shows (the stars of a password).
TEST_F(StringLayout, EditedFieldMeasuresCarets)
{
    m_Unit.Set_WinEdit(true);
    m_Unit.Set_MultiLine(true);
    m_Unit.m_Password = true;
    SetText("pass word");
    ASSERT_TRUE(LayOut(0.0f, 0.0f, 10.0f, 30.0f));
    EXPECT_EQ(m_Unit.m_Lines, std::vector<std::string>{"*********"});
    std::vector<float> expected;
    const float scale = m_Font->GetCharPositions(m_Unit.Get_Option(), "*********", expected, 24.0f, 0);
    EXPECT_EQ(m_Unit.m_EditScale, scale);
    EXPECT_EQ(m_Unit.m_CaretPositions, expected);
    ASSERT_EQ(m_Unit.m_CaretPositions.size(), 10u);
    EXPECT_GT(m_Unit.m_CaretPositions.back(), 0.0f);
}

// Three lines, yStep 20, in the box (10, 40) to (210, 160) whose centre is (110, 100); and one
// line. Every option carries the unit's style and the box's centre as pivot.
TEST_F(StringLayout, LinePlacementByAlignment)
{
    struct Case {
        int32_t m_Horizontal;
        int32_t m_Vertical;
        const char* m_Text;
        float m_X;
        std::vector<float> m_Y;
    };
    const Case cases[] = {
        {16, 128, "a\nb\nc", 10.0f, {40.0f, 60.0f, 80.0f}},    {32, 256, "a\nb\nc", 110.0f, {80.0f, 100.0f, 120.0f}},
        {64, 512, "a\nb\nc", 210.0f, {120.0f, 140.0f, 160.0f}}, {16, 256, "a", 10.0f, {100.0f}},
        {32, 512, "a", 110.0f, {160.0f}},                       {64, 128, "a", 210.0f, {40.0f}},
        {16, 7, "a\nb", 10.0f, {40.0f, 60.0f}},
    };
    const float colour[4] = {0.25f, 0.5f, 0.75f, 0.5f};
    m_Unit.Set_MultiLine(true);
    m_Unit.Set_yStep(20);
    m_Unit.Set_extraSpacing(2);
    m_Unit.Set_isItalic(true);
    m_Unit.m_OutlineColor[0] = 0.1f;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.m_Horizontal) + "/" + std::to_string(c.m_Vertical) + " " + c.m_Text);
        m_Unit.Set_horizontalAlign(c.m_Horizontal);
        m_Unit.Set_verticalAlign(c.m_Vertical);
        SetText(c.m_Text);
        ASSERT_TRUE(LayOut(10.0f, 40.0f, 210.0f, 160.0f, colour));
        ASSERT_EQ(m_Unit.m_LineOptions.size(), c.m_Y.size());
        for (size_t i = 0; i < c.m_Y.size(); ++i) {
            const KSS_FontRenderOption& o = m_Unit.m_LineOptions[i];
            EXPECT_EQ(o.m_X, c.m_X);
            EXPECT_EQ(o.m_Y, c.m_Y[i]);
            EXPECT_EQ(o.m_Flags, 0x1000u | static_cast<uint32_t>(c.m_Horizontal | c.m_Vertical));
            EXPECT_EQ(std::vector<float>(o.m_Colour, o.m_Colour + 4), std::vector<float>(colour, colour + 4));
            EXPECT_EQ(std::vector<float>(o.m_OutlineColour, o.m_OutlineColour + 4),
                      (std::vector<float>{0.1f, 56.0f / 255.0f, 56.0f / 255.0f, 1.0f}));
            EXPECT_EQ(o.m_Size, 24.0f);
            EXPECT_EQ(o.m_PivotX, 110.0f);
            EXPECT_EQ(o.m_PivotY, 100.0f);
            EXPECT_EQ(o.m_Spacing, 2);
            EXPECT_EQ(o.m_MaxWidth, 200.0f);
            EXPECT_EQ(o.m_Rotation, 0.0f);
            EXPECT_FALSE(o.m_PixelSnap);
        }
    }

    // A box without height: every line at the top, the lines do not move apart.
    m_Unit.Set_verticalAlign(128);
    SetText("a\nb\nc");
    ASSERT_TRUE(LayOut(10.0f, 40.0f, 210.0f, 40.0f));
    ASSERT_EQ(m_Unit.m_LineOptions.size(), 3u);
    for (const KSS_FontRenderOption& o : m_Unit.m_LineOptions)
        EXPECT_EQ(o.m_Y, 40.0f);
}

// The same text, colour, width and box: no work, the options stay. A colour within a float's
// epsilon counts as the same; a new text, colour, width or box position lays out again.
TEST_F(StringLayout, SkipsAnUnchangedLayout)
{
    m_Unit.Set_MultiLine(true);
    SetText("one\ntwo");
    ASSERT_TRUE(LayOut(0.0f, 0.0f, 200.0f, 100.0f));
    const KSS_FontRenderOption* options = m_Unit.m_LineOptions.data();
    EXPECT_FALSE(LayOut(0.0f, 0.0f, 200.0f, 100.0f));
    EXPECT_EQ(m_Unit.m_LineOptions.data(), options);
    EXPECT_EQ(m_Unit.m_Lines, (std::vector<std::string>{"one", "two"}));

    float nearly[4] = {1.0f, 1.0f, 1.0f, 1.0f - 1.0e-7f};
    EXPECT_FALSE(LayOut(0.0f, 0.0f, 200.0f, 100.0f, nearly));
    nearly[3] = 0.99f;
    EXPECT_TRUE(LayOut(0.0f, 0.0f, 200.0f, 100.0f, nearly));
    EXPECT_EQ(m_Unit.m_LineOptions[0].m_Colour[3], 0.99f);

    EXPECT_TRUE(LayOut(0.0f, 0.0f, 150.0f, 100.0f, nearly));   // width
    EXPECT_TRUE(LayOut(30.0f, 10.0f, 180.0f, 110.0f, nearly));  // moved, same width
    EXPECT_EQ(m_Unit.m_LineOptions[0].m_X, 30.0f);
    EXPECT_EQ(m_Unit.m_LineOptions[0].m_Y, 10.0f);
    EXPECT_TRUE(LayOut(30.0f, 10.0f, 180.0f, 60.0f, nearly));  // shrunk in height
    EXPECT_FALSE(LayOut(30.0f, 10.0f, 180.0f, 60.0f, nearly));

    SetText("three");
    EXPECT_TRUE(m_Unit.Get_isTextChanged());
    EXPECT_TRUE(LayOut(30.0f, 10.0f, 180.0f, 60.0f, nearly));
    EXPECT_FALSE(m_Unit.Get_isTextChanged());
    EXPECT_EQ(m_Unit.m_Lines, std::vector<std::string>{"three"});
}

// Texts set from another thread while the main thread lays out: every layout sees one whole
// text, and the last one set is laid out in the end. The writer goes on until the main thread
// has laid out kLayouts times, so that those layouts all fall among its texts.
TEST_F(StringLayout, TextsSetDuringLayouts)
{
    constexpr int kLayouts = 100;
    m_Unit.Set_MultiLine(true);
    m_Unit.Set_horizontalAlign(32);
    const std::string texts[] = {"short", "a longer text that wraps over several lines of this box", "x\ny\nz"};
    std::atomic<bool> done{false};
    std::atomic<int> layouts{0};
    int textsSet = 0;
    std::thread writer([&] {
        for (; textsSet < 3000 || layouts.load() < kLayouts; ++textsSet)
            SetText(texts[textsSet % 3].c_str());
        SetText("last");
        done = true;
    });
    int missing = 0;  // line options without their text
    while (!done) {
        float colour[4] = {1.0f, 1.0f, 1.0f, (layouts % 2) ? 1.0f : 0.5f};
        LayOut(0.0f, 0.0f, 150.0f, 200.0f, colour);
        ++layouts;
        for (const KSS_FontRenderOption& o : m_Unit.m_LineOptions)
            missing += o.m_Text == nullptr;
    }
    writer.join();
    EXPECT_EQ(missing, 0);
    // A colour the loop never used: laid out again whatever the loop saw last.
    const float last[4] = {1.0f, 1.0f, 1.0f, 0.25f};
    EXPECT_TRUE(LayOut(0.0f, 0.0f, 150.0f, 200.0f, last));
    EXPECT_EQ(m_Unit.m_Lines, std::vector<std::string>{"last"});
    EXPECT_GE(layouts.load(), kLayouts);
    EXPECT_GE(textsSet, 3000);
}

// A multi-line unit laid out in a 3 x 3 grid of boxes, one per pair of alignments, drawn with
// the font: each block's ink sits at its box's edge or centre. Saved as string_layout_demo.png
// beside the test executable, the boxes outlined.
TEST_F(StringLayout, AlignmentGridDemo)
{
    const int w = kstest::kViewWidth, h = kstest::kViewHeight;
    const float cellW = 220.0f, cellH = 200.0f, margin = 15.0f;
    const float clear[4] = {0.11f, 0.13f, 0.18f, 1.0f};
    kstest::BeginFrame(clear);
    m_Unit.Set_MultiLine(true);
    m_Unit.Set_yStep(26);
    struct Cell {
        float m_Box[4];
        int32_t m_Horizontal;
        int32_t m_Vertical;
    };
    std::vector<Cell> cells;
    const int32_t horizontal[3] = {16, 32, 64};
    const int32_t vertical[3] = {128, 256, 512};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const float left = margin + column * (cellW + margin), top = margin + row * (cellH + margin);
            cells.push_back({{left, top, left + cellW, top + cellH}, horizontal[column], vertical[row]});
        }
    // Each unit's options point into its own lines: one unit per box, kept until the draw.
    std::vector<KS_UI_Unit_String> units(cells.size());
    const float yellow[4] = {1.0f, 0.85f, 0.3f, 1.0f};
    for (size_t i = 0; i < cells.size(); ++i) {
        KS_UI_Unit_String& unit = units[i];
        unit.Set_FontID(m_FontID);
        unit.Set_textSize(24.0f);
        unit.Set_isOutliene(false);
        unit.Set_MultiLine(true);
        unit.Set_yStep(26);
        unit.Set_horizontalAlign(cells[i].m_Horizontal);
        unit.Set_verticalAlign(cells[i].m_Vertical);
        unit.Set_strText("Install the launcher now");
        unit.SetRenderString();
        const float* b = cells[i].m_Box;
        ASSERT_TRUE(unit.Layout(yellow, b[2] - b[0], b[0], b[1], b[2], b[3]));
        ASSERT_GE(unit.m_LineOptions.size(), 2u);
        for (const KSS_FontRenderOption& option : unit.m_LineOptions)
            m_Font->RenderText(option);
    }
    m_Font->DrawText();
    std::vector<uint8_t> pixels = kstest::ReadBackBuffer(0, 0, w, h);
    std::vector<uint8_t> rows(pixels.size());
    for (int row = 0; row < h; ++row)
        std::copy(pixels.begin() + (h - 1 - row) * w * 4, pixels.begin() + (h - row) * w * 4, rows.begin() + row * w * 4);

    // The ink of each box: its bounds, and nothing outside the boxes.
    auto ink = [&](int x, int y) {
        const uint8_t* p = &rows[(static_cast<size_t>(y) * w + x) * 4];
        return p[0] > 128 && p[1] > 100;
    };
    for (const Cell& cell : cells) {
        SCOPED_TRACE(std::to_string(cell.m_Horizontal) + "/" + std::to_string(cell.m_Vertical));
        int minX = w, minY = h, maxX = -1, maxY = -1;
        for (int y = static_cast<int>(cell.m_Box[1]); y < static_cast<int>(cell.m_Box[3]); ++y)
            for (int x = static_cast<int>(cell.m_Box[0]); x < static_cast<int>(cell.m_Box[2]); ++x)
                if (ink(x, y)) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
        ASSERT_GE(maxX, 0) << "no ink";
        const float* b = cell.m_Box;
        const float tolerance = 8.0f;
        if (cell.m_Horizontal == 16)
            EXPECT_NEAR(minX, b[0], tolerance);
        else if (cell.m_Horizontal == 64)
            EXPECT_NEAR(maxX, b[2], tolerance);
        else
            EXPECT_NEAR((minX + maxX) / 2.0f, (b[0] + b[2]) / 2.0f, tolerance);
        if (cell.m_Vertical == 128)
            EXPECT_NEAR(minY, b[1], tolerance);
        else if (cell.m_Vertical == 512)
            EXPECT_NEAR(maxY, b[3], tolerance);
        else
            EXPECT_NEAR((minY + maxY) / 2.0f, (b[1] + b[3]) / 2.0f, tolerance);
    }
    int stray = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool inside = false;
            for (const Cell& cell : cells)
                inside = inside || (x >= cell.m_Box[0] && x < cell.m_Box[2] && y >= cell.m_Box[1] && y < cell.m_Box[3]);
            stray += !inside && ink(x, y);
        }
    EXPECT_EQ(stray, 0);

    for (const Cell& cell : cells) {
        const int x0 = static_cast<int>(cell.m_Box[0]) - 1, y0 = static_cast<int>(cell.m_Box[1]) - 1;
        const int x1 = static_cast<int>(cell.m_Box[2]), y1 = static_cast<int>(cell.m_Box[3]);
        auto grey = [&](int x, int y) {
            uint8_t* p = &rows[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = p[1] = p[2] = 90;
        };
        for (int x = x0; x <= x1; ++x) {
            grey(x, y0);
            grey(x, y1);
        }
        for (int y = y0; y <= y1; ++y) {
            grey(x0, y);
            grey(x1, y);
        }
    }
    const std::string path = kstest::ExeFolder() + "\\string_layout_demo.png";
    EXPECT_TRUE(ks::img::KSLoadIMG::SavePng(path.c_str(), w, h, rows.data()));
}
