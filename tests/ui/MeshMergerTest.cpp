// Mesh drawing and batching: the merger's keys, growth, limits and flush order, the mesh draw's
// direct and merged paths, and mapping frames onto plain and nine-slice meshes.
#include "renderer/KS_WritableTexture.h"
#include "ui/KS_UIMesh.h"
#include "ui/KS_UIMeshDraw.h"
#include "ui/KS_UIMeshDrawManager.h"
#include "ui/KS_UIMeshManager.h"
#include "ui/KS_UIMesh_MergerManager.h"
#include "ui/KS_UIModelDrawManager.h"

#include "support/GLCallCounter.h"
#include "support/PipelineTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace ks::ui;
using kstest::GLCall;
using kstest::GLCallCounter;
using ks::renderer::KS_Texture;
using ks::renderer::KS_WritableTexture;

namespace {

// The default tint: opaque white, used by DrawNode and as the key of most batches below.
const float kWhite[4] = {1, 1, 1, 1};

// The merger keeps batches across calls, so SetUp and TearDown flush it to keep one test's batches
// from reaching the next.
KS_UIMesh_MergerManager* Merger() { return Get_UIMesh_MergerManager(); }

// A plain (1 x 1) or nine-slice mesh of w x h centred on the origin.
KS_UIMesh* MakeMesh(float w, float h, bool nineSlice = false)
{
    KS_UIMesh* mesh = Get_UIMeshManager()->New();
    // EXPECT_TRUE rather than ASSERT_TRUE, because gtest's ASSERT macros only compile in functions
    // returning void; a failed Create is reported and the mesh is still returned.
    EXPECT_TRUE(mesh->Create(1, 1));
    mesh->Init_Mesh();
    mesh->SetSize(w, h, 1.0f);
    // SetRect9 makes the mesh a nine-slice, which SetTextureRect treats differently from a plain
    // mesh.
    if (nineSlice)
        mesh->SetRect9(true);
    return mesh;
}

ks::math::KSS_Matrix4 Translation(float x, float y)
{
    ks::math::KSS_Matrix4 m;
    m.Identity();
    // Elements 12 and 13 carry the x and y translation, the same slots
    // LoadWorldMatrixPushesOneEntry reads back from the modelview matrix.
    m.m[12] = x;
    m.m[13] = y;
    return m;
}

// The UI frame's state on the pipeline's view: 2D, no face culling, an empty merger.
class MeshMerger : public kstest::PipelineTest {
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        // Culling is off, so each quad reaches the framebuffer whatever its winding after the
        // world matrix.
        ks::renderer::GL().Disable(GL_CULL_FACE);
        // Merging goes off before the flush, so each test starts with no used batches and with
        // direct drawing.
        Merger()->SetMerging(false);
        Merger()->Flush();
        red = MakeTexture(2, 2, Solid(255, 0, 0), false, "red");
        blue = MakeTexture(2, 2, Solid(0, 0, 255), false, "blue");
        // ASSERT inside the void SetUp stops the test when either solid 2 x 2 texture could not be
        // made.
        ASSERT_TRUE(red && blue);
    }
    void TearDown() override
    {
        // Batches still hold texture pointers, so they are drawn and emptied before the draws,
        // meshes and textures are deleted.
        Merger()->SetMerging(false);
        Merger()->Flush();
        for (KS_UIMeshDraw* draw : draws)
            Get_UIMeshDrawManager()->Del(draw);
        for (KS_UIMesh* mesh : meshes)
            Get_UIMeshManager()->Del(mesh);
        Drop(red);
        Drop(blue);
    }

    // A mesh draw of a w x h mesh whose world matrix moves it to (x, y).
    KS_UIMeshDraw* Sprite(float x, float y, float w = 16, float h = 16, bool nineSlice = false)
    {
        KS_UIMesh* mesh = MakeMesh(w, h, nineSlice);
        meshes.push_back(mesh);
        // The mesh and the draw are recorded in the fixture's lists, so TearDown deletes both.
        KS_UIMeshDraw* draw = Get_UIMeshDrawManager()->New();
        draw->Create(mesh);
        draw->m_WorldMatrix = Translation(x, y);
        draws.push_back(draw);
        return draw;
    }

    // Draws as the scene tree does: the world matrix loaded around the draw.
    static void DrawNode(KS_UIMeshDraw* draw, KS_Texture* texture, const float* tint = kWhite)
    {
        // LoadWorldMatrix pushes exactly one modelview entry (see LoadWorldMatrixPushesOneEntry),
        // so the single PopMatrix after Draw leaves the stack as it was.
        draw->LoadWorldMatrix();
        draw->Draw(texture, nullptr, tint);
        ks::renderer::KS_WinGL::GL_PopMatrix();
    }

    KS_WritableTexture* red = nullptr;
    KS_WritableTexture* blue = nullptr;
    std::vector<KS_UIMesh*> meshes;
    std::vector<KS_UIMeshDraw*> draws;
};

}  // namespace

TEST_F(MeshMerger, TintsWithinFloatEpsilonShareABatch)
{
    struct Row {
        float alpha;
        int batches;
    } rows[] = {{1.0f, 1}, {1.0000001f, 1}, {0.99f, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.alpha);
        // Each row starts from an empty merger, so the used count reflects only this row's two
        // lookups.
        Merger()->Flush();
        const float second[4] = {1, 1, 1, row.alpha};
        // FindBatch returns the used batch whose texture, two null slots and tint match, and
        // otherwise opens a new one, which raises GetUsedCount.
        KSS_MeshBatch* a = Merger()->FindBatch(red, nullptr, nullptr, kWhite);
        KSS_MeshBatch* b = Merger()->FindBatch(red, nullptr, nullptr, second);
        EXPECT_EQ(Merger()->GetUsedCount(), row.batches);
        EXPECT_EQ(a == b, row.batches == 1);
    }
}

TEST_F(MeshMerger, KeysAreDrawnInTheOrderTheyFirstAppear)
{
    // N1 (red), N2 (blue), N3 (red): two draws, red first with N1 and N3.
    KS_UIMeshDraw* n1 = Sprite(10, 10);
    KS_UIMeshDraw* n2 = Sprite(40, 10);
    KS_UIMeshDraw* n3 = Sprite(70, 10);
    Merger()->SetMerging(true);
    DrawNode(n1, red);
    DrawNode(n2, blue);
    DrawNode(n3, red);
    ASSERT_EQ(Merger()->GetUsedCount(), 2);
    EXPECT_EQ(Merger()->GetBatch(0)->m_Texture, red);
    // A plain mesh is a quad of 4 vertices and 6 indices, so N1 plus N3 give 8 and 12. N3's first
    // index, entry 6, is its own 0 offset by N1's 4 vertices.
    EXPECT_EQ(Merger()->GetBatch(0)->m_VCount, 8);
    EXPECT_EQ(Merger()->GetBatch(0)->m_ICount, 12);
    // N3's indices point at its own vertices.
    EXPECT_EQ(Merger()->GetBatch(0)->m_Index[6], 4);
    EXPECT_EQ(Merger()->GetBatch(1)->m_Texture, blue);
    // The counter starts after drawing, so it sees only the GL calls the flush makes.
    GLCallCounter counter;
    Merger()->SetMerging(false);
    // The flush issues one indexed draw per batch: red first, then blue.
    Merger()->Flush();
    EXPECT_EQ(counter[GLCall::DrawElements], 2);
    EXPECT_EQ(Merger()->GetUsedCount(), 0);
    // N3 was merged into the red batch, so red shows at its position. Blue shows at N2's.
    EXPECT_NEAR(PixelAt(70, 10)[0], 255, 2);
    EXPECT_NEAR(PixelAt(40, 10)[2], 255, 2);
}

TEST_F(MeshMerger, MergedPositionsMatchTheDirectDraw)
{
    // Three sprites under different matrices, with a camera offset: the same pixels both ways.
    auto frame = [&](bool merged) {
        BeginFrame();
        ks::renderer::GL().Disable(GL_CULL_FACE);
        ks::renderer::KS_WinGL::GL_PushMatrix();
        // Camera at (-5, -3) with a 64 x 64 view, so a merged vertex must pick up the camera as
        // well as its own world matrix to land where the direct draw puts it.
        ks::renderer::KS_WinGL::GL_SetCamera2D({-5, -3}, {64, 64}, 1.0f);
        ks::renderer::KS_WinGL::GL_PushMatrix();
        m_System->LoadIdentity();
        Merger()->SetMerging(merged);
        DrawNode(draws[0], red);
        DrawNode(draws[1], blue);
        // A null texture sends the third sprite to an untextured batch in the merged pass.
        DrawNode(draws[2], nullptr);
        Merger()->SetMerging(false);
        Merger()->Flush();
        ks::renderer::KS_WinGL::GL_PopMatrix();
        ks::renderer::KS_WinGL::GL_PopMatrix();
        return Block(0, 0, kSize, kSize);
    };
    Sprite(20, 20, 24, 12);
    Sprite(60, 30, 10, 30);
    Sprite(90, 90, 20, 20);
    // Only the x scale of the second sprite changes, so one matrix differs from a plain
    // translation.
    draws[1]->m_WorldMatrix.m[0] = 0.5f;  // scaled in x
    const std::vector<uint8_t> direct = frame(false);
    const std::vector<uint8_t> merged = frame(true);
    EXPECT_TRUE(kstest::SameImage("ui_merged_positions", merged, direct, kSize, kSize));
    // Something was drawn where the camera put the first sprite.
    EXPECT_NEAR(PixelAt(25, 23)[0], 255, 2);
}

TEST_F(MeshMerger, GrowsInStepsOf2000)
{
    struct Row {
        int vertices, indices;  // already in the batch
        int addV, addI;
        int vCapacity, iCapacity;
    } rows[] = {
        {1999, 0, 4, 6, 4000, 2000},
        {1336, 1998, 0, 6, 2000, 4000},
        {2000, 2000, 0, 0, 2000, 2000},
        {63999, 0, 2, 0, 65535, 2000},  // a step past 64,000 does not fit in 16 bits
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.vertices);
        // A batch never grown: every batch made so far is opened first (other tints).
        Merger()->Flush();
        const int32_t made = Merger()->GetAllocatedCount();
        for (int32_t k = 0; k < made; ++k) {
            // Each alpha differs from the others and from 1 by far more than the tint tolerance,
            // so every lookup here opens its own batch. The white batch below is then one that has
            // never been grown.
            const float other[4] = {0, 0, 0, 0.001f * (k + 1)};
            Merger()->FindBatch(nullptr, nullptr, nullptr, other);
        }
        KSS_MeshBatch* batch = Merger()->FindBatch(nullptr, nullptr, nullptr, kWhite);
        // A freshly allocated batch starts with room for 2000 vertices.
        ASSERT_EQ(batch->m_VCapacity, 2000);
        // The first Grow makes room for the row's starting counts. The counts are then written
        // directly, standing in for content that was never copied.
        ASSERT_TRUE(Merger()->Grow(batch, row.vertices, row.indices));
        batch->m_VCount = static_cast<uint16_t>(row.vertices);
        batch->m_ICount = static_cast<uint16_t>(row.indices);
        // Only when the starting counts fit a new batch is the first Grow expected to leave both
        // capacities untouched. In the 63999 row, vertex capacity already stepped to 64000.
        if (row.vertices <= 2000 && row.indices <= 2000) {
            // Filled up to the counts, the capacities are still those of a new batch.
            EXPECT_EQ(batch->m_VCapacity, 2000);
            EXPECT_EQ(batch->m_ICapacity, 2000);
        }
        ASSERT_TRUE(Merger()->Grow(batch, row.addV, row.addI));
        EXPECT_EQ(batch->m_VCapacity, row.vCapacity);
        // The index check is skipped for rows that started at or above 2000 indices.
        if (row.indices < 2000) {
            EXPECT_EQ(batch->m_ICapacity, row.iCapacity);
        }
    }
    // Past 65,535 there is no room.
    KSS_MeshBatch* batch = Merger()->FindBatch(nullptr, nullptr, nullptr, kWhite);
    // 65536 vertices cannot be addressed by 16-bit indices, so Grow refuses instead of capping.
    EXPECT_FALSE(Merger()->Grow(batch, 65536, 0));
}

TEST_F(MeshMerger, AMeshThatWouldOverflowItsBatchFlushesFirst)
{
    // 65,000 vertices collected under red; a mesh of 1,000 more flushes them before it joins.
    Merger()->SetMerging(true);
    std::vector<float> positions(65000 * 3, 0.0f);
    // AddMesh takes a matrix, texture, second texture, positions, colours, UVs, second UVs,
    // indices, vertex count, index count and tint. Here 65000 positions with no indices go into
    // the red batch.
    ASSERT_TRUE(Merger()->AddMesh(nullptr, red, nullptr, positions.data(), nullptr, nullptr, nullptr, nullptr, 65000,
                                  0, kWhite));
    // Blue opens a second batch, so two batches are waiting when the overflow happens.
    ASSERT_TRUE(Merger()->AddMesh(nullptr, blue, nullptr, positions.data(), nullptr, nullptr, nullptr, nullptr, 10, 0,
                                  kWhite));
    GLCallCounter counter;
    // 65000 + 1000 = 66000 exceeds 65535, so the merger flushes every waiting batch before taking
    // this mesh.
    ASSERT_TRUE(Merger()->AddMesh(nullptr, red, nullptr, positions.data(), nullptr, nullptr, nullptr, nullptr, 1000,
                                  0, kWhite));
    // Both draw kinds are counted, because the test does not fix which call an index-free batch
    // uses.
    EXPECT_EQ(counter[GLCall::DrawArrays] + counter[GLCall::DrawElements], 2) << "both earlier batches, in order";
    ASSERT_EQ(Merger()->GetUsedCount(), 1);
    EXPECT_EQ(Merger()->GetBatch(0)->m_Texture, red);
    // After the flush, the red batch is reopened and holds only the new mesh.
    EXPECT_EQ(Merger()->GetBatch(0)->m_VCount, 1000);
}

TEST_F(MeshMerger, AColouredMeshTurnsTheColourStreamOn)
{
    Merger()->SetMerging(true);
    const float positions[6] = {0, 0, 0, 1, 1, 0};
    const float colours[8] = {0.5f, 0.25f, 0.125f, 1, 0, 0, 0, 1};
    // Two vertices of three floats each, with no colours: the batch is created without a colour
    // stream.
    ASSERT_TRUE(Merger()->AddMesh(nullptr, red, nullptr, positions, nullptr, nullptr, nullptr, nullptr, 2, 0, kWhite));
    KSS_MeshBatch* batch = Merger()->GetBatch(0);
    EXPECT_FALSE(batch->m_HasColor);
    // The first coloured mesh turns the stream on for the whole batch.
    ASSERT_TRUE(Merger()->AddMesh(nullptr, red, nullptr, positions, colours, nullptr, nullptr, nullptr, 2, 0, kWhite));
    ASSERT_EQ(Merger()->GetUsedCount(), 1) << "the colour stream is not part of the key";
    ASSERT_TRUE(batch->m_HasColor);
    // The two earlier uncoloured vertices are backfilled with white (eight 1s), followed by this
    // mesh's own two colours.
    const float expected[16] = {1, 1, 1, 1, 1, 1, 1, 1, 0.5f, 0.25f, 0.125f, 1, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(batch->m_Color[i], expected[i]) << i;
    // An uncoloured mesh joining it gets white.
    ASSERT_TRUE(Merger()->AddMesh(nullptr, red, nullptr, positions, nullptr, nullptr, nullptr, nullptr, 1, 0, kWhite));
    // Entry 16 is the fifth vertex's red channel: 4 colours of 4 floats precede it.
    EXPECT_FLOAT_EQ(batch->m_Color[16], 1.0f);
}

TEST_F(MeshMerger, PositionsUVsAndMaskUVsFollowTheBatchKey)
{
    Merger()->SetMerging(true);
    const float positions[3] = {1, 2, 3};
    const float uvs[2] = {0.25f, 0.75f};
    const float maskUVs[2] = {0.5f, 0.125f};
    ks::math::KSS_Matrix4 m = Translation(10, 20);
    m.m[0] = 2.0f;  // x doubled
    const uint16_t index = 0;
    // Red texture, blue second texture, one vertex and one index, under a matrix that doubles x
    // and moves by (10, 20).
    ASSERT_TRUE(Merger()->AddMesh(&m, red, blue, positions, nullptr, uvs, maskUVs, &index, 1, 1, kWhite));
    // Untextured geometry has a different key, so it opens a second batch and batch 0 stays the
    // red and blue one.
    ASSERT_TRUE(Merger()->AddMesh(&m, nullptr, nullptr, positions, nullptr, uvs, maskUVs, &index, 1, 1, kWhite));
    KSS_MeshBatch* masked = Merger()->GetBatch(0);
    // Traced: x = 2 * 1 + 10 = 12, y = 2 + 20 = 22, and z stays 3.
    EXPECT_FLOAT_EQ(masked->m_Pos[0], 12.0f);
    EXPECT_FLOAT_EQ(masked->m_Pos[1], 22.0f);
    EXPECT_FLOAT_EQ(masked->m_Pos[2], 3.0f);
    EXPECT_FLOAT_EQ(masked->m_UV[1], 0.75f);
    EXPECT_FLOAT_EQ(masked->m_MaskUV[0], 0.5f);
    // Untextured geometry has no coordinates to keep; a textured mesh without them gets zeros.
    const uint16_t twoIndices[2] = {0, 0};
    ASSERT_TRUE(Merger()->AddMesh(nullptr, red, blue, positions, nullptr, nullptr, nullptr, twoIndices, 1, 2, kWhite));
    EXPECT_FLOAT_EQ(masked->m_UV[2], 0.0f);
    // Both indices of the third mesh are 0. The first one, stored at entry 1, becomes 1 because
    // the batch already held one vertex.
    EXPECT_EQ(masked->m_Index[1], 1) << "offset by the vertex count before the mesh";
    EXPECT_EQ(masked->m_ICount, 3);
    // Merging off: nothing is taken.
    Merger()->SetMerging(false);
    // AddMesh returns false with merging off, leaving the caller to draw directly.
    EXPECT_FALSE(Merger()->AddMesh(nullptr, red, nullptr, positions, nullptr, nullptr, nullptr, nullptr, 1, 0, kWhite));
}

TEST_F(MeshMerger, SkeletalTrianglesTakeTheNodeMatrixOnly)
{
    const float positions[3] = {1, 1, 0};
    const ks::math::KSS_Matrix4 vertexMatrix = Translation(5, 0);
    const ks::math::KSS_Matrix4 node = Translation(0, 100);
    struct Row {
        const ks::math::KSS_Matrix4* node;
        const ks::math::KSS_Matrix4* vertex;
        float x, y;
    } rows[] = {{nullptr, &vertexMatrix, 1, 1}, {&node, nullptr, 1, 101}, {&node, &vertexMatrix, 6, 101}};
    for (const Row& row : rows) {
        Merger()->Flush();
        // m_NodeMatrix is a raw pointer to a local. It is cleared after the loop, so no later test
        // finds it pointing at a dead stack object.
        Merger()->m_NodeMatrix = row.node;
        // Merging off: AddTriangles collects all the same.
        ASSERT_TRUE(Merger()->AddTriangles(red, positions, nullptr, nullptr, 1, 0, nullptr, row.vertex));
        EXPECT_FLOAT_EQ(Merger()->GetBatch(0)->m_Pos[0], row.x);
        EXPECT_FLOAT_EQ(Merger()->GetBatch(0)->m_Pos[1], row.y);
    }
    Merger()->m_NodeMatrix = nullptr;
}

TEST_F(MeshMerger, DrawHookModes)
{
    // The call is made only for its side effect of installing SpineDrawHook.
    Get_UIModelDrawManager();
    ASSERT_EQ(SpineDrawHook, &KS_UIMesh_MergerManager::Draw_Hook) << "set by the node pool's getter";
    const float positions[9] = {0, 0, 0, 10, 0, 0, 0, 10, 0};
    GLCallCounter counter;
    // Mode 0 collects nothing: the used count stays 0.
    EXPECT_TRUE(SpineDrawHook(0, red, positions, nullptr, 3, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(Merger()->GetUsedCount(), 0);
    // Mode 1 collects the triangles into a batch. Together with mode 0 it makes no GL calls, as
    // the zero total below shows.
    EXPECT_TRUE(SpineDrawHook(1, red, positions, nullptr, 3, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(Merger()->GetUsedCount(), 1);
    // Under merging mode 2 waits for the scene tree's flush.
    Merger()->SetMerging(true);
    // Mode 2 is the flush request. While merging is on it leaves the batch for the scene tree's
    // own flush.
    EXPECT_TRUE(SpineDrawHook(2, nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(counter.Total(), 0);
    Merger()->SetMerging(false);
    EXPECT_TRUE(SpineDrawHook(2, nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr));
    // With merging off, mode 2 flushes, drawing the one batch collected by mode 1.
    EXPECT_EQ(counter[GLCall::DrawArrays] + counter[GLCall::DrawElements], 1);
}

TEST_F(MeshMerger, FlushKeepsTheArraysForTheNextFrame)
{
    Merger()->SetMerging(true);
    DrawNode(Sprite(10, 10), red);
    KSS_MeshBatch* batch = Merger()->GetBatch(0);
    float* positions = batch->m_Pos;
    const int32_t allocated = Merger()->GetAllocatedCount();
    Merger()->Flush();
    // A flush resets each batch's key (texture cleared, tint alpha back to 1) and its counts, but
    // keeps the batch and its arrays.
    EXPECT_EQ(batch->m_Texture, nullptr);
    EXPECT_EQ(batch->m_VCount, 0);
    EXPECT_FLOAT_EQ(batch->m_Tint[3], 1.0f);
    DrawNode(draws[0], blue);
    // The next draw reuses the same batch object and position array, and no batch is allocated.
    EXPECT_EQ(Merger()->GetBatch(0), batch);
    EXPECT_EQ(Merger()->GetBatch(0)->m_Pos, positions);
    EXPECT_EQ(Merger()->GetAllocatedCount(), allocated);
}

TEST_F(MeshMerger, DrawAndDrawRectGoDirectWithoutMerging)
{
    KS_UIMeshDraw* draw = Sprite(30, 30);
    const float green[4] = {0, 1, 0, 1};
    struct Row {
        bool merging;
        int drawsAtOnce;
    } rows[] = {{false, 2}, {true, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.merging);
        Merger()->Flush();
        Merger()->SetMerging(row.merging);
        GLCallCounter counter;
        DrawNode(draw, red);
        draw->DrawRect(-4, -4, 4, 4, green);
        EXPECT_EQ(counter[GLCall::DrawArrays] + counter[GLCall::DrawElements], row.drawsAtOnce);
        if (row.merging) {
            ASSERT_EQ(Merger()->GetUsedCount(), 2);
            KSS_MeshBatch* rect = Merger()->GetBatch(1);
            // DrawRect goes to the untextured batch keyed by its colour, so it is separate from
            // the red sprite's batch.
            EXPECT_EQ(rect->m_Texture, nullptr) << "the untextured batch of that colour";
            EXPECT_FLOAT_EQ(rect->m_Tint[1], 1.0f);
            EXPECT_FLOAT_EQ(rect->m_Tint[0], 0.0f);
            // m_Pos[3] is the second vertex's x. The rectangle's right edge 4 plus the draw's
            // translation of 30 gives 34.
            EXPECT_FLOAT_EQ(rect->m_Pos[3], 34.0f) << "under the world matrix";
        }
        Merger()->SetMerging(false);
        Merger()->Flush();
    }
    // The last pass drew the green rectangle after the red sprite, so green covers the sprite's
    // centre.
    EXPECT_NEAR(PixelAt(30, 30)[1], 255, 2);
    // A mesh draw without a mesh draws nothing.
    KS_UIMeshDraw* empty = Get_UIMeshDrawManager()->New();
    GLCallCounter counter;
    empty->Draw(red, nullptr, kWhite);
    EXPECT_EQ(counter.Total(), 0);
    Get_UIMeshDrawManager()->Del(empty);
}

TEST_F(MeshMerger, LoadWorldMatrixPushesOneEntry)
{
    KS_UIMeshDraw* draw = Sprite(7, 9);
    ks::math::KSS_Matrix4 before;
    ASSERT_TRUE(m_System->GetModelviewMatrix(&before));
    draw->LoadWorldMatrix();
    ks::math::KSS_Matrix4 loaded;
    ASSERT_TRUE(m_System->GetModelviewMatrix(&loaded));
    // The loaded matrix is the previous modelview with the draw's (7, 9) translation added.
    EXPECT_FLOAT_EQ(loaded.m[12], before.m[12] + 7.0f);
    EXPECT_FLOAT_EQ(loaded.m[13], before.m[13] + 9.0f);
    ks::renderer::KS_WinGL::GL_PopMatrix();
    ks::math::KSS_Matrix4 after;
    ASSERT_TRUE(m_System->GetModelviewMatrix(&after));
    // After the pop, all 16 elements match, confirming exactly one entry was pushed.
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(after.m[i], before.m[i]);
}

TEST_F(MeshMerger, SetTextureRectPlainAndNineSlice)
{
    struct Row {
        const char* name;
        bool nineSlice;
        float from[4], to[4];
    } rows[] = {
        {"plain shift", false, {0, 0, 0.5f, 0.5f}, {0.5f, 0.25f, 1, 0.75f}},
        {"plain same", false, {0, 0, 0.5f, 0.5f}, {0, 0, 0.5f, 0.5f}},
        {"nine shift", true, {0, 0, 0.5f, 0.5f}, {0.25f, 0.5f, 0.75f, 1}},
        {"nine scale", true, {0, 0, 0.5f, 0.5f}, {0.5f, 0.5f, 1, 1.5f}},
        {"nine from zero span", true, {0.2f, 0.2f, 0.2f, 0.2f}, {0.3f, 0.1f, 0.9f, 0.6f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KS_UIMeshDraw* draw = Sprite(0, 0, 30, 30, row.nineSlice);
        KS_UIMesh* mesh = draw->GetMesh();
        // Start from the row's rectangle as the mesh's own.
        for (int i = 0; i < 4; ++i)
            mesh->m_TexRect[i] = draw->m_TexRect[i] = row.from[i];
        // RemapUV rebuilds the UVs from the mesh's rectangle, giving the starting UVs the snapshot
        // records.
        mesh->RemapUV();
        const std::vector<float> before(mesh->m_UV, mesh->m_UV + mesh->m_VCount * 2);
        draw->SetTextureRect(row.to);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(draw->m_TexRect[i], row.to[i]);
        if (!row.nineSlice) {
            // A plain mesh's UVs are remapped from its new rectangle.
            for (int i = 0; i < 4; ++i)
                EXPECT_FLOAT_EQ(mesh->m_TexRect[i], row.to[i]);
            // The first UV starts at the rectangle's left edge and the last ends at its bottom
            // edge.
            EXPECT_FLOAT_EQ(mesh->m_UV[0], row.to[0]);
            EXPECT_FLOAT_EQ(mesh->m_UV[mesh->m_VCount * 2 - 1], row.to[3]);
            continue;
        }
        // A nine-slice keeps its rectangle, moves every UV by the shift and scales them about
        // vertex 0.
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(mesh->m_TexRect[i], row.from[i]);
        const float spanU = row.from[2] - row.from[0], spanV = row.from[3] - row.from[1];
        // In the "nine scale" row, the shift is (0.5, 0.5), sU = 0.5 / 0.5 = 1 and sV = 1 / 0.5 =
        // 2, so v spans double about vertex 0.
        const float sU = spanU == 0 ? 1 : (row.to[2] - row.to[0]) / spanU;
        const float sV = spanV == 0 ? 1 : (row.to[3] - row.to[1]) / spanV;
        const float u0 = before[0] + row.to[0] - row.from[0], v0 = before[1] + row.to[1] - row.from[1];
        EXPECT_FLOAT_EQ(mesh->m_UV[0], u0);
        EXPECT_FLOAT_EQ(mesh->m_UV[1], v0);
        // This holds only when vertex 0's u started on the old left edge.
        if (before[0] == row.from[0]) {
            EXPECT_FLOAT_EQ(mesh->m_UV[0], row.to[0]);
        }
        for (int v = 1; v < mesh->m_VCount; ++v) {
            EXPECT_NEAR(mesh->m_UV[v * 2], (before[v * 2] + row.to[0] - row.from[0] - u0) * sU + u0, 1e-6) << v;
            EXPECT_NEAR(mesh->m_UV[v * 2 + 1], (before[v * 2 + 1] + row.to[1] - row.from[1] - v0) * sV + v0, 1e-6)
                << v;
        }
    }
    // The same rectangle again does nothing, even on a nine-slice (no second shift).
    KS_UIMeshDraw* draw = Sprite(0, 0, 30, 30, true);
    const float rect[4] = {0.1f, 0.1f, 0.6f, 0.6f};
    draw->SetTextureRect(rect);
    // A snapshot of the first 32 UV floats after the first change.
    const std::vector<float> once(draw->GetMesh()->m_UV, draw->GetMesh()->m_UV + 32);
    const float nearly[4] = {0.1f + 1e-8f, 0.1f, 0.6f, 0.6f};
    // A change of 1e-8 in one edge leaves the UVs exactly as they were.
    draw->SetTextureRect(nearly);
    EXPECT_EQ(std::vector<float>(draw->GetMesh()->m_UV, draw->GetMesh()->m_UV + 32), once);
}
