// WT compositing: rows on a 4 x 4 buffer (tint blends, clamps, UV edges, clipping, Choice,
// drawKind 2, Show 0, source pixels from a WT unit and from a Tex frame's file), a buffer too
// short to hold the picture, and the update pass that composites a WT node in state 1 once.
#include "base/ProcessBudget.h"
#include "img/KSLoadIMG.h"
#include "renderer/KS_WritableTexture.h"
#include "ui/KS_UIMesh.h"
#include "ui/KS_UI_Units.h"

#include "OffscreenFixture.h"
#include "support/ImageEncoders.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace ks::ui;
using offscreen::OffscreenTest;

namespace {

// One RGBA pixel as four bytes, in the buffer's byte order.
typedef std::array<uint8_t, 4> Pixel;

class WTComposite : public OffscreenTest {
public:
    // A WT node of 4 x 4 pixels at (64, 64), its buffer cleared.
    void SetUp() override
    {
        // The base fixture's SetUp runs first so that Node and the GL calls have its context and
        // view.
        OffscreenTest::SetUp();
        m_Node = Node("wt", 64, 64, 4, 4, nullptr, {UNIT_WT});
        m_WT = UnitOf<KS_UI_Unit_WT>(m_Node);
        // The size must be set before Init, which allocates a buffer of that many pixels.
        m_WT->Set_Size_X(4);
        m_WT->Set_Size_Y(4);
        m_WT->Init();
        // Get_Pixels is null unless the buffer holds the whole picture, so this checks that Init
        // allocated 4 x 4 x 4 bytes.
        ASSERT_NE(m_WT->Get_Pixels(), nullptr);
    }
    // The buffer as 16 letters, row by row, each naming its pixel in the palette ('?' for a
    // pixel the palette lacks).
    std::string Buffer(const std::map<char, Pixel>& palette) const
    {
        // Reads the stored bytes directly, without going back through GL.
        const uint8_t* pixels = m_WT->m_Texture->m_Pixels;
        std::string seen;
        for (int p = 0; p < 16; ++p) {
            char letter = '?';
            for (const auto& entry : palette)
                if (std::equal(entry.second.begin(), entry.second.end(), pixels + p * 4))
                    letter = entry.first;
            seen += letter;
            // A slash after each of the first three rows gives strings such as
            // "..../.hh./.hh./....".
            if (p % 4 == 3 && p != 15)
                seen += '/';
        }
        return seen;
    }
    // A source picture of 2 x 2: red, green / blue, white, all opaque.
    static std::vector<uint8_t> Picture() { return {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}; }
    // A 4 x 4 child over the buffer with a WT unit of its own holding the picture.
    KS_UIModelDraw* PictureChild()
    {
        // Covers the whole 4 x 4 buffer, so each source pixel lands on a 2 x 2 block of it.
        KS_UIModelDraw* child = Child("picture", 0, 0, 4, 4, m_Node, {UNIT_WT});
        KS_UI_Unit_WT* source = UnitOf<KS_UI_Unit_WT>(child);
        source->Set_Size_X(2);
        source->Set_Size_Y(2);
        source->Init();
        const std::vector<uint8_t> picture = Picture();
        // Fills the 16 bytes of the 2 x 2 source directly, because Init leaves them cleared.
        std::copy(picture.begin(), picture.end(), source->m_Texture->m_Pixels);
        return child;
    }
    bool Composite()
    {
        ks::math::KSS_Matrix4 identity;
        identity.Identity();
        // The identity matrix leaves positions untouched; the result is whatever the node's child
        // compositing returns.
        return m_Node->Render_WT_Child(m_WT->m_Texture, identity);
    }

    KS_UIModelDraw* m_Node = nullptr;
    KS_UI_Unit_WT* m_WT = nullptr;
};

const std::map<char, Pixel> kPalette = {
    {'.', {0, 0, 0, 0}},         {'h', {127, 0, 0, 127}},     {'R', {255, 0, 0, 255}},
    {'G', {0, 255, 0, 255}},     {'B', {0, 0, 255, 255}},     {'W', {255, 255, 255, 255}},
    {'o', {255, 127, 0, 255}},   {'r', {127, 0, 0, 255}},     {'g', {0, 127, 0, 255}},
    {'w', {127, 127, 255, 255}},
};

TEST_F(WTComposite, RowsOnAFourByFourBuffer)
{
    ks::test::TempFolder folder;
    const std::string png = folder.File("quad.png");
    // The 2 x 2 picture is written as a PNG once, for the row that reads a Tex frame from a file.
    ASSERT_TRUE(kstest::WriteBytes(png, kstest::EncodeRgbaPng(2, 2, Picture())));
    struct Row {
        const char* what;
        std::function<void(WTComposite&)> arrange;
        const char* buffer;
    };
    const Row rows[] = {
        {"tint only, half alpha",
         [](WTComposite& t) { Colour(t.Child("a", 0, 0, 2, 2, t.m_Node), 1, 0, 0, 0.5f); },
         "..../.hh./.hh./...."},
        {"a tint over 1 is clamped",
         [](WTComposite& t) { Colour(t.Child("a", 0, 0, 2, 2, t.m_Node), 2, 0.5f, 0, 1); },
         "..../.oo./.oo./...."},
        {"a second node blends over the first",
         [](WTComposite& t) {
             // The 2 x 2 child centred on the node covers the middle four pixels; b is drawn after
             // a, and its opaque green replaces a's blend there.
             Colour(t.Child("a", 0, 0, 2, 2, t.m_Node), 1, 0, 0, 0.5f);
             Colour(t.Child("b", 0, 0, 2, 2, t.m_Node), 0, 1, 0, 1);
         },
         "..../.GG./.GG./...."},
        {"clipped to the buffer",
         [](WTComposite& t) { Colour(t.Child("a", 2, 2, 4, 4, t.m_Node), 0, 0, 1); },
         "..../..../..BB/..BB"},
        {"wholly outside",
         [](WTComposite& t) { Colour(t.Child("a", 9, 0, 4, 4, t.m_Node), 0, 0, 1); },
         "..../..../..../...."},
        {"far beyond any whole pixel number",
         [](WTComposite& t) { Colour(t.Child("a", 0, 0, 4e20f, 4e20f, t.m_Node), 0, 0, 1); },
         "BBBB/BBBB/BBBB/BBBB"},
        {"a child of a child under both offsets",
         [](WTComposite& t) {
             // With a at (-1, -1) and b at (1, 0) from a, b lands at (0, -1) from the buffer's
             // centre, which the expected row puts at the second pixel of the top row; a's Show 0
             // keeps a's own mesh out.
             KS_UIModelDraw* a = t.Child("a", -1, -1, 2, 2, t.m_Node);
             a->m_Model->SetShow(0);
             Colour(t.Child("b", 1, 0, 1, 1, a), 0, 0, 1);
         },
         ".B../..../..../...."},
        {"Show 0 composites only the children",
         [](WTComposite& t) {
             KS_UIModelDraw* a = t.Child("a", 0, 0, 4, 4, t.m_Node);
             Colour(a, 1, 0, 0);
             // Show 0 skips a's red mesh but still composites its children, so only b's blue
             // appears.
             a->m_Model->SetShow(0);
             Colour(t.Child("b", 0, 0, 2, 2, a), 0, 0, 1);
         },
         "..../.BB./.BB./...."},
        {"Show 2 composites nothing of the subtree",
         [](WTComposite& t) {
             KS_UIModelDraw* a = t.Child("a", 0, 0, 4, 4, t.m_Node);
             // Show 2 drops a and all of its subtree.
             a->m_Model->SetShow(2);
             Colour(t.Child("b", 0, 0, 2, 2, a), 0, 0, 1);
         },
         "..../..../..../...."},
        {"drawKind 2 keeps the children out",
         [](WTComposite& t) {
             KS_UIModelDraw* a = t.Child("a", 0, -1, 4, 2, t.m_Node);
             Colour(a, 1, 0, 0);
             // A drawKind of 2 composites a itself (its box spans the top two rows) but none of
             // its children.
             a->m_DrawKind = 2;
             Colour(t.Child("b", 0, 2, 4, 2, a), 0, 0, 1);
         },
         "RRRR/RRRR/..../...."},
        {"Choice picks the second child and shows it",
         [](WTComposite& t) {
             auto* choice = static_cast<KS_UI_Unit_Choice*>(t.m_Node->m_Model->Add_Unit(UNIT_CHOICE));
             // Set_Choice(2) picks the second child, b, and it is composited although its Show is
             // 2; a is left out, so only the right half is green.
             choice->Set_Choice(2);
             choice->Set_EndChoice(2);
             Colour(t.Child("a", -1, 0, 2, 4, t.m_Node), 1, 0, 0);
             KS_UIModelDraw* b = t.Child("b", 1, 0, 2, 4, t.m_Node);
             Colour(b, 0, 1, 0);
             b->m_Model->SetShow(2);
         },
         "..GG/..GG/..GG/..GG"},
        {"a WT child's pixels, one source pixel on 2 x 2", [](WTComposite& t) { t.PictureChild(); },
         "RRGG/RRGG/BBWW/BBWW"},
        {"UVs past the edge take the last pixel",
         [](WTComposite& t) {
             KS_UIMesh* mesh = t.PictureChild()->m_Model->GetMesh();
             // Setting the last vertex's UV to (2, 2) reaches past the picture; the sample clamps
             // to the last pixel, so white fills most of the buffer.
             float* last = mesh->m_UV + (mesh->m_VCount - 1u) * 2u;
             last[0] = last[1] = 2.0f;
         },
         "RGGG/BWWW/BWWW/BWWW"},
        {"a Tex frame's pixels come from its file, tinted",
         [&png](WTComposite& t) {
             KS_UIModelDraw* a = t.Child("a", 0, 0, 4, 4, t.m_Node, {UNIT_TEX, UNIT_COLOR});
             UnitOf<KS_UI_Unit_Tex>(a)->Add(png.c_str());
             // The tint multiplies the file's pixels: red becomes 127 red, green becomes 127
             // green, blue stays blue, and white becomes (127, 127, 255).
             Colour(a, 0.5f, 0.5f, 1, 1);
         },
         "rrgg/rrgg/BBww/BBww"},
    };
    for (const Row& row : rows) {
        // Each row starts from a cleared buffer, with no children and no Choice unit.
        m_WT->ClearTexture();
        // Iterates over a copy because Del removes each child from m_Children.
        for (KS_UIModelDraw* child : std::vector<KS_UIModelDraw*>(m_Node->m_Children))
            Get_UIModelDrawManager()->Del(child);
        m_Node->m_Model->Del_Unit(UNIT_CHOICE);
        row.arrange(*this);
        EXPECT_TRUE(Composite()) << row.what;
        EXPECT_EQ(Buffer(kPalette), row.buffer) << row.what;
    }
}

// A Tex frame's pixels come from its texture, decoded once while it lives: children naming the
// file in two spellings share it, and a file changed on disk since changes nothing.
TEST_F(WTComposite, TheLoadedTextureServesEveryCompositing)
{
    ks::test::TempFolder folder;
    std::filesystem::create_directory(folder.File("sub"));
    const std::string png = folder.File("quad.png");
    ASSERT_TRUE(kstest::WriteBytes(png, kstest::EncodeRgbaPng(2, 2, Picture())));
    KS_UIModelDraw* a = Child("a", 0, 0, 4, 4, m_Node, {UNIT_TEX});
    UnitOf<KS_UI_Unit_Tex>(a)->Add(png.c_str());
    KS_UIModelDraw* b = Child("b", 0, 0, 4, 4, m_Node, {UNIT_TEX});
    // The same file spelled through "sub/.." must resolve to the same texture as the plain path.
    UnitOf<KS_UI_Unit_Tex>(b)->Add(folder.File("sub/../quad.png").c_str());
    ASSERT_NE(UnitOf<KS_UI_Unit_Tex>(a)->m_Frames[0]->m_Texture, nullptr);
    EXPECT_EQ(UnitOf<KS_UI_Unit_Tex>(a)->m_Frames[0]->m_Texture, UnitOf<KS_UI_Unit_Tex>(b)->m_Frames[0]->m_Texture);
    const std::vector<uint8_t> clear(16, 0);
    const int64_t before = ks::base::ProcessBudget::Held();
    for (int round = 0; round < 3; ++round) {
        m_WT->ClearTexture();
        EXPECT_TRUE(Composite()) << round;
        EXPECT_EQ(Buffer(kPalette), "RRGG/RRGG/BBWW/BBWW") << round;
        // The decoder keeps no buffer once a texture has loaded.
        EXPECT_EQ(ks::img::KSLoadIMG::GetInstance()->Held(), 0u) << round << ": no decoder buffer kept";
        // The budget rises by 16 bytes (2 x 2 x 4) only once, although two children use the
        // texture over three rounds.
        EXPECT_EQ(ks::base::ProcessBudget::Held() - before, 16) << round << ": the kept pixels, once";
        // Another picture on disk: the texture shows the one it loaded, and so does compositing.
        ASSERT_TRUE(kstest::WriteBytes(png, kstest::EncodeRgbaPng(2, 2, clear)));
    }
    const int64_t nodes = a->m_Weight + b->m_Weight;
    Get_UIModelDrawManager()->Del(a);
    Get_UIModelDrawManager()->Del(b);
    // Deleting both nodes gives back their weights and the texture's 16 bytes.
    EXPECT_EQ(ks::base::ProcessBudget::Held(), before - 16 - nodes) << "the texture gives its pixels back";

    // A grey picture composites as GL shows it: black, its grey as alpha.
    kstest::PngImage grey;
    grey.width = 2;
    grey.height = 2;
    // Colour type 0 is a PNG greyscale image, one sample per pixel.
    grey.colourType = 0;
    grey.samples = {255, 0, 0, 255};
    ASSERT_TRUE(kstest::WriteBytes(folder.File("grey.png"), kstest::EncodePng(grey)));
    KS_UIModelDraw* c = Child("c", 0, 0, 4, 4, m_Node, {UNIT_TEX});
    UnitOf<KS_UI_Unit_Tex>(c)->Add(folder.File("grey.png").c_str());
    m_WT->ClearTexture();
    EXPECT_TRUE(Composite());
    std::map<char, Pixel> palette = kPalette;
    palette['K'] = {0, 0, 0, 255};
    // Grey 255 composites as opaque black ('K') and grey 0 as clear, so the grey value becomes the
    // alpha over black.
    EXPECT_EQ(Buffer(palette), "KK../KK../..KK/..KK");
}

TEST_F(WTComposite, ABufferShorterThanThePictureTakesNothing)
{
    Colour(Child("a", 0, 0, 4, 4, m_Node), 1, 0, 0);
    ks::renderer::KS_WritableTexture* texture = m_WT->m_Texture;
    const uint32_t whole = texture->m_PixelsSize;
    // With the size one byte short, Get_Pixels returns null and Render_WT fails without writing
    // anything.
    texture->m_PixelsSize = whole - 1;
    EXPECT_EQ(m_WT->Get_Pixels(), nullptr);
    ks::math::KSS_Matrix4 identity;
    identity.Identity();
    EXPECT_FALSE(m_Node->m_Children[0]->Render_WT(texture, identity));
    // Restored before Buffer reads the bytes and before teardown.
    texture->m_PixelsSize = whole;
    EXPECT_EQ(Buffer(kPalette), "..../..../..../....");
    EXPECT_FALSE(m_Node->m_Children[0]->Render_WT(nullptr, identity)) << "no texture";
}

TEST_F(WTComposite, TheUpdateCompositesStateOneOnceAndUploadsTheBuffer)
{
    KS_UIModelDraw* a = Child("a", 0, 0, 2, 2, m_Node);
    Colour(a, 1, 0, 0, 0.5f);
    // WT Update moves a fresh unit from state 0 to 1, which requests compositing.
    m_WT->Update();
    ASSERT_EQ(m_WT->m_State, 1);
    // The node's update composites the state 1 buffer once, moves it to state 2 and sets the
    // node's drawKind to 2, so the children are kept out of drawing.
    m_Node->Update(0, 0);
    EXPECT_EQ(m_WT->m_State, 2);
    EXPECT_EQ(m_Node->m_DrawKind, 2);
    EXPECT_EQ(Buffer(kPalette), "..../.hh./.hh./....");
    // Reading the texture back from GL shows that the buffer was uploaded after compositing.
    const std::vector<uint8_t> uploaded = kstest::ReadTexture(m_WT->m_Texture->m_GLName, 4, 4);
    EXPECT_TRUE(std::equal(uploaded.begin(), uploaded.end(), m_WT->m_Texture->m_Pixels)) << "the texture is the buffer";

    // State 2 composites no more: the child's new colour stays out.
    Colour(a, 0, 0, 1);
    // In state 2 nothing is composited, so a's new blue does not appear.
    m_Node->Update(0, 0);
    EXPECT_EQ(Buffer(kPalette), "..../.hh./.hh./....");

    // Reset and request (what event type 5 does): cleared, state 0, then 1; the next update
    // composites again.
    m_WT->ClearTexture();
    EXPECT_EQ(Buffer(kPalette), "..../..../..../....");
    // ClearTexture puts the unit back in state 0; this Update moves it to 1, so the node's next
    // update composites the blue child.
    m_WT->Update();
    m_Node->Update(0, 0);
    EXPECT_EQ(m_WT->m_State, 2);
    EXPECT_EQ(Buffer(kPalette), "..../.BB./.BB./....");
}

TEST_F(WTComposite, HalfATintWithoutSourceRaisesTheAlphaToAtLeast127)
{
    uint8_t* pixels = m_WT->m_Texture->m_Pixels;
    for (int p = 0; p < 16; ++p) {
        // Each pixel gets red 200 and an alpha of p * 16, running from 0 for p = 0 to 240 for p =
        // 15.
        pixels[p * 4] = 200;
        pixels[p * 4 + 3] = static_cast<uint8_t>(p * 16);
    }
    Colour(Child("a", 0, 0, 4, 4, m_Node), 0, 0, 1, 0.5f);
    ASSERT_TRUE(Composite());
    for (int p = 0; p < 16; ++p) {
        EXPECT_EQ(pixels[p * 4], 100) << p;
        EXPECT_EQ(pixels[p * 4 + 2], 127) << p;
        // Blue at half alpha halves red to 100, sets blue to 127 and raises alpha to at least 127:
        // p = 3 with 48 becomes 127, while p = 10 with 160 stays 160.
        EXPECT_EQ(pixels[p * 4 + 3], std::max(127, p * 16)) << p;
    }
}

}  // namespace
