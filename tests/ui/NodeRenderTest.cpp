// The render pass of the scene tree on the pipeline's view: which nodes and children draw (Show,
// alpha, Choice, culling, drawKind, render targets), the Lua render hook, button frames and
// tints, masks spread over the grid, merged subtrees counted in draw calls, and merged text
// over many frames.
#include "renderer/KS_WritableTexManager.h"
#include "ui/KI_UIScript.h"
#include "ui/KS_UIColor.h"
#include "ui/KS_UIMesh.h"
#include "ui/KS_UIMeshDraw.h"
#include "ui/KS_UIMesh_MergerManager.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UIModelManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/UICurrent.h"

#include "SceneTest.h"
#include "font/FontTest.h"
#include "support/GLCallCounter.h"
#include "support/ImageEncoders.h"
#include "support/LogCapture.h"
#include "support/PipelineTest.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ks::ui;
using kstest::GLCall;
using kstest::GLCallCounter;

namespace {

using kstest::SceneTest;

// A script that records the hook calls it gets and runs a test's action in them.
class RecordingScript : public KI_UIScript {
public:
    // Builds each call as "table.function(a, b)", with "nil" for a null node, appends it to calls,
    // then runs the test's action on the second node. It always returns 0. In the Lua test the
    // recorded string reads "page.Draw(root, hooked)".
    int Call_Param(const char* table, const char* function, KS_UIModelDraw* a, KS_UIModelDraw* b,
                   KS_UI_Lua_Param*) override
    {
        calls.push_back(std::string(table) + "." + function + "(" + (a ? a->Get_Name() : "nil") + ", " +
                        (b ? b->Get_Name() : "nil") + ")");
        // action is empty unless a test sets it, so most calls only record.
        if (action)
            action(b);
        return 0;
    }
    // The event and GUI hooks are left empty, so calls only ever holds Call_Param invocations.
    int Call_Event(const char*, const char*, KS_UIModelDraw*, KS_UIModelDraw*, int, int) override { return 0; }
    void Call_Gui(const char*, const char*, KS_UIModelDraw*, KS_UI_Lua_Param*, const char*) override {}
    void Lock() override {}
    void Unlock() override {}

    std::vector<std::string> calls;
    // Receives the second node argument. The Lua test uses it to delete a sibling while the tree
    // is being walked.
    std::function<void(KS_UIModelDraw*)> action;
};

}  // namespace

// Show 1 draws both nodes. Show 0 hides only the parent, and its child still draws. Shows 2 and 3
// hide the whole subtree. The alpha rows put a cut between 0.00009 and 0.0001: below it the parent
// is skipped (1 draw). At 0.0001 it is drawn (2 draws) but too faint to leave a lit pixel.
TEST_F(SceneTest, ShowAndAlphaDecideTheNodeAndItsChildren)
{
    struct Row {
        int32_t show;
        float alpha;
        int draws;  // parent and child
        const char* parentPixel;
        const char* childPixel;
    } rows[] = {
        {1, 1.0f, 2, "r--", "-g-"},      {0, 1.0f, 1, "---", "-g-"},   {2, 1.0f, 0, "---", "---"},
        {3, 1.0f, 0, "---", "---"},      {1, 0.00009f, 1, "---", "-g-"}, {1, 0.0001f, 2, "---", "-g-"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.show) + " / " + std::to_string(row.alpha));
        BeginFrame();
        // With face culling off, each quad draws whichever way its vertices wind.
        ks::renderer::GL().Disable(GL_CULL_FACE);
        KS_UIModelDraw* parent = Node("parent", 20, 20, 20, 20);
        KS_UIModelDraw* child = Node("child", 60, 60, 20, 20, parent);
        Colour(parent, 1, 0, 0, row.alpha);
        Colour(child, 0, 1, 0);
        parent->m_Model->SetShow(row.show);
        EXPECT_EQ(Draw(parent), row.draws);
        // Each expected string has one place per channel, a letter where that channel is lit and
        // '-' where it is dark. The white, green and blue frames in the button test bear this out.
        EXPECT_EQ(Seen(20, 20), row.parentPixel);
        EXPECT_EQ(Seen(60, 60), row.childPixel);
    }
}

// c and e are the Choice unit's start and end values. Read from the rows: 0 and 0 draw all three,
// 1 and 0 only the first, 3 and 1 the first and third, and 3 and 2 the second and third. A c past
// the count, as 5, draws none, and 2 and 3 with only two children draws none.
TEST_F(SceneTest, ChoicePicksTheChildrenDrawn)
{
    struct Row {
        int32_t c, e, children;
        const char* drawn;  // per child: 'x' drawn
    } rows[] = {
        {0, 0, 3, "xxx"}, {1, 0, 3, "x.."}, {2, 3, 2, ".."}, {3, 1, 3, "x.x"}, {1, 2, 3, "xx."},
        {2, 2, 3, ".x."}, {5, 0, 3, "..."}, {3, 2, 3, ".xx"}, {-2147483647, 2, 3, "xx."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.c) + "," + std::to_string(row.e));
        BeginFrame();
        ks::renderer::GL().Disable(GL_CULL_FACE);
        KS_UIModelDraw* parent = Node("pages", 64, 64, 8, 8);
        // The parent itself is hidden, so only the pages can light the probed pixels.
        parent->m_Model->SetShow(0);
        for (int i = 0; i < row.children; ++i)
            Colour(Node("page", 16.0f + 32 * i, 100, 16, 16, parent), 0, 0, 1);
        KS_UI_Unit_Choice* choice = static_cast<KS_UI_Unit_Choice*>(parent->m_Model->Add_Unit(UNIT_CHOICE));
        choice->Set_Choice(row.c);
        choice->Set_EndChoice(row.e);
        Draw(parent);
        std::string drawn;
        for (int i = 0; i < row.children; ++i)
            drawn += Seen(16 + 32 * i, 100) == "--b" ? 'x' : '.';
        EXPECT_EQ(drawn, row.drawn);
    }
}

TEST_F(SceneTest, OffScreenNodesAreCulledButNotTheirChildren)
{
    struct Row {
        float x, y;
        int draws;
    } rows[] = {{64, 64, 2}, {-20, 64, 1}, {140, 64, 1}, {64, -20, 1}, {64, 140, 1}, {-9, 64, 2}, {137, 137, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y));
        KS_UIModelDraw* node = Node("edge", row.x, row.y, 20, 20);
        Node("inside", 64, 64, 4, 4, node);
        EXPECT_EQ(Draw(node), row.draws);
    }
}

TEST_F(SceneTest, WritableTextureStatesSetTheDrawKind)
{
    struct Row {
        int32_t state;
        int draws;  // the node's own and its child's
        int32_t drawKind;
    } rows[] = {{0, 1, 3}, {1, 0, 1}, {2, 1, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        KS_UIModelDraw* node = Node("wt", 64, 64, 20, 20);
        Node("child", 30, 30, 4, 4, node);
        KS_UI_Unit_WT* wt = static_cast<KS_UI_Unit_WT*>(node->m_Model->Add_Unit(UNIT_WT));
        wt->Set_Size_X(4);
        wt->Set_Size_Y(4);
        wt->Init();
        wt->m_State = row.state;
        // The update pass moves a composited node to drawKind 2.
        node->m_DrawKind = row.state == 2 ? 2 : 0;
        EXPECT_EQ(Draw(node), row.draws);
        EXPECT_EQ(node->m_DrawKind, row.drawKind);
    }
}

TEST_F(SceneTest, RenderTargetNodesDrawTheirTextureOrTheirChildren)
{
    KS_UIModelDraw* node = Node("rt", 64, 64, 20, 20);
    Node("child", 30, 30, 4, 4, node);
    KS_UI_Unit_RenderTarget* target =
        static_cast<KS_UI_Unit_RenderTarget*>(node->m_Model->Add_Unit(UNIT_RENDERTARGET));
    {
        kstest::LogCapture log;
        // With m_Drawn set, the node draws its own mesh instead of its children. Render clears the
        // flag and writes no m_RT_Update line to the log.
        target->m_Drawn = true;
        EXPECT_EQ(Draw(node), 1) << "its mesh, not the children";
        EXPECT_FALSE(target->m_Drawn);
        EXPECT_EQ(log.Take().find("m_RT_Update"), std::string::npos);
    }
    kstest::LogCapture log;
    // On the next frame m_Drawn is false, so Render logs that it has no update and still makes one
    // draw.
    EXPECT_EQ(Draw(node), 1);
    EXPECT_NE(log.Take().find("[ks::ui::KS_UIModelDraw::Render] #### KS_UI_Unit_RenderTarget m_RT_Update : false"),
              std::string::npos);
    // Once the node is hidden, the set flag no longer routes through its mesh, and the single draw
    // is the child's.
    node->m_Model->SetShow(0);
    target->m_Drawn = true;
    EXPECT_EQ(Draw(node), 1) << "the child, directly";
}

TEST_F(SceneTest, LuaTypeOneDrawsInPlaceOfTheNode)
{
    RecordingScript script;
    Set_Current_Script(&script);
    KS_UIModelDraw* root = Node("root", 64, 64, 8, 8);
    KS_UIModelDraw* hooked = Node("hooked", 20, 20, 10, 10, root);
    Node("below", 20, 40, 10, 10, hooked);
    KS_UIModelDraw* last = Node("last", 100, 20, 10, 10, root);
    KS_UI_Unit_Lua* lua = static_cast<KS_UI_Unit_Lua*>(hooked->m_Model->Add_Unit(UNIT_LUA));
    lua->m_LuaType = 1;
    lua->m_ClassName = "page";
    lua->m_Function2Name = "Update";
    // Four draws: root, hooked, below and last. A class and Function2 name alone do not install
    // the hook.
    EXPECT_EQ(Draw(root), 4) << "without Function1 Name the node draws as usual";
    EXPECT_TRUE(script.calls.empty());
    lua->m_Function1Name = "Draw";
    // With Function1Name set, the hook runs once in place of hooked and below. Only root and last
    // make draws.
    EXPECT_EQ(Draw(root), 2) << "the hook replaces the node and its subtree";
    EXPECT_EQ(script.calls, (std::vector<std::string>{"page.Draw(root, hooked)"}));
    // A hook that takes the next sibling out of the tree mid-walk.
    script.action = [&](KS_UIModelDraw*) { Get_UIModelDrawManager()->Del(last); };
    EXPECT_EQ(Draw(root), 1);
    EXPECT_EQ(root->Get_Child_Count(), 1u);
    // Without a current script the node draws.
    Set_Current_Script(nullptr);
    // With no current script, hooked and below draw again: 3 with last gone.
    EXPECT_EQ(Draw(root), 3);
}

TEST_F(SceneTest, ButtonStatesPickTheFrameAndTheTableTint)
{
    ks::test::TempFolder folder;
    auto png = [&](const char* name, uint8_t r, uint8_t g, uint8_t b) {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 16; ++i)
            pixels.insert(pixels.end(), {r, g, b, 255});
        const std::string path = folder.File(name);
        EXPECT_TRUE(kstest::WriteBytes(path, kstest::EncodeRgbaPng(4, 4, pixels)));
        return path;
    };
    // Tint ids 21 (yellow) and 22 (black) exist in the table, but 23 does not.
    const std::string table = folder.Write(
        "color.json", "{\"UI Color\":{\"1\":{\"ID\":21,\"R\":255,\"G\":255,\"B\":0,\"A\":255},"
                      "\"2\":{\"ID\":22,\"R\":0,\"G\":0,\"B\":0,\"A\":255}}}");
    Get_UIColor()->Load(table.c_str());
    KS_UIModelDraw* node = Node("button", 64, 64, 20, 20);
    KS_UI_Unit_Tex* tex = static_cast<KS_UI_Unit_Tex*>(node->m_Model->Add_Unit(UNIT_TEX));
    tex->Add(png("base.png", 255, 255, 255).c_str());
    tex->Add(png("pressed.png", 0, 255, 0).c_str());
    tex->Add(png("over.png", 0, 0, 255).c_str());
    KS_UI_Unit_Button* button = static_cast<KS_UI_Unit_Button*>(node->m_Model->Add_Unit(UNIT_BUTTON));
    // Frame indices into the Tex unit: 0 is white, 1 green and 2 blue.
    button->m_Base = 0;
    button->m_Pressed = 1;
    button->m_Over = 2;
    struct Row {
        bool selected, hover, useColor;
        int32_t over;
        const char* seen;
    } rows[] = {
        {false, false, false, 2, "rgb"}, {true, false, false, 2, "-g-"}, {false, true, false, 2, "--b"},
        {false, true, false, 0, "rgb"},  {true, true, false, 2, "-g-"},  {false, true, true, 2, "---"},
        {true, false, true, 2, "---"},   {false, false, true, 2, "rg-"},
    };
    button->m_BaseColor = 21;
    button->m_OverColor = 22;
    button->m_PressedColor = 23;  // not in the table: the Color unit, else white
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.selected ? "pressed " : "") + (row.hover ? "hover " : "") +
                     (row.useColor ? "colour" : ""));
        BeginFrame();
        ks::renderer::GL().Disable(GL_CULL_FACE);
        button->m_Selected = row.selected;
        button->m_Hover = row.hover;
        button->m_UseColor = row.useColor;
        button->m_Over = row.over;
        // The Color unit is removed every row, so only the selected-with-colour row tints from
        // one.
        node->m_Model->Del_Unit(UNIT_COLOR);
        if (row.selected && row.useColor)
            Colour(node, 0, 0, 0);  // the pressed id is missing: the Color unit's black
        Draw(node);
        EXPECT_EQ(Seen(64, 64), row.seen);
    }
}

TEST_F(SceneTest, MaskRectangleIsSpreadOverTheGrid)
{
    ks::test::TempFolder folder;
    std::vector<uint8_t> pixels(16 * 4, 255);
    const std::string path = folder.File("mask.png");
    ASSERT_TRUE(kstest::WriteBytes(path, kstest::EncodeRgbaPng(4, 4, pixels)));
    KS_UIModelDraw* node = Node("masked", 64, 64, 30, 30);
    KS_UIMesh* mesh = node->m_MeshDraw->GetMesh();
    // A nine-slice mesh has a 4 x 4 vertex grid, 16 points of two mask coordinates each.
    mesh->SetRect9(true);
    KS_UI_Unit_Mask* mask = static_cast<KS_UI_Unit_Mask*>(node->m_Model->Add_Unit(UNIT_MASK));
    const float rect[4] = {0.2f, 0.4f, 0.8f, 1.0f};
    ASSERT_TRUE(mask->Add_Rect(path.c_str(), rect));
    EXPECT_EQ(Draw(node), 1);
    for (uint32_t row = 0; row <= 3; ++row)
        for (uint32_t column = 0; column <= 3; ++column) {
            const float* uv = mesh->m_MaskUV + (column + row * 4) * 2;
            // The rectangle 0.2..0.8 by 0.4..1.0 is spread evenly. Column 1 gets u = 0.2 + 0.6 / 3
            // = 0.4, and row 2 gets v = 0.4 + 0.6 * 2 / 3 = 0.8.
            EXPECT_FLOAT_EQ(uv[0], 0.2f + 0.6f * column / 3.0f);
            EXPECT_FLOAT_EQ(uv[1], 0.4f + 0.6f * row / 3.0f);
        }
    // A Select past the frames: no mask, the grid left as it is.
    mesh->m_MaskUV[0] = 9.0f;
    mask->Set_Select(1);
    Draw(node);
    EXPECT_FLOAT_EQ(mesh->m_MaskUV[0], 9.0f);
}

TEST_F(SceneTest, VertexMergedSubtreesDrawOncePerKey)
{
    // N sprites of one page and tint: one draw below a "Vertex Merged" node, N without.
    const std::vector<uint8_t> white(16, 255);
    ks::renderer::KS_WritableTexture* page = MakeTexture(2, 2, white);
    ks::renderer::KS_WritableTexture* other = MakeTexture(2, 2, white, false, "other");
    KS_UIModelDraw* root = Node("root", 64, 64, 4, 4);
    root->m_Model->SetShow(0);
    const int n = 12;
    for (int i = 0; i < n; ++i) {
        KS_UIModelDraw* sprite = Node("sprite", 8.0f + 9 * i, 64, 8, 8, root);
        KS_UI_Unit_WT* wt = static_cast<KS_UI_Unit_WT*>(sprite->m_Model->Add_Unit(UNIT_WT));
        wt->m_Texture = i == 5 ? other : page;
        wt->m_State = 2;
        sprite->m_DrawKind = 2;
    }
    // Unmerged, each of the 12 sprites is its own draw.
    EXPECT_EQ(Draw(root), n);
    root->m_Model->Set_Vertex_Merged(true);
    // Sprite 5 uses the other texture, yet merging still makes two draws, one per texture key. So
    // sprites of one key are joined even across the odd one, and merging is switched off again
    // afterwards.
    EXPECT_EQ(Draw(root), 2) << "two keys: the page, then the other texture";
    EXPECT_FALSE(Get_UIMesh_MergerManager()->IsMerging());
    // A merged node inside a merged subtree does not flush early.
    root->m_Children[3]->m_Model->Set_Vertex_Merged(true);
    EXPECT_EQ(Draw(root), 2);
    // Clears every unit's texture pointer before the textures are dropped, so no unit points at
    // them.
    for (KS_UIModelDraw* child : root->m_Children)
        static_cast<KS_UI_Unit_WT*>(child->m_Model->Get_Unit(UNIT_WT))->m_Texture = nullptr;
    Drop(page);
    Drop(other);
}

TEST_F(SceneTest, AMergedButtonOpensTheOtherStatesBatchFirst)
{
    // Under merging a button in its base state opens the pressed frame's batch before its own,
    // so that the batches keep their order whichever state it is in.
    ks::test::TempFolder folder;
    const std::vector<uint8_t> pixels(16 * 4, 255);
    const std::string base = folder.File("base.png"), pressed = folder.File("pressed.png");
    ASSERT_TRUE(kstest::WriteBytes(base, kstest::EncodeRgbaPng(4, 4, pixels)));
    ASSERT_TRUE(kstest::WriteBytes(pressed, kstest::EncodeRgbaPng(8, 4, std::vector<uint8_t>(32 * 4, 255))));
    KS_UIModelDraw* node = Node("button", 64, 64, 20, 20);
    KS_UI_Unit_Tex* tex = static_cast<KS_UI_Unit_Tex*>(node->m_Model->Add_Unit(UNIT_TEX));
    tex->Add(base.c_str());
    tex->Add(pressed.c_str());
    KS_UI_Unit_Button* button = static_cast<KS_UI_Unit_Button*>(node->m_Model->Add_Unit(UNIT_BUTTON));
    button->m_Pressed = 1;
    KS_UIMesh_MergerManager* merger = Get_UIMesh_MergerManager();
    // Starts from no batches, so GetUsedCount counts only this render's batches.
    merger->Flush();
    merger->SetMerging(true);
    node->Render();
    ASSERT_EQ(merger->GetUsedCount(), 2);
    // The pressed frame's batch is opened first with no vertices. Then the base frame's batch
    // takes the quad, and the selection stays on frame 0.
    EXPECT_EQ(merger->GetBatch(0)->m_Texture, tex->m_Frames[1]->m_Texture);
    EXPECT_EQ(merger->GetBatch(0)->m_VCount, 0);
    EXPECT_EQ(merger->GetBatch(1)->m_Texture, tex->m_Frames[0]->m_Texture);
    EXPECT_EQ(tex->Get_Select(), 0);
    // With "Option" the other frame is not loaded for it.
    merger->Flush();
    // With Option 1 and the textures released, rendering loads only the frame in use, and frame 1
    // stays unloaded.
    tex->Set_Option(1);
    tex->Del_Texture();
    node->Render();
    EXPECT_EQ(tex->m_Frames[1]->m_Texture, nullptr);
    EXPECT_NE(tex->m_Frames[0]->m_Texture, nullptr);
    merger->SetMerging(false);
    merger->Flush();
}

// A "Text Merged" node starts each frame from empty font batches: every later frame holds and
// draws what the first did. A merged node inside another keeps the texts collected before it.
TEST_F(SceneTest, TextMergedFramesMatchTheFirst)
{
    int32_t fontID = 0;
    ks::font::KS_Font* font = kstest::MakeFont(16, &fontID);
    ASSERT_NE(font, nullptr);
    auto label = [&](const char* text, float y, KS_UIModelDraw* parent) {
        KS_UIModelDraw* node = Node(text, 64, y, 120, 24, parent, {UNIT_STRING, UNIT_COLOR});
        Colour(node, 1, 1, 1);
        auto* string = static_cast<KS_UI_Unit_String*>(node->m_Model->Get_Unit(UNIT_STRING));
        string->Set_FontID(fontID);
        string->Set_textSize(16.0f);
        string->Set_horizontalAlign(32);
        string->Set_verticalAlign(256);
        string->Set_isOutliene(false);
        string->Set_strText(text);
        string->SetRenderString();
    };
    // Sums the vertex counts of every set in every batch of the font's merger, that is, the glyph
    // vertices queued so far.
    auto glyphVertices = [font] {
        int32_t count = 0;
        for (const auto& batch : font->GetVertexMerger()->m_Batches)
            for (const auto& set : batch.second.m_VertexSets)
                count += set.second.m_VertexCount;
        return count;
    };
    // Counts the pixels in rows top to bottom whose first byte, red, is above 128. The white
    // labels light it.
    auto lit = [](const std::vector<uint8_t>& pixels, int top, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < kSize; ++x)
                count += pixels[(static_cast<size_t>(y) * kSize + x) * 4] > 128 ? 1 : 0;
        return count;
    };
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "nested" : "one merged node");
        KS_UIModelDraw* root = Node(nested ? "outer" : "merged", 64, 64, 128, 128);
        root->m_Model->SetShow(0);
        root->m_Model->Set_Text_Merged(true);
        label("Merged", 32, root);
        if (nested) {
            KS_UIModelDraw* inner = Node("inner", 64, 96, 128, 40, root);
            inner->m_Model->SetShow(0);
            inner->m_Model->Set_Text_Merged(true);
            label("Nested", 96, inner);
        }
        std::vector<uint8_t> first;
        int32_t firstVertices = 0;
        for (int frame = 1; frame <= 10; ++frame) {
            BeginFrame();
            Draw(root);
            const std::vector<uint8_t> pixels = Block(0, 0, kSize, kSize);
            if (frame == 1) {
                first = pixels;
                firstVertices = glyphVertices();
                // Six vertices per glyph: "Merged" gives 6 * 6 = 36, and with "Nested" the count
                // is 12 * 6 = 72. Both labels are 24 high, centred at 32 and 96, so they cover
                // rows 20..44 and 84..108.
                EXPECT_EQ(firstVertices, 6 * (nested ? 12 : 6));
                EXPECT_GT(lit(pixels, 20, 44), 10) << "the outer label is drawn";
                if (nested) {
                    EXPECT_GT(lit(pixels, 84, 108), 10) << "the inner label is drawn";
                }
                continue;
            }
            // Frames after the first must match it in glyph vertices and in every pixel, so font
            // batches are not carried over from frame to frame.
            ASSERT_EQ(glyphVertices(), firstVertices) << "frame " << frame;
            ASSERT_TRUE(pixels == first) << "frame " << frame;
        }
        Get_UIModelDrawManager()->Del(root);
        // The root was deleted here, so its entry, the last one in m_Roots, is removed too to keep
        // the two in step.
        m_Roots.pop_back();
    }
    font->ClearFontTexture();
}
