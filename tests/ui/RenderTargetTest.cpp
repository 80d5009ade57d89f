// Render targets: the unit (Init kept or replaced, the interval test, Copy, its block) and the
// render-target pass (interval over many passes, the precondition lines, Show 0, the children
// laid out about the texture centre, the texture upright on the mesh, collected batches kept
// off the screen, the view and framebuffer put back, the missing-update line).
#include "file/KS_Json.h"
#include "font/KS_Font.h"
#include "font/KS_FontManager.h"
#include "renderer/KS_RenderTexture.h"
#include "renderer/KS_RenderView.h"
#include "renderer/KS_VertexMergerManager.h"
#include "ui/KS_UIMesh_MergerManager.h"
#include "ui/KS_UI_Unit_List.h"
#include "ui/KS_UI_Units.h"

#include "OffscreenFixture.h"
#include "UnitBlocks.h"
#include "font/FontTest.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ks::ui;
using offscreen::OffscreenTest;

namespace {

// Side in pixels of the square render target; MakeTarget sizes both the node and its texture with
// it, and TargetSeen reads the texture back at this size.
const int kTex = 64;

class RenderTarget : public OffscreenTest {
protected:
    // A render-target node of 64 x 64 at (64, 64) cleared to blue, with a red 8 x 8 child at
    // its centre.
    void MakeTarget()
    {
        m_Node = Node("rt", 64, 64, kTex, kTex, nullptr, {UNIT_RENDERTARGET});
        m_Unit = UnitOf<KS_UI_Unit_RenderTarget>(m_Node);
        // Init must succeed here because every pass test below relies on m_Target being set:
        // without one, IsUpdate logs its "m_Target NULL" line and the pass draws nothing.
        ASSERT_TRUE(m_Unit->Init(kTex, kTex));
        ASSERT_TRUE(m_Node->Is_RT());
        Colour(m_Node, 0, 0, 1);
        // The child sits at (0, 0) in the node's space, which the children test expects to land at
        // the texture centre, pixel (32, 32) of the 64 x 64 texture.
        m_Centre = Child("centre", 0, 0, 8, 8, m_Node);
        Colour(m_Centre, 1, 0, 0);
    }
    // Reads one pixel of the unit's texture, not of the screen, as the same kind of string Seen
    // gives, such as "r--" for the red child or "--b" for the blue clear.
    std::string TargetSeen(int x, int y) const { return TextureSeen(m_Unit->m_Target, kTex, x, y); }

    // Set by MakeTarget and left null in tests that build their own KS_UI_Unit_RenderTarget on the
    // stack instead.
    KS_UIModelDraw* m_Node = nullptr;
    KS_UI_Unit_RenderTarget* m_Unit = nullptr;
    KS_UIModelDraw* m_Centre = nullptr;
};

TEST_F(RenderTarget, InitKeepsATargetOfTheSameSizeAndReplacesOtherwise)
{
    KS_UI_Unit_RenderTarget unit;
    ASSERT_TRUE(unit.Init(32, 16));
    // The address is kept so that the second Init of the same 32 x 16 size can be shown to return
    // the very same texture object.
    ks::renderer::KS_RenderTexture* first = unit.m_Target;
    EXPECT_TRUE(unit.Init(32, 16));
    EXPECT_EQ(unit.m_Target, first) << "the same size keeps the target";
    EXPECT_TRUE(unit.Init(64, 16));
    EXPECT_NE(unit.m_Target, nullptr);
    EXPECT_FLOAT_EQ(unit.m_SizeW, 64.0f);
    EXPECT_FLOAT_EQ(unit.m_SizeH, 16.0f);
    unit.Del_Texture();
    EXPECT_EQ(unit.m_Target, nullptr);
    // Starting at -1 means the check fails if glGetIntegerv leaves the value unwritten, so a 0 can
    // only come from the query.
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0) << "the texture is unbound before it goes back";
}

TEST_F(RenderTarget, IntervalTestWithoutTargetLogsAndSaysNo)
{
    KS_UI_Unit_RenderTarget unit;
    // With an interval of 0 every call would pass the interval test, so the only refusal left to
    // see is the missing texture.
    unit.m_Interval = 0;
    kstest::LogCapture log;
    EXPECT_FALSE(unit.IsUpdate());
    EXPECT_FALSE(unit.BeginTarget());
    unit.EndTarget();
    const std::string lines = log.Take();
    const std::string line = "[ks::ui::KS_UI_Unit_RenderTarget::IsUpdate] ### KS_UI_Unit_RenderTarget.IsUpdate() : m_Target NULL";
    const size_t first = lines.find(line);
    ASSERT_NE(first, std::string::npos) << lines;
    // The search starts one character past the first hit, so it finds a second copy of the line;
    // that copy comes from BeginTarget repeating the IsUpdate test.
    EXPECT_NE(lines.find(line, first + 1), std::string::npos) << "BeginTarget runs the same test";
}

// With interval n, a pass renders every n + 1 calls. For example, interval 1 renders on passes 2,
// 4 and 6, and interval 4 over 12 passes renders on 5 and 10, so the row lists only those passes.
TEST_F(RenderTarget, IntervalRowsOverManyPasses)
{
    struct Row {
        uint16_t interval;
        int passes;
        std::vector<int> drawn;  // 1-based passes that render
    };
    const Row rows[] = {
        {0, 4, {1, 2, 3, 4}},
        {1, 6, {2, 4, 6}},
        {2, 9, {3, 6, 9}},
        {4, 12, {5, 10}},
    };
    MakeTarget();
    for (const Row& row : rows) {
        // The unit's own test and the pass keep the same count.
        KS_UI_Unit_RenderTarget unit;
        // A separate 4 x 4 unit tests IsUpdate on its own, while m_Unit is driven through
        // Render_RT; both are expected to give the same list.
        ASSERT_TRUE(unit.Init(4, 4));
        unit.m_Interval = row.interval;
        m_Unit->m_Interval = row.interval;
        // The count is reset for each row; otherwise a count left over from the previous row would
        // shift which passes render.
        m_Unit->m_IntervalCount = 0;
        std::vector<int> tested, passed;
        for (int pass = 1; pass <= row.passes; ++pass) {
            if (unit.IsUpdate())
                tested.push_back(pass);
            // m_Drawn is cleared before each pass, so after Render_RT it tells only whether this
            // pass rendered.
            m_Unit->m_Drawn = false;
            m_Node->Render_RT(0, 0);
            if (m_Unit->m_Drawn)
                passed.push_back(pass);
        }
        EXPECT_EQ(tested, row.drawn) << "interval " << row.interval;
        EXPECT_EQ(passed, row.drawn) << "interval " << row.interval;
    }
}

TEST_F(RenderTarget, EachMissingPreconditionLogsItsLineAndRendersNothing)
{
    MakeTarget();
    KS_UIModelDraw* plain = Node("plain", 10, 10, 4, 4);
    // A node straight from the manager has no model and no mesh, which gives the "no mesh draw"
    // row its failing case; it is recorded in m_Roots with the fixture's other nodes.
    KS_UIModelDraw* empty = Get_UIModelDrawManager()->New();
    m_Roots.push_back(empty);
    struct Row {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> undo;
        KS_UIModelDraw* node;
        const char* function;
        const char* message;
    };
    // The model is kept here so that the "no model" row's undo can put it back before the next row
    // runs.
    KS_UIModel* model = m_Node->m_Model;
    // Each row breaks exactly one precondition and its undo restores it, so every later row starts
    // from a working target. Show 2 and Show 0 log different lines: IsHide for 2 and IsShow for 0.
    const Row rows[] = {
        {"no mesh draw", [] {}, [] {}, empty, "Render_RT", "### KS_UIModelDraw::Render_RT : m_Mesh"},
        {"no model", [&] { m_Node->m_Model = nullptr; }, [&] { m_Node->m_Model = model; }, m_Node, "Render_RT",
         "### KS_UIModelDraw::Render_RT : m_Model"},
        {"Show 2", [&] { model->SetShow(2); }, [&] { model->SetShow(1); }, m_Node, "Render_RT",
         "### KS_UIModelDraw::Render_RT : IsHide"},
        {"Show 0", [&] { model->SetShow(0); }, [&] { model->SetShow(1); }, m_Node, "Render_RT",
         "### KS_UIModelDraw::Render_RT : IsShow"},
        {"no RenderTarget unit", [] {}, [] {}, plain, "Render_RT", "### KS_UIModelDraw::Render_RT : RT"},
        {"no texture", [&] { m_Unit->Del_Texture(); }, [&] { m_Unit->Init(kTex, kTex); }, m_Node,
         "KS_UI_Unit_RenderTarget::IsUpdate", "### KS_UI_Unit_RenderTarget.IsUpdate() : m_Target NULL"},
    };
    for (const Row& row : rows) {
        row.arrange();
        m_Unit->m_Drawn = false;
        kstest::LogCapture log;
        row.node->Render_RT(0, 0);
        const std::string lines = log.Take();
        // Log lines read "[namespace::Class::Function] message", so matching from "::" plus the
        // function name works for both Render_RT and KS_UI_Unit_RenderTarget::IsUpdate.
        const std::string line = std::string("::") + row.function + "] " + row.message;
        EXPECT_NE(lines.find(line), std::string::npos) << row.what << ": " << lines;
        EXPECT_FALSE(m_Unit->m_Drawn) << row.what;
        GLint framebuffer = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        // A refused pass must still leave framebuffer 0 bound, so later drawing goes to the screen
        // and not to the target.
        EXPECT_EQ(framebuffer, 0) << row.what;
        row.undo();
    }
}

TEST_F(RenderTarget, ChildrenDrawAboutTheTextureCentreAndTheTextureShowsUpright)
{
    MakeTarget();
    // The 8 x 8 child is centred at -24 from the texture centre, so it lands at 32 - 24 = 8 and
    // covers texture pixel (8, 8).
    KS_UIModelDraw* corner = Child("corner", -24, -24, 8, 8, m_Node);
    Colour(corner, 0, 1, 0);
    m_Node->Render_RT(0, 0);
    ASSERT_TRUE(m_Unit->m_Drawn);
    EXPECT_EQ(TargetSeen(32, 32), "r--") << "a child at (0, 0) lies at the texture centre";
    EXPECT_EQ(TargetSeen(8, 8), "-g-") << "a child at (-24, -24) lies in the top-left corner";
    EXPECT_EQ(TargetSeen(56, 8), "--b") << "the rest is the node's tint";
    EXPECT_EQ(TargetSeen(8, 56), "--b");

    // The node spans screen pixels 32 to 96 around its position (64, 64), so screen pixel (40, 40)
    // shows texture pixel (8, 8); green there means the texture is not flipped.
    BeginFrame();
    m_Node->Render();
    EXPECT_FALSE(m_Unit->m_Drawn) << "drawing the node takes the mark";
    EXPECT_EQ(Seen(64, 64), "r--");
    EXPECT_EQ(Seen(40, 40), "-g-") << "the top-left corner of the texture shows top left";
    EXPECT_EQ(Seen(88, 40), "--b");
    EXPECT_EQ(Seen(40, 88), "--b");
    EXPECT_EQ(Seen(10, 10), "---") << "nothing outside the node";
}

TEST_F(RenderTarget, TheViewAndTheScreenFramebufferAreBackAfterThePass)
{
    MakeTarget();
    GLint viewport[4] = {}, after[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    ks::renderer::KS_RenderView* view = m_View;
    // These are the view fields the pass may change while it draws into the texture; all twelve
    // must match again once the pass returns.
    const std::vector<float> before = {view->m_LogicalSize[0], view->m_LogicalSize[1], view->m_OrthoSize[0],
                                       view->m_OrthoSize[1],   view->m_Size[0],        view->m_Size[1],
                                       view->m_Viewport[0],    view->m_Viewport[1],    view->m_Viewport[2],
                                       view->m_Viewport[3],    view->m_ClearColour[0], view->m_ClearColour[2]};
    m_Node->Render_RT(0, 0);
    ASSERT_TRUE(m_Unit->m_Drawn);
    glGetIntegerv(GL_VIEWPORT, after);
    EXPECT_EQ(std::vector<GLint>(after, after + 4), std::vector<GLint>(viewport, viewport + 4));
    const std::vector<float> now = {view->m_LogicalSize[0], view->m_LogicalSize[1], view->m_OrthoSize[0],
                                    view->m_OrthoSize[1],   view->m_Size[0],        view->m_Size[1],
                                    view->m_Viewport[0],    view->m_Viewport[1],    view->m_Viewport[2],
                                    view->m_Viewport[3],    view->m_ClearColour[0], view->m_ClearColour[2]};
    EXPECT_EQ(now, before);
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(framebuffer, 0);
}

TEST_F(RenderTarget, BatchesCollectedInsideLandInTheTextureNotOnTheScreen)
{
    MakeTarget();
    // Drawn while an outer subtree merges meshes and batches text: the child's quad waits in the
    // mesh merger, the label's glyphs in their font. The render hook adds a green triangle to the
    // renderer's merger, drawn only at a flush.
    static const float kGreen[4] = {0, 1, 0, 1};
    // The triangle covers (0, 0), (16, 0) and (0, 16) and only sits in the default merger until a
    // flush; finding it at texture pixel (2, 2) shows the pass flushed it into the target.
    m_Node->m_RenderHook = [](uint32_t, uint32_t) {
        ks::renderer::KS_VertexMerger* merger = ks::renderer::KS_VertexMergerManager::GetInstance()->m_DefaultMerger;
        merger->AddVertex(0, 0, 0, 0, 0, kGreen);
        merger->AddVertex(16, 0, 0, 0, 0, kGreen);
        merger->AddVertex(0, 16, 0, 0, 0, kGreen);
    };
    int32_t fontID = 0;
    ks::font::KS_Font* font = kstest::MakeFont(16, &fontID);
    ASSERT_NE(font, nullptr);
    KS_UIModelDraw* label = Child("label", 0, 20, 60, 20, m_Node, {UNIT_STRING, UNIT_COLOR});
    Colour(label, 1, 1, 1);
    KS_UI_Unit_String* text = UnitOf<KS_UI_Unit_String>(label);
    text->Set_FontID(fontID);
    text->Set_textSize(16.0f);
    text->Set_horizontalAlign(32);
    text->Set_verticalAlign(256);
    text->Set_isOutliene(false);
    text->Set_strText("HHHH");
    text->SetRenderString();

    BeginFrame();
    ks::font::KS_FontManager* fonts = ks::font::KS_FontManager::GetInstance();
    // Batching and merging are switched on before the pass to act like an enclosing subtree; the
    // pass must flush what it collects while its own target is bound.
    fonts->SetBatchDraw(true);
    Get_UIMesh_MergerManager()->SetMerging(true);
    m_Node->Render_RT(0, 0);
    // The outer subtree ends: what is still collected is drawn now, on the screen.
    Get_UIMesh_MergerManager()->SetMerging(false);
    Get_UIMesh_MergerManager()->Flush();
    fonts->SetBatchDraw(false);
    fonts->DrawBatches();
    // These flushes draw whatever is still collected onto the screen, so the all-clear screen
    // check after them proves nothing was left over from the pass.
    ks::renderer::KS_VertexMergerManager::GetInstance()->Flush();

    EXPECT_EQ(TargetSeen(32, 32), "r--") << "the merged child is in the texture";
    EXPECT_EQ(TargetSeen(2, 2), "-g-") << "the merger's triangle is in the texture";
    const std::vector<uint8_t> target = kstest::ReadTexture(m_Unit->m_Target->m_GLName, kTex, kTex);
    int white = 0;
    // Pixels that read "rgb" come only from the white label, because the clear is blue, the child
    // red and the triangle green; more than 10 of them shows the glyphs reached the texture.
    for (size_t p = 0; p < target.size(); p += 4)
        white += Seen(&target[p]) == "rgb" ? 1 : 0;
    EXPECT_GT(white, 10) << "the label's glyphs are in the texture";
    const std::vector<uint8_t> screen = Block(0, 0, kSize, kSize);
    for (size_t p = 0; p < screen.size(); p += 4)
        ASSERT_EQ(Seen(&screen[p]), "---") << "pixel " << p / 4 << " of the screen";
    font->ClearFontTexture();
}

TEST_F(RenderTarget, ShowZeroLogsAndLeavesTheTextureAsItWas)
{
    MakeTarget();
    m_Node->Render_RT(0, 0);
    ASSERT_EQ(TargetSeen(32, 32), "r--");
    // The centre is recoloured green so that a red centre after the refused pass proves the
    // texture was not redrawn.
    Colour(m_Centre, 0, 1, 0);
    m_Node->m_Model->SetShow(0);
    m_Unit->m_Drawn = false;
    kstest::LogCapture log;
    m_Node->Render_RT(0, 0);
    EXPECT_NE(log.Take().find("### KS_UIModelDraw::Render_RT : IsShow"), std::string::npos);
    EXPECT_EQ(TargetSeen(32, 32), "r--") << "not refreshed";
    EXPECT_FALSE(m_Unit->m_Drawn);
}

TEST_F(RenderTarget, DrawingANodeTheTargetPassSkippedLogsTheMissingUpdate)
{
    MakeTarget();
    const std::string line = "[ks::ui::KS_UIModelDraw::Render] #### KS_UI_Unit_RenderTarget m_RT_Update : false";
    struct Step {
        bool pass;
        bool logged;
    };
    // Render alone logs the missing update; after a pass it does not; on the third step it logs
    // again, since Render takes the mark that the pass set.
    for (const Step step : {Step{false, true}, Step{true, false}, Step{false, true}}) {
        if (step.pass)
            m_Node->Render_RT(0, 0);
        kstest::LogCapture log;
        m_Node->Render();
        EXPECT_EQ(log.Take().find(line) != std::string::npos, step.logged) << "after a pass: " << step.pass;
    }
}

TEST_F(RenderTarget, CopyGivesTheDestinationATargetOfItsOwn)
{
    KS_UI_Unit_RenderTarget source, destination;
    ASSERT_TRUE(source.Init(32, 32));
    // These distinct values, together with the destination's different 16 x 16 size, show that
    // each field is copied over and not just left as it was.
    source.m_Count = 3;
    source.m_Interval = 7;
    source.m_IntervalCount = 2;
    ASSERT_TRUE(destination.Init(16, 16));
    source.Copy(&destination);
    EXPECT_EQ(destination.m_Count, 3);
    EXPECT_EQ(destination.m_Interval, 7);
    EXPECT_EQ(destination.m_IntervalCount, 2);
    EXPECT_FLOAT_EQ(destination.m_SizeW, 32.0f);
    ASSERT_NE(destination.m_Target, nullptr);
    EXPECT_NE(destination.m_Target, source.m_Target) << "a texture of its own";
    destination.Del_Texture();
    // Releasing the copy's texture must leave the source's own texture in place.
    EXPECT_NE(source.m_Target, nullptr) << "giving the copy's back leaves the source's";
}

TEST_F(RenderTarget, BlocksRoundTripByteForByteAndCopy)
{
    struct Row {
        int32_t kind;
        const char* block;
        const char* text;
    };
    const Row rows[] = {
        {UNIT_RENDERTARGET, "RenderTarget",
         "{\r\n\t\"RenderTarget\":{\r\n\t\t\"Type\":3,\r\n\t\t\"Count\":2,\r\n\t\t\"Size W\":32.000000,\r\n\t\t"
         "\"Size H\":16.000000,\r\n\t\t\"Interval\":3\r\n\t}\r\n}"},
        {UNIT_VIEWPORT, "Viewport Unit", "{\r\n\t\"Viewport Unit\":{\r\n\t\t\"Type\":17,\r\n\t\t\"Count\":1\r\n\t}\r\n}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.block);
        KS_UI_Unit_List list, other;
        list.Init();
        other.Init();
        KS_UI_Unit* unit = list.Add_Unit(row.kind);
        unittest::LoadBlock(*unit, row.text, row.block);
        // Writing the loaded unit back must reproduce the input byte for byte, including the CRLF
        // line ends, the tab indents and the six-decimal floats.
        EXPECT_EQ(unittest::BlockText(*unit), row.text);
        KS_UI_Unit* copy = other.Add_Unit(row.kind);
        unit->Copy(copy);
        EXPECT_EQ(unittest::BlockText(*copy), row.text);
        // Both lists are released at the end of each row, because the next row builds fresh ones
        // for its own unit kind.
        list.Release();
        other.Release();
    }
}

TEST_F(RenderTarget, LoadKeepsTheLowBitsOfIntervalAndTruncatesTheSize)
{
    KS_UI_Unit_RenderTarget read;
    read.m_IntervalCount = 5;
    unittest::LoadBlock(read,
                        "{\"RenderTarget\": {\"Type\": 3, \"Count\": 1, \"Size W\": 32.7, \"Size H\": 16, "
                        "\"Interval\": 65539}}",
                        "RenderTarget");
    // 65539 is 65536 + 3, so keeping the low 16 bits gives 3.
    EXPECT_EQ(read.m_Interval, 3) << "the low 16 bits";
    // Loading resets the interval count: the 5 set above reads as 0.
    EXPECT_EQ(read.m_IntervalCount, 0);
    EXPECT_FLOAT_EQ(read.m_SizeW, 32.0f) << "Init takes the truncated size";
    EXPECT_NE(read.m_Target, nullptr);
}

}  // namespace
