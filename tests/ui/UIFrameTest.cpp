// The UI context's GL context and frames on a test-made hidden window: Init_GL sharing objects
// with the main render view, the guards of Idle and Render (no GL call without what they need,
// no frame inside a frame, a paused Idle only ticks), the mergers flushed before Render
// presents, and one frame of a test-made page compared with its reference picture.
#include "base/FrameTimer.h"
#include "renderer/KS_AtlasManager.h"
#include "renderer/KS_Screen.h"
#include "renderer/KS_VertexMergerManager.h"
#include "ui/KI_UIScript.h"
#include "ui/KS_UIColor.h"
#include "ui/KS_UIMain.h"
#include "ui/KS_UIMainManager.h"
#include "ui/KS_UIMesh.h"
#include "ui/KS_UIMeshDraw.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UIModelManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/UICurrent.h"

#include "UIFrameFixture.h"
#include "font/FontTest.h"
#include "support/GLCallCounter.h"
#include "support/ImageEncoders.h"
#include "support/LogCapture.h"
#include "support/PipelineTest.h"
#include "support/ReferenceImage.h"
#include "support/RendererTest.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace ks::ui;
using kstest::GLCall;
using kstest::GLCallCounter;
using uiframe::HookScript;
using uiframe::kHeight;
using uiframe::kWidth;
using uiframe::Presented;
using uiframe::UIFrame;

namespace {

// Passed as is, with the name "ui_frame", to kstest::MatchesReference when the page test compares
// its presented rows.
const int kPageReference = 401;

}  // namespace

TEST_F(UIFrame, IdleAndRenderRefuseWithoutWhatTheyNeed)
{
    // Made before the first call so that any GL call the refused Idle or Render makes is counted;
    // the total must stay 0 across all three refusals.
    GLCallCounter counter;
    EXPECT_FALSE(m_UI->Idle()) << "no screen before Init_GL";
    EXPECT_FALSE(m_UI->Render(16, kWidth, kHeight)) << "no event table, no root";
    // Only the event table is given here, so the next refusal can come only from the missing root.
    m_UI->m_Event = Get_Main_UIEvent();
    EXPECT_FALSE(m_UI->Render(16, kWidth, kHeight)) << "no root";
    EXPECT_EQ(counter.Total(), 0);
    // Cleared before TearDown gives m_UI back to the manager; each test here that sets m_Event
    // ends with this reset.
    m_UI->m_Event = nullptr;
}

TEST_F(UIFrame, InitGLSharesWithTheMainViewAndPresentsOnce)
{
    // A texture made in the main view's context before the UI's context exists.
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // A 1 x 1 RGBA image with no data: only the texture's existence matters, not its pixels.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    {
        // Scoped to the block so that it counts only the calls StartGL makes: the one SwapBuffers
        // and the one wglShareLists.
        GLCallCounter counter;
        StartGL();
        EXPECT_EQ(counter[GLCall::SwapBuffers], 1);
        EXPECT_EQ(counter[GLCall::wglShareLists], 1);
    }
    // StartGL leaves the UI's context current, so glIsTexture below asks that context about a name
    // made in the other one.
    EXPECT_EQ(wglGetCurrentContext(), m_UI->m_Context->m_GLContext);
    EXPECT_EQ(glIsTexture(name), GL_TRUE) << "objects of the main view's context serve this one";
    EXPECT_EQ(m_UI->m_DeviceContext, m_UI->m_Context->m_DeviceContext);
    EXPECT_FLOAT_EQ(m_UI->m_Screen->m_WindowSize.x, kWidth);
    glDeleteTextures(1, &name);
}

TEST_F(UIFrame, APausedIdleOnlyTicks)
{
    StartGL();
    // Static so that the capture-free lambda handed to SetClock can read it, and the test can move
    // the clock after stamping.
    static uint32_t s_Clock = 1000;
    ks::base::FrameTimer::SetClock([] { return s_Clock; });
    ks::base::FrameTimer::Stamp();
    m_UI->m_Paused = true;
    s_Clock = 1040;
    GLCallCounter counter;
    // A paused Idle still returns true and moves FrameTimer's now to the clock's 1040, yet the
    // counter sees no GL call.
    EXPECT_TRUE(m_UI->Idle());
    EXPECT_EQ(counter.Total(), 0);
    EXPECT_EQ(ks::base::FrameTimer::GetNow(), 1040u);
    // Undone here because TearDown resets neither m_Paused nor the FrameTimer clock.
    m_UI->m_Paused = false;
    ks::base::FrameTimer::SetClock(nullptr);
}

TEST_F(UIFrame, FramesAreNotReentrant)
{
    StartGL();
    HookScript script;
    HookedRoot(script);
    std::vector<bool> inner;
    // The action runs from the root's Lua hook, in the middle of a frame, and records what a
    // nested Render and a nested Idle return.
    script.action = [&](KS_UIModelDraw*) {
        inner.push_back(m_UI->Render(0, kWidth, kHeight));
        inner.push_back(m_UI->Idle());
    };
    EXPECT_TRUE(m_UI->Render(0, kWidth, kHeight));
    EXPECT_EQ(inner, (std::vector<bool>{false, false}));
    inner.clear();
    // Idle reaches the hook too, so the nested calls are refused from inside an Idle frame as well
    // as a Render frame.
    EXPECT_TRUE(m_UI->Idle());
    EXPECT_EQ(inner, (std::vector<bool>{false, false}));
    // After the frames, a frame runs again.
    script.action = nullptr;
    // A third outer frame succeeds, so neither the Render nor the Idle above left the in-frame
    // guard set.
    EXPECT_TRUE(m_UI->Render(0, kWidth, kHeight));
    m_UI->m_Event = nullptr;
}

TEST_F(UIFrame, RenderDrawsWhatTheMergersCollectedBeforeItPresents)
{
    StartGL();
    HookScript script;
    HookedRoot(script);
    const float white[4] = {1, 1, 1, 1};
    script.action = [&](KS_UIModelDraw*) {
        // The hook adds to the default merger rather than drawing, so the triangle shows only if
        // Render flushes the merger before SwapBuffers.
        ks::renderer::KS_VertexMerger* merger = ks::renderer::KS_VertexMergerManager::GetInstance()->m_DefaultMerger;
        // Corners (0, 0), (60, 0) and (0, 60): a white right triangle over the screen's origin
        // corner, with zero UVs.
        merger->AddVertex(0, 0, 0, 0, 0, white);
        merger->AddVertex(60, 0, 0, 0, 0, white);
        merger->AddVertex(0, 60, 0, 0, 0, white);
    };
    // Cleared so that the "swap" recorded by StartGL's present is not counted; only this Render's
    // calls remain.
    Presented::Calls().clear();
    ASSERT_TRUE(m_UI->Render(0, kWidth, kHeight));
    ASSERT_FALSE(Presented::Calls().empty());
    // The last call is the present, so a "draw" found before it happened within the frame the swap
    // hook read back.
    EXPECT_EQ(Presented::Calls().back(), "swap");
    EXPECT_NE(std::find(Presented::Calls().begin(), Presented::Calls().end(), "draw"), Presented::Calls().end())
        << "the collected triangle is drawn, not dropped";
    // Frame() is bottom row first: GL row 192 - 5 = 187 is row 4 from the top, and byte (187 x 256
    // + 5) x 4 = 191508 is that pixel's red channel.
    EXPECT_GT(Presented::Frame()[(static_cast<size_t>(kHeight - 5) * kWidth + 5) * 4], 128) << "white near (5, 5)";
    m_UI->m_Event = nullptr;
}

TEST_F(UIFrame, APageMatchesItsReferencePicture)
{
    StartGL();
    // Holds the atlas image, its .mad description, the mask and the colour table for the length of
    // the test.
    ks::test::TempFolder folder;
    // The atlas page: a framed panel (32 x 32), three button faces (32 x 16) and a star (16 x 16).
    std::vector<uint8_t> page(64 * 64 * 4, 0);
    // Writes colour(local x, local y) into each pixel of [x0, x1) x [y0, y1) of the 64-pixel-wide
    // RGBA page, pixel (x, y) starting at byte (y x 64 + x) x 4.
    auto fill = [&](int x0, int y0, int x1, int y1, std::function<std::vector<uint8_t>(int, int)> colour) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::vector<uint8_t> c = colour(x - x0, y - y0);
                std::copy(c.begin(), c.end(), page.begin() + (static_cast<size_t>(y) * 64 + x) * 4);
            }
    };
    fill(0, 0, 32, 32, [](int x, int y) {
        // Local coordinates run 0 to 31, so the border is 4 pixels wide on each side: 0 to 3 and
        // 28 to 31.
        const bool border = x < 4 || y < 4 || x >= 28 || y >= 28;
        return border ? std::vector<uint8_t>{230, 200, 60, 255} : std::vector<uint8_t>{40, 50, 90, 255};
    });
    const uint8_t faces[3][3] = {{90, 160, 90}, {200, 80, 80}, {110, 140, 230}};
    // The faces are stacked in the right half at y 0, 16 and 32, matching the face_base,
    // face_pressed and face_over rectangles below.
    for (int f = 0; f < 3; ++f)
        fill(32, f * 16, 64, f * 16 + 16, [&](int x, int y) {
            // shade runs 0 to 90 over a face's 16 rows, so red gains at most 22 (200 + 22 = 222)
            // and every eighth column loses 40 of blue (80 - 40 = 40 at least); no byte wraps.
            const uint8_t shade = static_cast<uint8_t>(y * 6);
            return std::vector<uint8_t>{static_cast<uint8_t>(faces[f][0] + shade / 4), faces[f][1],
                                        static_cast<uint8_t>(faces[f][2] - (x % 8 == 0 ? 40 : 0)), 255};
        });
    fill(0, 48, 16, 64, [](int x, int y) {
        // dx and dy are odd numbers from 1 to 15 measured from the cell's centre; dx + dy < 16
        // keeps a diamond, e.g. (7, 7) gives 2 and is inside while (0, 0) gives 30 and stays
        // transparent.
        const int dx = std::abs(2 * x - 15), dy = std::abs(2 * y - 15);
        return dx + dy < 16 ? std::vector<uint8_t>{255, 240, 120, 255} : std::vector<uint8_t>{0, 0, 0, 0};
    });
    const std::string image = folder.File("ui_page.png");
    ASSERT_TRUE(kstest::WriteBytes(image, kstest::EncodeRgbaPng(64, 64, page)));
    const std::string mad = folder.File("ui_page.mad");
    // Names five regions by corner pairs that repeat the fill rectangles, so each Add below picks
    // out one drawn piece of the page.
    const std::string madText = kstest::MadText(64, 64, {image},
                                                {{{"panel", 0, 0, 32, 32},
                                                  {"face_base", 32, 0, 64, 16},
                                                  {"face_pressed", 32, 16, 64, 32},
                                                  {"face_over", 32, 32, 64, 48},
                                                  {"star", 0, 48, 16, 64}}});
    ASSERT_TRUE(kstest::WriteBytes(mad, std::vector<uint8_t>(madText.begin(), madText.end())));
    // A mask that fades from left to right.
    std::vector<uint8_t> fade;
    // Alpha runs from 0 at the left column to 7 x 36 = 252 at the right, the same on all 8 rows.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            fade.insert(fade.end(), {255, 255, 255, static_cast<uint8_t>(x * 36)});
    const std::string maskFile = folder.File("fade.png");
    ASSERT_TRUE(kstest::WriteBytes(maskFile, kstest::EncodeRgbaPng(8, 8, fade)));
    // Entry ID 31 is the colour the tinted button below names through m_BaseColor.
    Get_UIColor()->Load(folder.Write("color.json", "{\"UI Color\":{\"1\":{\"ID\":31,\"R\":255,\"G\":180,"
                                                   "\"B\":180,\"A\":255}}}").c_str());

    KS_UIModelDraw* root = Page();

    // A nine-slice panel over most of the page.
    KS_UIModelDraw* panel = Node("panel", 128, 96, 240, 176, root);
    panel->m_MeshDraw->GetMesh()->SetRect9(true);
    KS_UI_Unit_Tex* panelTex = Unit<KS_UI_Unit_Tex>(panel);
    panelTex->Set_Atlas(mad.c_str());
    panelTex->Add("panel");

    // Buttons in each state; the last one tinted from the colour table.
    struct Face {
        float x;
        bool pressed, hover, tinted;
    } buttons[] = {{44, false, false, false}, {100, true, false, false}, {156, false, true, false},
                   {212, false, false, true}};
    // Centres 56 apart from x 44 to 212, each 48 wide, leave 8-pixel gaps and end inside the
    // 256-pixel screen at 212 + 24 = 236.
    for (const Face& face : buttons) {
        KS_UIModelDraw* node = Node("button", face.x, 36, 48, 24, root);
        KS_UI_Unit_Tex* tex = Unit<KS_UI_Unit_Tex>(node);
        tex->Set_Atlas(mad.c_str());
        tex->Add("face_base");
        tex->Add("face_pressed");
        tex->Add("face_over");
        KS_UI_Unit_Button* button = Unit<KS_UI_Unit_Button>(node);
        // State indices name the Tex unit's entries in the order added above: 0 face_base, 1
        // face_pressed, 2 face_over.
        button->m_Base = 0;
        button->m_Pressed = 1;
        button->m_Over = 2;
        button->m_Selected = face.pressed;
        button->m_Hover = face.hover;
        button->m_UseColor = face.tinted;
        button->m_BaseColor = 31;
    }
    // A star faded by its mask.
    KS_UIModelDraw* star = Node("star", 40, 90, 40, 40, root);
    KS_UI_Unit_Tex* starTex = Unit<KS_UI_Unit_Tex>(star);
    starTex->Set_Atlas(mad.c_str());
    starTex->Add("star");
    // The mask rectangle covers the whole node, 0 to 1 on both axes.
    const float whole[4] = {0, 0, 1, 1};
    ASSERT_TRUE(Unit<KS_UI_Unit_Mask>(star)->Add_Rect(maskFile.c_str(), whole));
    // A plain colour rectangle.
    Unit<KS_UI_Unit_Color>(Node("rect", 96, 90, 40, 28, root))->Set_Color(0.2f, 0.7f, 0.9f, 0.8f);
    // Pages of a Choice: only the second shows.
    KS_UIModelDraw* pages = Node("pages", 160, 90, 8, 8, root);
    // The holder is hidden itself, so whatever shows here comes from its three overlapping 36 x 36
    // children.
    pages->m_Model->SetShow(0);
    const float pageColours[3][3] = {{1, 0, 0}, {0.3f, 0.9f, 0.3f}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        Unit<KS_UI_Unit_Color>(Node("choice page", 160, 90, 36, 36, pages))
            ->Set_Color(pageColours[i][0], pageColours[i][1], pageColours[i][2], 1);
    KS_UI_Unit_Choice* choice = Unit<KS_UI_Unit_Choice>(pages);
    choice->Set_Choice(2);
    // A "Show" 0 parent and a parent below the alpha threshold: only their children show.
    KS_UIModelDraw* hidden = Node("show0", 214, 90, 40, 40, root);
    hidden->m_Model->SetShow(0);
    Unit<KS_UI_Unit_Color>(hidden)->Set_Color(1, 0, 0, 1);
    Unit<KS_UI_Unit_Color>(Node("show0 child", 214, 80, 20, 10, hidden))->Set_Color(1, 1, 1, 1);
    KS_UIModelDraw* faint = Node("faint", 214, 105, 40, 14, root);
    Unit<KS_UI_Unit_Color>(faint)->Set_Color(1, 0, 0, 0.00005f);
    Unit<KS_UI_Unit_Color>(Node("faint child", 214, 105, 8, 8, faint))->Set_Color(0.9f, 0.5f, 0.1f, 1);
    // An off-screen node.
    Unit<KS_UI_Unit_Color>(Node("away", -60, 96, 40, 40, root))->Set_Color(1, 1, 1, 1);
    // Text in the fonts' test face.
    int32_t fontID = 0;
    ASSERT_NE(kstest::MakeFont(20, &fontID), nullptr);
    KS_UIModelDraw* label = Node("label", 128, 150, 200, 30, root);
    KS_UI_Unit_String* text = Unit<KS_UI_Unit_String>(label);
    text->Set_FontID(fontID);
    text->Set_textSize(20.0f);
    text->Set_horizontalAlign(32);
    text->Set_verticalAlign(256);
    text->Set_isOutliene(false);
    text->Set_strText("Install the launcher");
    text->SetRenderString();
    Unit<KS_UI_Unit_Color>(label)->Set_Color(1, 1, 1, 1);

    // One frame; the swap hook reads the back buffer into Presented::Frame just before it
    // presents.
    ASSERT_TRUE(m_UI->Render(0, kWidth, kHeight));
    // 256 x 192 x 4 = 196608 bytes: the whole screen was read back.
    ASSERT_EQ(Presented::Frame().size(), static_cast<size_t>(kWidth) * kHeight * 4);
    // PresentedRows turns the bottom-first read into top-first rows before the comparison.
    EXPECT_TRUE(kstest::MatchesReference("ui_frame", PresentedRows(), kPageReference, kWidth, kHeight));
    // Frees the font texture of the font this test made.
    ks::font::KS_FontManager::GetInstance()->GetFont(fontID)->ClearFontTexture();
    m_UI->m_Event = nullptr;
}

TEST_F(UIFrame, PauseFreesTheGlyphPagesAndResumeRestoresTextures)
{
    StartGL();
    int32_t fontID = 0;
    ks::font::KS_Font* font = kstest::MakeFont(std::vector<kstest::FaceSpec>{kstest::FaceSpec()}, &fontID);
    ASSERT_NE(font, nullptr);
    // Asking for a glyph gives the font pages for Pause to free, as the next check confirms.
    ASSERT_NE(font->GetCharInfo(kstest::Key('A')), nullptr);
    EXPECT_FALSE(font->m_Pages.empty());
    // Capture starts before Pause so that the ClearFontTexture log line it writes can be found.
    kstest::LogCapture log;
    m_UI->Pause();
    EXPECT_TRUE(m_UI->IsPause());
    EXPECT_TRUE(font->m_Pages.empty()) << "the glyph pages are freed";
    EXPECT_NE(log.Take().find("# ClearFontTexture"), std::string::npos);
    // Made while paused, so Resume has a live texture to mark.
    ks::renderer::KS_WritableTexture* texture = MakeTexture(2, 2, std::vector<uint8_t>(16, 255));
    m_UI->Resume();
    EXPECT_FALSE(m_UI->IsPause());
    EXPECT_TRUE(texture->m_NeedsRestore) << "made again on its next bind";
    Drop(texture);
}
