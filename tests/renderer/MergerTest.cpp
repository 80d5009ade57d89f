// Vertex mergers: stream growth, the pool, the priority heap of a frame's batches and their
// flush, and batching sprites of one atlas page into one draw.
#include "renderer/KS_AtlasManager.h"
#include "renderer/KS_VertexMergerManager.h"
#include "renderer/TextureAccess.h"

#include "support/PipelineTest.h"
#include "support/RendererTest.h"
#include "support/GLCallCounter.h"

#include <string>
#include <vector>

using kstest::GLCall;
using kstest::GLCallCounter;
using namespace ks::renderer;

namespace {

// Shorthand for the merger pool singleton that every test here shares.
KS_VertexMergerManager* Manager() { return KS_VertexMergerManager::GetInstance(); }

const float kWhite[4] = {1, 1, 1, 1};

// Adds one quad (two triangles, wound as the frame culls) of the sprite's texture rectangle.
void AddSprite(KS_VertexMerger& merger, float x, float y, float size, const KSS_AtlasSprite& s,
               const float* colour = kWhite)
{
    // The two triangles are (x, y), (x1, y), (x, y1) and (x1, y), (x1, y1), (x, y1). That is six
    // vertices per sprite, so N sprites give 6N.
    const float x1 = x + size, y1 = y + size;
    merger.AddVertex(x, y, 0, s.m_TexLeft, s.m_TexTop, colour);
    merger.AddVertex(x1, y, 0, s.m_TexRight, s.m_TexTop, colour);
    merger.AddVertex(x, y1, 0, s.m_TexLeft, s.m_TexBottom, colour);
    merger.AddVertex(x1, y, 0, s.m_TexRight, s.m_TexTop, colour);
    merger.AddVertex(x1, y1, 0, s.m_TexRight, s.m_TexBottom, colour);
    merger.AddVertex(x, y1, 0, s.m_TexLeft, s.m_TexBottom, colour);
}

// Only counts matter to the callers: the vertices step along x with UV 0 and white colour.
void AddVertices(KS_VertexMerger& merger, int count)
{
    for (int i = 0; i < count; ++i)
        merger.AddVertex(float(i), 0, 0, 0, 0, kWhite);
}

// What each glDrawArrays saw: its count, blending, the program and unit 0's texture.
struct DrawSeen {
    GLsizei count;
    bool blend;
    GLint blendSrc;
    GLuint program;
    GLint texture;
};
// Lambdas placed in the GL table capture nothing, so they reach this list through a function-local
// static.
std::vector<DrawSeen>& Seen()
{
    static std::vector<DrawSeen> seen;
    return seen;
}
// Swaps DrawArrays for a probe that reads blending, the program and unit 0's texture at the moment
// of each draw, then passes the draw on to real GL.
void RecordDraws(KSS_GLTable& table)
{
    Seen().clear();
    table.DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
        DrawSeen s = {count, glIsEnabled(GL_BLEND) == GL_TRUE, 0, 0, 0};
        glGetIntegerv(GL_BLEND_SRC_RGB, &s.blendSrc);
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        s.program = static_cast<GLuint>(program);
        GLint unit = 0;
        // Saves the active unit, reads unit 0's binding, then switches back, so the probe leaves
        // the state the draw sees unchanged.
        glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture);
        glActiveTexture(static_cast<GLenum>(unit));
        Seen().push_back(s);
        RealGL().DrawArrays(mode, first, count);
    };
}

}  // namespace

// A fresh merger starts with one reference, 1,324 vertex and index slots, and blend 5/6. Once
// full, it grows by 300 and keeps the data already written.
TEST(MergerStreams, StartAt1324AndGrowBy300PastTheCount)
{
    KS_VertexMerger* merger = Manager()->New();
    ASSERT_NE(merger, nullptr);
    EXPECT_EQ(merger->m_RefCount, 1);
    ASSERT_NE(merger->m_Streams, nullptr);
    EXPECT_EQ(merger->m_Streams->m_Flags, 0x15u);
    EXPECT_EQ(merger->m_Streams->m_Stride, 36);
    EXPECT_EQ(merger->m_Streams->m_Capacity, 1324);
    EXPECT_EQ(merger->m_IndexCapacity, 1324);
    EXPECT_EQ(merger->m_BlendSrc, 5);
    EXPECT_EQ(merger->m_BlendDst, 6);

    // Exactly 1,324 vertices fit without growth. The 1,325th raises the capacity to 1,324 + 300 =
    // 1,624.
    for (int i = 0; i < 1324; ++i)
        merger->AddVertex(float(i), float(-i), 1, 0.5f, 0.25f, kWhite);
    EXPECT_EQ(merger->m_Streams->m_Capacity, 1324);
    const float colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    merger->AddVertex(1324, 0, 0, 0.75f, 1, colour);
    EXPECT_EQ(merger->m_Streams->m_Capacity, 1624);
    EXPECT_EQ(merger->m_VertexCount, 1325);
    const KSS_VertexStreams& s = *merger->m_Streams;
    EXPECT_EQ(s.m_Positions[1323 * 3], 1323.0f) << "the first 1,324 vertices are kept";
    EXPECT_EQ(s.m_Positions[1323 * 3 + 1], -1323.0f);
    EXPECT_EQ(s.m_Positions[1324 * 3], 1324.0f);
    EXPECT_EQ(s.m_UVs[1324 * 2], 0.75f);
    EXPECT_EQ(s.m_Colours[1324 * 4 + 3], 0.4f);
    EXPECT_EQ(s.m_Colours[0], 1.0f);
    Manager()->Release(merger);
}

// Init clears the count, texture, blend, priority and mask, but keeps a capacity of 2,000 rather
// than dropping back to 1,324.
TEST(MergerStreams, InitKeepsALargerCapacity)
{
    KS_VertexMerger* merger = Manager()->New();
    merger->Resize(2000);
    merger->m_VertexCount = 7;
    merger->m_Texture = reinterpret_cast<KS_Texture*>(merger);
    merger->m_BlendSrc = 12;
    merger->m_Priority = 3;
    merger->m_Mask = new KSS_MergerMask();
    merger->Init();
    EXPECT_EQ(merger->m_Streams->m_Capacity, 2000);
    EXPECT_EQ(merger->m_VertexCount, 0);
    EXPECT_EQ(merger->m_Texture, nullptr);
    EXPECT_EQ(merger->m_BlendSrc, 5);
    EXPECT_EQ(merger->m_Priority, 0.0f);
    EXPECT_EQ(merger->m_Mask, nullptr);
    Manager()->Release(merger);
}

// Resize sizes each flagged stream for the count: three floats each for normals and both extras,
// four for second colours, and two for second UVs. Unflagged streams are freed, and a block
// already larger than needed is kept.
TEST(MergerStreams, ResizeFollowsTheFlags)
{
    KS_VertexMerger* merger = Manager()->New();
    KSS_VertexStreams& s = *merger->m_Streams;
    s.m_Flags = KSS_VertexStreams::POSITIONS | KSS_VertexStreams::NORMALS | KSS_VertexStreams::EXTRA |
                KSS_VertexStreams::COLOURS2 | KSS_VertexStreams::UVS2;
    merger->Resize(100);
    EXPECT_EQ(s.m_Capacity, 100);
    EXPECT_GE(s.m_Normals.size(), 300u);
    EXPECT_GE(s.m_ExtraA.size(), 300u);
    EXPECT_GE(s.m_ExtraB.size(), 300u);
    EXPECT_GE(s.m_Colours2.size(), 400u);
    EXPECT_GE(s.m_UVs2.size(), 200u);
    EXPECT_TRUE(s.m_Colours.empty()) << "streams not flagged are freed";
    EXPECT_TRUE(s.m_UVs.empty());
    EXPECT_GE(s.m_Positions.size(), 1324u * 3) << "a smaller count keeps the block";

    // Without flags (or a zero count) only the capacity changes.
    s.m_Flags = 0;
    merger->Resize(50);
    EXPECT_EQ(s.m_Capacity, 50);
    EXPECT_FALSE(s.m_Normals.empty());
    s.m_Flags = KSS_VertexStreams::POSITIONS;
    merger->Resize(0);
    EXPECT_FALSE(s.m_Normals.empty());
    Manager()->Release(merger);
}

// Releasing a merger resets it rather than destroying it, and the pool hands the same object back
// from its free stack with fresh 1,324-slot streams.
TEST(MergerStreams, ThePoolResetsAMergerItTakesBack)
{
    KS_VertexMerger* merger = Manager()->New();
    AddVertices(*merger, 3);
    merger->m_Texture = reinterpret_cast<KS_Texture*>(merger);
    merger->m_BlendDst = 2;
    Manager()->Release(merger);
    // Reset: no streams, no texture, blend 5/6; a merger without streams ignores vertices.
    EXPECT_EQ(merger->m_Streams, nullptr);
    EXPECT_EQ(merger->m_Texture, nullptr);
    EXPECT_EQ(merger->m_BlendDst, 6);
    // With its streams gone, a released merger drops any vertex it is given.
    merger->AddVertex(0, 0, 0, 0, 0, kWhite);
    EXPECT_EQ(merger->m_VertexCount, 0);
    KS_VertexMerger* again = Manager()->New();
    EXPECT_EQ(again, merger) << "from the free stack";
    EXPECT_EQ(again->m_Streams->m_Capacity, 1324);
    Manager()->Release(again);
}

// Collect rewrites priorities along the ordered list. As the table shows, the first priority is
// kept; 3 after -1 becomes -1.01 and then -1.02; 5 after 0 becomes -0.01 and 7 becomes -0.02; the
// first case is left as given.
TEST(MergerCollect, OrderedListPrioritiesFollowTheList)
{
    const struct {
        std::vector<float> given, assigned;
    } cases[] = {
        {{0.5f, 0.9f, 0.1f}, {0.5f, 0.9f, 0.1f}},
        {{-1, 3, 3}, {-1, -1.01f, -1.02f}},
        {{2, 0, 5, 7}, {2, 0, -0.01f, -0.02f}},
    };
    for (const auto& c : cases) {
        std::vector<KS_VertexMerger*> mergers;
        for (float priority : c.given) {
            KS_VertexMerger* m = Manager()->New();
            m->m_Priority = priority;
            AddVertices(*m, 3);
            Manager()->m_OrderedList.push_back(m);
            mergers.push_back(m);
        }
        Manager()->Collect();
        for (size_t i = 0; i < mergers.size(); ++i)
            EXPECT_NEAR(mergers[i]->m_Priority, c.assigned[i], 1e-6) << i;
        // Highest priority first.
        float last = 1e9f;
        // PopHeap returns mergers in non-increasing priority until it yields null.
        for (KS_VertexMerger* m = Manager()->PopHeap(); m; m = Manager()->PopHeap()) {
            EXPECT_LE(m->m_Priority, last);
            last = m->m_Priority;
        }
        // ReleaseAll empties the ordered list and returns its mergers, so the next case starts
        // from empty collections.
        Manager()->ReleaseAll();
        EXPECT_TRUE(Manager()->m_OrderedList.empty());
    }
}

// Four empty and four filled mergers are spread over all four collections. The heap's size shows
// what Collect takes from each, and whether it includes the default merger.
TEST(MergerCollect, WhatEachCollectionPutsOnTheHeap)
{
    KS_VertexMergerManager& manager = *Manager();
    ASSERT_NE(manager.m_DefaultMerger, nullptr);
    std::vector<KS_VertexMerger*> empty, full;
    for (int i = 0; i < 8; ++i) {
        KS_VertexMerger* m = manager.New();
        if (i % 2)
            AddVertices(*m, 3);
        (i % 2 ? full : empty).push_back(m);
    }
    manager.m_MergerList = {empty[0], full[0]};  // every one, with vertices or not
    manager.m_OrderedList = {empty[1], full[1]};
    manager.m_MergerMapA = {{2, empty[2]}, {1, full[2]}};
    manager.m_MergerMapB = {{1, empty[3]}, {5, full[3]}};
    manager.Collect();
    EXPECT_EQ(manager.m_Heap.size(), 5u) << "the default merger holds no vertices";
    // The heap is emptied by hand, so the second Collect is counted from zero.
    manager.m_Heap.clear();
    AddVertices(*manager.m_DefaultMerger, 3);
    manager.Collect();
    EXPECT_EQ(manager.m_Heap.size(), 6u);
    // ReleaseAll keeps the default merger, so its vertices are cleared by hand here.
    manager.m_DefaultMerger->m_VertexCount = 0;
    manager.m_Heap.clear();

    // ReleaseAll gives every collection's reference back and keeps the default merger.
    for (KS_VertexMerger* m : full)
        EXPECT_EQ(m->m_RefCount, 1);
    manager.ReleaseAll();
    EXPECT_TRUE(manager.m_MergerList.empty() && manager.m_OrderedList.empty());
    EXPECT_TRUE(manager.m_MergerMapA.empty() && manager.m_MergerMapB.empty());
    for (KS_VertexMerger* m : full)
        EXPECT_EQ(manager.Find(static_cast<int64_t>(reinterpret_cast<intptr_t>(m))), nullptr) << "back in the pool";
    EXPECT_NE(manager.Find(static_cast<int64_t>(reinterpret_cast<intptr_t>(manager.m_DefaultMerger))), nullptr);
}

// Textures made through Texture() are dropped in TearDown, and the temporary folder holds the
// atlas files written by the batching test.
class Mergers : public kstest::PipelineTest {
protected:
    void TearDown() override
    {
        for (KS_WritableTexture* t : m_Textures)
            Drop(t);
    }
    KS_WritableTexture* Texture(int seed)
    {
        // The seed gives each 4 x 4 texture a different pattern, so draws bound to different
        // textures leave different pixels.
        KS_WritableTexture* t = MakeTexture(4, 4, kstest::Pattern(4, 4, seed), false, "merger");
        m_Textures.push_back(t);
        return t;
    }
    std::vector<KS_WritableTexture*> m_Textures;
    ks::test::TempFolder m_Folder;
};

// Draw on an empty merger issues nothing. With vertices, it issues one draw, empties the count and
// texture, and leaves the texture recorded as last bound on unit 0.
TEST_F(Mergers, DrawEmptiesTheMerger)
{
    KS_VertexMerger* merger = Manager()->New();
    KS_WritableTexture* texture = Texture(1);
    {
        GLCallCounter calls;
        merger->Draw(texture);
        merger->DrawIndexed(texture);
        EXPECT_EQ(calls.Total(), 0) << "no vertices, nothing issued";
    }
    merger->m_Texture = texture;
    AddVertices(*merger, 6);
    GLCallCounter calls;
    merger->Draw(texture);
    EXPECT_EQ(calls[GLCall::DrawArrays], 1);
    EXPECT_EQ(merger->m_VertexCount, 0);
    EXPECT_EQ(merger->m_Texture, nullptr);
    EXPECT_EQ(RenderGlobals().m_LastBound[0], texture);

    // With indices the draw is indexed and empties both counts.
    AddVertices(*merger, 4);
    const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    // Six indices fit easily in the index storage's 1,324 slots.
    std::copy(indices, indices + 6, merger->m_Indices.begin());
    merger->m_IndexCount = 6;
    calls.Clear();
    merger->Draw(texture);
    EXPECT_EQ(calls[GLCall::DrawElements], 1);
    EXPECT_EQ(calls[GLCall::DrawArrays], 0);
    EXPECT_EQ(merger->m_IndexCount, 0);
    EXPECT_EQ(merger->m_VertexCount, 0);
    Manager()->Release(merger);
}

// Six mergers with distinct state are queued across every collection. Flush must draw them highest
// priority first (5, 4, 3, 2, 1), then the default grey one, each with its own program, blending
// and texture.
TEST_F(Mergers, FlushDrawsByPriorityWithEachMergersState)
{
    KS_VertexMergerManager& manager = *Manager();
    KS_WritableTexture* first = Texture(1);
    KS_WritableTexture* second = Texture(2);
    KS_WritableTexture* mask = Texture(3);
    auto make = [&](KS_Texture* texture, float priority, int vertices) {
        KS_VertexMerger* m = manager.New();
        m->m_Texture = texture;
        m->m_Priority = priority;
        AddVertices(*m, vertices);
        return m;
    };
    KS_VertexMerger* additive = make(first, 3, 3);
    // Blend pair 2/2 reaches GL with GL_ONE as the source factor.
    additive->m_BlendSrc = additive->m_BlendDst = 2;
    KS_VertexMerger* plain = make(nullptr, 5, 6);
    KS_VertexMerger* unblended = make(second, 1, 9);
    // Source code 12 leaves blending off for this merger's draw.
    unblended->m_BlendSrc = 12;
    KS_VertexMerger* interpolated = make(first, 4, 12);
    interpolated->m_TexEnvValue = 0.25f;
    KS_VertexMerger* masked = make(second, 2, 3);
    masked->m_Mask = new KSS_MergerMask{mask, {0, 0, 1, 0, 0, 1, 1, 1}, {0, 0, 4, 4}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    KS_VertexMerger* grey = manager.m_DefaultMerger;
    grey->m_Texture = first;
    grey->m_Flags = KS_VertexMerger::kFlagGrey;
    AddVertices(*grey, 15);
    manager.m_MergerMapA = {{1, additive}};
    manager.m_MergerMapB = {{1, interpolated}};
    manager.m_MergerList = {plain};
    manager.m_OrderedList = {unblended, masked};

    // A textured merger takes its texture's name when it goes on the heap.
    manager.Collect();
    // Collect copies the texture's name onto a textured merger.
    EXPECT_EQ(additive->m_Name, first->m_Name);
    EXPECT_EQ(manager.m_Heap.size(), 6u);
    manager.m_Heap.clear();

    const int32_t drawCalls = m_View->m_DrawCalls;
    GLCallCounter calls;
    // The counter forwards calls to Outer(), so the recorder goes there. It is set back to real GL
    // right after the flush.
    RecordDraws(GLCallCounter::Outer());
    manager.Flush();
    GLCallCounter::Outer() = RealGL();

    auto program = [&](const char* name) { return m_System->GetShaderList()->Find(name)->m_Program; };
    const struct {
        GLsizei count;
        bool blend;
        GLint blendSrc;
        GLuint program;
        GLint texture;
    } expected[] = {
        {6, true, GL_SRC_ALPHA, program("NoTexture"), 0},
        {12, true, GL_SRC_ALPHA, program("DefaultUI"), GLint(first->m_GLName)},
        {3, true, GL_ONE, program("DefaultUI"), GLint(first->m_GLName)},
        {4, true, GL_SRC_ALPHA, program("MaskAlphaUI"), GLint(second->m_GLName)},
        {9, false, GL_SRC_ALPHA, program("DefaultUI"), GLint(second->m_GLName)},
        {15, true, GL_SRC_ALPHA, program("GrayUI"), GLint(first->m_GLName)},
    };
    ASSERT_EQ(Seen().size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(Seen()[i].count, expected[i].count) << i;
        EXPECT_EQ(Seen()[i].blend, expected[i].blend) << i;
        // The source factor is only compared when blending is on; with blending off it has no
        // effect on the draw.
        if (expected[i].blend) {
            EXPECT_EQ(Seen()[i].blendSrc, expected[i].blendSrc) << i;
        }
        EXPECT_EQ(Seen()[i].program, expected[i].program) << i;
        EXPECT_EQ(Seen()[i].texture, expected[i].texture) << i;
    }
    // The interpolate environment's second colour was set for its merger.
    EXPECT_EQ(m_System->m_Colour2[0], 0.5f) << "the grey draw came after it";
    EXPECT_EQ(m_View->m_DrawCalls, drawCalls + 3) << "untextured, masked and grey draws count";

    // Afterwards: blending 5/6, texture environment 0, unit 0 empty, the collections released.
    KSS_RenderStateRecord& scratch = KS_RenderState::Get()->Scratch();
    // After a flush, the scratch record is current again with blend 5/6 and texture environment 0.
    EXPECT_EQ(KS_RenderState::Get()->Current(), &scratch);
    EXPECT_TRUE(scratch.m_Blend);
    EXPECT_EQ(scratch.m_BlendSrc, 5);
    EXPECT_EQ(scratch.m_BlendDst, 6);
    EXPECT_EQ(scratch.m_TexEnvType, 0);
    EXPECT_EQ(RenderGlobals().m_LastBound[0], nullptr);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_TRUE(manager.m_MergerList.empty() && manager.m_OrderedList.empty() && manager.m_MergerMapA.empty() &&
                manager.m_MergerMapB.empty());
    EXPECT_EQ(grey->m_VertexCount, 0);
    EXPECT_TRUE(manager.m_Heap.empty());
    // The default merger is shared by later tests, so its grey flag and texture are cleared and
    // state 0 is reapplied.
    grey->m_Flags = 0;
    grey->m_Texture = nullptr;
    KS_RenderState::Get()->ApplyRenderState(0);
}

TEST_F(Mergers, FlushOfNothingStillRestoresTheState)
{
    // Blend 2/1 and texture environment 1 are set first, so a flush with nothing to draw has
    // something visible to restore: one unbind and one BlendFunc.
    KS_WinGL::GL_SetBlend(2, 1);
    KS_WinGL::GL_SetTexEnv(1, 0.5f);
    RenderGlobals().m_LastBound[0] = reinterpret_cast<KS_Texture*>(this);
    GLCallCounter calls;
    Manager()->Flush();
    EXPECT_EQ(calls[GLCall::DrawArrays], 0);
    EXPECT_EQ(calls[GLCall::BindTexture], 1);
    EXPECT_EQ(calls[GLCall::BlendFunc], 1);
    KSS_RenderStateRecord& scratch = KS_RenderState::Get()->Scratch();
    EXPECT_EQ(scratch.m_BlendSrc, 5);
    EXPECT_EQ(scratch.m_BlendDst, 6);
    EXPECT_EQ(scratch.m_TexEnvType, 0);
    EXPECT_EQ(RenderGlobals().m_LastBound[0], nullptr);
    KS_RenderState::Get()->ApplyRenderState(0);
}

// N sprites of one atlas page, one blend pair: one merger makes one draw of 6N vertices with
// at most one bind; drawn one by one they make N draws. Both leave the same pixels.
TEST_F(Mergers, SpritesOfOnePageBatchIntoOneDraw)
{
    // Writes an atlas description and its page into the temporary folder, returning the path, or
    // an empty string on failure.
    const std::string mad = kstest::WriteSpritePage(m_Folder, "batch");
    ASSERT_FALSE(mad.empty());
    KS_AtlasManager::PageList* pages = KS_AtlasManager::Get_AtlasManager()->GetAtlas(mad.c_str());
    ASSERT_NE(pages, nullptr);
    KS_Texture* page = nullptr;
    ASSERT_TRUE(LoadTextureAndAtlas("batch0", page));
    std::vector<const KSS_AtlasSprite*> sprites;
    for (int i = 0; i < 64; ++i)
        sprites.push_back(KS_AtlasManager::Get_AtlasManager()->FindSprite(("batch" + std::to_string(i)).c_str()));
    ASSERT_NE(sprites[63], nullptr);

    // 221 sprites need 1,326 vertices, two past the initial 1,324, forcing one growth. 1,000
    // sprites need 6,000 vertices and several growths.
    for (int n : {1, 221, 1000}) {
        // Sprites of 4 pixels on a grid of 32 x 32, wrapping over themselves past 1,024.
        auto place = [&](int i, float& x, float& y) {
            // Sprite 33 sits at (4, 4). Sprite 1,024 wraps back to (0, 0) and overdraws sprite 0.
            x = float(i % 32 * 4);
            y = float(i / 32 % 32 * 4);
        };
        BeginFrame();
        KS_VertexMerger* merger = Manager()->New();
        merger->m_Texture = page;
        for (int i = 0; i < n; ++i) {
            float x, y;
            place(i, x, y);
            AddSprite(*merger, x, y, 4, *sprites[i % 64]);
        }
        // Growth must keep up with all 6n vertices, not stop at some cap.
        EXPECT_GE(merger->m_Streams->m_Capacity, 6 * n);
        std::vector<GLsizei> counts;
        {
            GLCallCounter calls;
            GLCallCounter::Outer().DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
                Seen().push_back({count, false, 0, 0, 0});
                RealGL().DrawArrays(mode, first, count);
            };
            Seen().clear();
            // Sets the same 5/6 pair the merger defaults to, so the batched draw and the
            // per-sprite draws blend alike.
            KS_WinGL::GL_SetBlend(5, 6);
            merger->Draw(page);
            GLCallCounter::Outer() = RealGL();
            EXPECT_EQ(calls[GLCall::DrawArrays], 1) << n;
            EXPECT_LE(calls[GLCall::BindTexture], 1) << n;
            ASSERT_EQ(Seen().size(), 1u);
            EXPECT_EQ(Seen()[0].count, 6 * n) << n;
        }
        const std::vector<uint8_t> batched = Block(0, 0, kSize, kSize);
        Manager()->Release(merger);

        BeginFrame();
        GLCallCounter calls;
        for (int i = 0; i < n; ++i) {
            float x, y;
            place(i, x, y);
            // A local merger per sprite holds just the six vertices that GL_DrawTexturedArrays
            // draws.
            KS_VertexMerger one;
            one.Init();
            AddSprite(one, x, y, 4, *sprites[i % 64]);
            KS_WinGL::GL_DrawTexturedArrays(page, one.Positions(), one.UVs(), one.Colours(), 6);
        }
        EXPECT_EQ(calls[GLCall::DrawArrays], n);
        // The name passed to SameImage labels this sprite count in its comparison output.
        EXPECT_TRUE(kstest::SameImage("batch_" + std::to_string(n), Block(0, 0, kSize, kSize), batched, kSize, kSize));
    }
    // Both the page texture and the atlas loaded above are released.
    ReleaseTexture(page);
    KS_AtlasManager::Get_AtlasManager()->UnloadAtlas(pages);
}
