// The UI mesh: grids, resizing, nine-slice, UV mapping, cloning, the pool and the "Mesh" block.
#include "ui/KS_UIMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "file/KS_Json.h"
#include "ui/KS_UIMeshManager.h"

using ks::file::KS_Json;
using ks::ui::Get_UIMeshManager;
using ks::ui::KS_UIMesh;

namespace {

// A pooled mesh, given back when the test ends.
struct PooledMesh {
    // Takes a mesh from the pool on construction and gives it back with Del when the test's scope
    // ends.
    PooledMesh() : mesh(Get_UIMeshManager()->New()) {}
    ~PooledMesh() { Get_UIMeshManager()->Del(mesh); }
    KS_UIMesh* operator->() const { return mesh; }
    KS_UIMesh* mesh;
};

// Checks x, y and z of vertex v, stored as three floats from m_Pos[v x 3]; the ASSERT returns only
// from this helper when v is out of range.
void ExpectPos(const KS_UIMesh* mesh, uint32_t v, float x, float y, float z = 0.0f)
{
    SCOPED_TRACE("vertex " + std::to_string(v));
    ASSERT_LT(v, mesh->m_VCount);
    EXPECT_NEAR(mesh->m_Pos[v * 3], x, 1e-4f);
    EXPECT_NEAR(mesh->m_Pos[v * 3 + 1], y, 1e-4f);
    EXPECT_NEAR(mesh->m_Pos[v * 3 + 2], z, 1e-4f);
}

// A plain grid sized and pivoted as a node's mesh is.
void MakeGrid(KS_UIMesh* mesh, uint16_t gx, uint16_t gy, float w, float h)
{
    // Create makes the arrays, Init_Mesh fills the unit grid, and only then does SetSize scale it,
    // since SetSize on a mesh without arrays does nothing.
    ASSERT_TRUE(mesh->Create(gx, gy));
    mesh->Init_Mesh();
    mesh->SetSize(w, h, 1.0f);
}

std::string MeshBlockText(KS_UIMesh* mesh)
{
    // A fresh document each call, so the text holds only the block Save writes.
    KS_Json json;
    json.Create();
    mesh->Save(&json);
    return json.GetJSONString();
}

}  // namespace

TEST(UIMesh, UnitGridOfOneCell)
{
    PooledMesh mesh;
    ASSERT_TRUE(mesh->Create(1, 1));
    mesh->Init_Mesh();
    // One cell: (1 + 1) x (1 + 1) = 4 vertices and 6 x 1 = 6 indices, two triangles.
    EXPECT_EQ(mesh->GetVCount(), 4);
    EXPECT_EQ(mesh->GetICount(), 6);
    // Vertices run row by row from the bottom-left, over a unit square centred on the origin.
    ExpectPos(mesh.mesh, 0, -0.5f, -0.5f);
    ExpectPos(mesh.mesh, 1, 0.5f, -0.5f);
    ExpectPos(mesh.mesh, 2, -0.5f, 0.5f);
    ExpectPos(mesh.mesh, 3, 0.5f, 0.5f);
    // The cell's triangles are (0, 1, 2) and (2, 1, 3), sharing the edge from vertex 1 to vertex
    // 2.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(mesh->m_Index[i], indices[i]) << i;
    for (int v = 0; v < 4; ++v) {
        // Init_Mesh sets every colour to opaque white and the mask UVs equal to the texture UVs.
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(mesh->m_Color[v * 4 + c], 1.0f);
        EXPECT_EQ(mesh->m_UV[v * 2], mesh->m_MaskUV[v * 2]);
        EXPECT_EQ(mesh->m_UV[v * 2 + 1], mesh->m_MaskUV[v * 2 + 1]);
    }
}

TEST(UIMesh, CellIndicesRunRowByRow)
{
    PooledMesh mesh;
    ASSERT_TRUE(mesh->Create(2, 2));
    mesh->Init_Mesh();
    // Cell (column 1, row 1) of a 2 x 2 grid: W = 3, first index 6 x (1 + 1 x 2) = 18.
    const uint16_t cell[6] = {4, 5, 7, 7, 5, 8};
    // With first vertex v = 4 the pattern is v, v + 1, v + W, v + W, v + 1, v + W + 1.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(mesh->m_Index[18 + i], cell[i]) << i;
    // Vertex 8 is the last of nine, the top-right corner.
    ExpectPos(mesh.mesh, 8, 0.5f, 0.5f);
    // Vertex 5 is column 2 of row 1, so its UV is (2 / 2, 1 / 2) = (1, 0.5).
    EXPECT_FLOAT_EQ(mesh->m_UV[5 * 2], 1.0f);
    EXPECT_FLOAT_EQ(mesh->m_UV[5 * 2 + 1], 0.5f);
}

TEST(UIMesh, CreateRefusesGridsBeyondSixteenBitCounts)
{
    struct Case {
        uint16_t gx, gy;
        bool made;
        uint16_t vertices, indices;
    };
    // Vertices are (gx + 1) x (gy + 1) and indices 6 x gx x gy, both held to 16 bits; e.g. 104 x
    // 104 gives 105 x 105 = 11025 vertices and 6 x 10816 = 64896 indices.
    const Case cases[] = {
        {1, 10922, true, 21846, 65532},  // the largest index count
        {1, 10923, false, 0, 0},         // 65,538 indices
        {2, 5461, true, 16386, 65532},
        {2, 5462, false, 0, 0},
        {104, 104, true, 11025, 64896},
        {105, 105, false, 0, 0},  // 66,150 indices
        {65535, 1, false, 0, 0},  // 131,072 vertices
        {0, 5, false, 0, 0},
        {5, 0, false, 0, 0},
    };
    // One mesh serves every case, so a refused Create after a made one must also drop the earlier
    // arrays and counts.
    PooledMesh mesh;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gx) + " x " + std::to_string(c.gy));
        EXPECT_EQ(mesh->Create(c.gx, c.gy), c.made);
        EXPECT_EQ(mesh->GetVCount(), c.vertices);
        EXPECT_EQ(mesh->GetICount(), c.indices);
        EXPECT_EQ(mesh->HasArrays(), c.made);
        // The grid asked for is kept even when Create refuses it.
        EXPECT_EQ(mesh->GetGridX(), c.gx);
        EXPECT_EQ(mesh->GetGridY(), c.gy);
        if (c.made) {
            mesh->Init_Mesh();
            // The last index names the last vertex.
            EXPECT_EQ(mesh->m_Index[c.indices - 1], c.vertices - 1);
        }
    }
}

TEST(UIMesh, WithoutArraysEveryOperationIsANoOp)
{
    PooledMesh mesh;
    // Create(0, 1) leaves no arrays, and the calls that follow must change neither size, pivot nor
    // UVs.
    EXPECT_FALSE(mesh->Create(0, 1));
    mesh->Init_Mesh();
    mesh->SetSize(5.0f, 5.0f, 5.0f);
    mesh->SetPivot(1.0f, 1.0f, 1.0f);
    mesh->RemapUV();
    mesh->Set_Rect_U(0, 0, 3.0f);
    EXPECT_EQ(mesh->Get_Rect_U(0, 0), 0.0f);
    EXPECT_EQ(mesh->m_Size[0], 1.0f);
    EXPECT_EQ(mesh->m_Pivot[0], 0.0f);
    mesh->m_TexRect[2] = 0.5f;
    mesh->SetRect9(true);  // keeps the texture rectangle it has
    EXPECT_EQ(mesh->m_TexRect[2], 0.5f);
}

TEST(UIMesh, SizeIsClampedAndPivotMovesPositions)
{
    PooledMesh mesh;
    MakeGrid(mesh.mesh, 1, 1, 1.0f, 1.0f);
    // A zero width is clamped to 0.0001 rather than kept at 0; the other axes keep their values.
    mesh->SetSize(0.0f, 5.0f, 1.0f);
    EXPECT_FLOAT_EQ(mesh->m_Size[0], 0.0001f);
    EXPECT_FLOAT_EQ(mesh->m_Size[1], 5.0f);
    EXPECT_FLOAT_EQ(mesh->m_Size[2], 1.0f);

    PooledMesh plain;
    MakeGrid(plain.mesh, 1, 1, 100.0f, 50.0f);
    // The pivot is subtracted after scaling: vertex 0 moves from -50 to -50 - 10 = -60.
    plain->SetPivot(10.0f, 0.0f, 0.0f);
    ExpectPos(plain.mesh, 0, -60.0f, -25.0f);
    plain->SetSize(200.0f, 50.0f, 1.0f);
    // Resizing keeps the pivot: vertex 0 at -100 - 10 = -110 and vertex 3 at 100 - 10 = 90.
    ExpectPos(plain.mesh, 0, -110.0f, -25.0f);
    ExpectPos(plain.mesh, 3, 90.0f, 25.0f);
}

TEST(UIMesh, AZeroStoredSizeResizesWithoutInfinities)
{
    // Only a loaded block gives a stored size of 0.
    KS_Json json;
    ASSERT_TRUE(json.ParseText(R"({"Mesh":{"Size x":0,"Size y":2,"Size z":1,"Grid x":1,"Grid y":1,
        "V_0":{"Pos X":0,"Pos Y":-1},"V_1":{"Pos X":0,"Pos Y":-1},
        "V_2":{"Pos X":0,"Pos Y":1},"V_3":{"Pos X":0,"Pos Y":1}}})"));
    PooledMesh mesh;
    mesh->Load(&json);
    ASSERT_EQ(mesh->GetVCount(), 4);
    // The width goes from a stored 0 to 50 while every x is 0, so each x must stay 0 and finite;
    // the height doubles from 2 to 4, moving y from -1 to -2 and from 1 to 2.
    mesh->SetSize(50.0f, 4.0f, 1.0f);
    for (uint32_t v = 0; v < 4; ++v)
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(std::isfinite(mesh->m_Pos[v * 3 + k])) << v << " " << k;
    ExpectPos(mesh.mesh, 0, 0.0f, -2.0f);
    ExpectPos(mesh.mesh, 3, 0.0f, 2.0f);
}

TEST(UIMesh, NineSliceKeepsItsBorders)
{
    PooledMesh mesh;
    MakeGrid(mesh.mesh, 1, 1, 90.0f, 30.0f);
    mesh->m_TexRect[0] = 0.2f;
    mesh->m_TexRect[1] = 0.1f;
    mesh->m_TexRect[2] = 0.8f;
    mesh->m_TexRect[3] = 0.7f;
    mesh->RemapUV();
    // Turning nine-slice on rebuilds the one cell as a 3 x 3 grid: 16 vertices and 6 x 9 = 54
    // indices.
    mesh->SetRect9(true);
    EXPECT_TRUE(mesh->IsRect9());
    EXPECT_EQ(mesh->GetVCount(), 16);
    EXPECT_EQ(mesh->GetICount(), 54);
    // Here each border is a third of its side, 90 / 3 = 30 and 30 / 3 = 10, and the UV cuts split
    // 0.2 to 0.8 and 0.1 to 0.7 into thirds.
    EXPECT_NEAR(mesh->m_Rect9[0], 30.0f, 1e-4f);
    EXPECT_NEAR(mesh->m_Rect9[1], 10.0f, 1e-4f);
    EXPECT_NEAR(mesh->m_Rect9[2], 30.0f, 1e-4f);
    EXPECT_NEAR(mesh->m_Rect9[3], 10.0f, 1e-4f);
    const float us[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    const float vs[4] = {0.1f, 0.3f, 0.5f, 0.7f};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(mesh->Get_Rect_U(i, j), us[i], 1e-6f) << i << "," << j;
            EXPECT_NEAR(mesh->Get_Rect_V(i, j), vs[j], 1e-6f) << i << "," << j;
        }

    // At width 300 the corner columns keep their 30-pixel widths and the middle column stretches
    // to 240.
    mesh->SetSize(300.0f, 30.0f, 1.0f);
    const float xs[4] = {-150.0f, -120.0f, 120.0f, 150.0f};
    for (int i = 0; i < 4; ++i)
        ExpectPos(mesh.mesh, i, xs[i], -15.0f);
    ExpectPos(mesh.mesh, 15, 150.0f, 15.0f);
    // Vertex 5 is column 1 of row 1, 10 in from the bottom edge: y = -15 + 10 = -5.
    ExpectPos(mesh.mesh, 5, -120.0f, -5.0f);

    // Off again: one cell of the same size whose UVs span the former corners' UVs.
    mesh->SetPivot(5.0f, 0.0f, 0.0f);
    mesh->SetRect9(false);
    EXPECT_FALSE(mesh->IsRect9());
    EXPECT_EQ(mesh->GetVCount(), 4);
    EXPECT_FLOAT_EQ(mesh->m_Size[0], 300.0f);
    EXPECT_FLOAT_EQ(mesh->m_Pivot[0], 5.0f);
    // The pivot set while nine-slice was on carries over: -150 - 5 = -155 and 150 - 5 = 145.
    ExpectPos(mesh.mesh, 0, -155.0f, -15.0f);
    ExpectPos(mesh.mesh, 3, 145.0f, 15.0f);
    EXPECT_FLOAT_EQ(mesh->Get_Rect_U(0, 0), 0.2f);
    EXPECT_FLOAT_EQ(mesh->Get_Rect_V(0, 0), 0.1f);
    EXPECT_FLOAT_EQ(mesh->Get_Rect_U(1, 1), 0.8f);
    EXPECT_FLOAT_EQ(mesh->Get_Rect_V(1, 1), 0.7f);
}

TEST(UIMesh, FlaggedNineSliceOfAnotherGridActsPlainAndKeepsItsFlag)
{
    KS_Json json;
    ASSERT_TRUE(json.ParseText(R"({"Mesh":{"Size x":1,"Size y":1,"Size z":1,"Grid x":2,"Grid y":2,
        "IsRect9":true,"Rect9 x1":0.1,"Rect9 y1":0.1,"Rect9 x2":0.1,"Rect9 y2":0.1}})"));
    PooledMesh mesh;
    mesh->Load(&json);
    // A 2 x 2 grid gives 9 vertices, not the 16 of a nine-slice, and with no V_ branches every
    // position loads as 0.
    ASSERT_EQ(mesh->GetVCount(), 9);
    for (uint32_t v = 0; v < 9; ++v)  // no vertex branches: all zero
        ExpectPos(mesh.mesh, v, 0.0f, 0.0f);
    mesh->Init_Mesh();
    // Sized as a plain grid: vertex 1, column 1 of row 0, lands at (0, -5) on a 10 x 10 mesh.
    mesh->SetSize(10.0f, 10.0f, 1.0f);
    // Every vertex scaled, as for a plain grid.
    ExpectPos(mesh.mesh, 1, 0.0f, -5.0f);
    ExpectPos(mesh.mesh, 4, 0.0f, 0.0f);
    ExpectPos(mesh.mesh, 8, 5.0f, 5.0f);
    mesh->m_TexRect[2] = 1.0f;
    mesh->RemapUV();
    // With the rectangle's right edge at 1, column 1 of 2 gets u 0.5, as on a plain grid.
    EXPECT_FLOAT_EQ(mesh->Get_Rect_U(1, 0), 0.5f);
    EXPECT_TRUE(mesh->IsRect9());
    EXPECT_NE(MeshBlockText(mesh.mesh).find("\"IsRect9\":true"), std::string::npos);
}

TEST(UIMesh, InvertVMirrorsRowsOnce)
{
    PooledMesh mesh;
    MakeGrid(mesh.mesh, 1, 2, 1.0f, 1.0f);
    // A 1 x 2 grid has three vertex rows; mirroring swaps the first and last rows' V and leaves
    // the middle row at 0.5.
    mesh->InvertV();
    EXPECT_TRUE(mesh->m_Inverse_V);
    EXPECT_FLOAT_EQ(mesh->Get_Rect_V(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(mesh->Get_Rect_V(1, 1), 0.5f);  // the middle row of three stays
    EXPECT_FLOAT_EQ(mesh->Get_Rect_V(1, 2), 0.0f);
    // A second InvertV leaves the values as they are rather than flipping them back, and U is
    // untouched.
    mesh->InvertV();
    EXPECT_FLOAT_EQ(mesh->Get_Rect_V(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(mesh->Get_Rect_V(1, 2), 0.0f);
    EXPECT_FLOAT_EQ(mesh->Get_Rect_U(1, 2), 1.0f);
}

TEST(UIMesh, UVAccessorsStayOnTheGrid)
{
    PooledMesh mesh;
    MakeGrid(mesh.mesh, 2, 1, 1.0f, 1.0f);
    struct Case {
        int column, row;
        bool inside;
    } cases[] = {{0, 0, true}, {2, 1, true}, {-1, 0, false}, {0, -1, false}, {3, 0, false}, {0, 2, false}};
    // A 2 x 1 grid has columns 0 to 2 and rows 0 to 1; any index outside is ignored on write and
    // reads as 0.
    for (const Case& c : cases) {
        mesh->Set_Rect_U(c.column, c.row, 7.0f);
        mesh->Set_Rect_V(c.column, c.row, 8.0f);
        EXPECT_EQ(mesh->Get_Rect_U(c.column, c.row), c.inside ? 7.0f : 0.0f) << c.column << "," << c.row;
        EXPECT_EQ(mesh->Get_Rect_V(c.column, c.row), c.inside ? 8.0f : 0.0f) << c.column << "," << c.row;
    }
    // Nothing written outside: the vertex after the last of row 0 is row 1's first.
    EXPECT_FLOAT_EQ(mesh->Get_Rect_U(0, 1), 0.0f);
}

TEST(UIMesh, CloneIsAnIndependentCopy)
{
    PooledMesh mesh;
    MakeGrid(mesh.mesh, 1, 1, 90.0f, 30.0f);
    mesh->SetPivot(3.0f, 4.0f, 0.0f);
    mesh->SetRect9(true);
    mesh->InvertV();
    mesh->m_Color[7] = 0.25f;
    mesh->m_MaskUV[9] = 0.75f;
    // The source is a 3 x 3 nine-slice by now, so the copy must carry 16 vertices and 54 indices
    // in arrays of its own.
    KS_UIMesh* copy = mesh->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->m_Pos, mesh->m_Pos);
    EXPECT_EQ(copy->GetGridX(), 3);
    EXPECT_EQ(copy->GetVCount(), 16);
    EXPECT_TRUE(copy->IsRect9());
    EXPECT_TRUE(copy->m_Inverse_V);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(copy->m_Size[k], mesh->m_Size[k]);
        EXPECT_EQ(copy->m_Pivot[k], mesh->m_Pivot[k]);
        // The copy's base size is the source's current size, not the source's base size.
        EXPECT_EQ(copy->m_BaseSize[k], mesh->m_Size[k]);
    }
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(copy->m_Rect9[k], mesh->m_Rect9[k]);
        EXPECT_EQ(copy->m_TexRect[k], mesh->m_TexRect[k]);
    }
    for (uint32_t i = 0; i < 16 * 3; ++i)
        EXPECT_EQ(copy->m_Pos[i], mesh->m_Pos[i]) << i;
    for (uint32_t i = 0; i < 16 * 2; ++i)
        EXPECT_EQ(copy->m_UV[i], mesh->m_UV[i]) << i;
    EXPECT_EQ(copy->m_Color[7], 0.25f);
    EXPECT_EQ(copy->m_MaskUV[9], 0.75f);
    for (int i = 0; i < 54; ++i)
        EXPECT_EQ(copy->m_Index[i], mesh->m_Index[i]);
    // Resizing the copy must leave the source at width 90.
    copy->SetSize(300.0f, 30.0f, 1.0f);
    EXPECT_FLOAT_EQ(mesh->m_Size[0], 90.0f);
    Get_UIMeshManager()->Del(copy);
}

TEST(UIMesh, APooledMeshComesBackAtItsDefaults)
{
    KS_UIMesh* first = Get_UIMeshManager()->New();
    MakeGrid(first, 1, 1, 40.0f, 20.0f);
    first->SetRect9(true);
    first->InvertV();
    first->m_TexRect[0] = 0.5f;
    KS_Json json;
    json.Create();
    first->Save(&json);  // base size := size
    Get_UIMeshManager()->Del(first);

    KS_UIMesh* again = Get_UIMeshManager()->New();
    EXPECT_EQ(again, first);  // the most recently cached one
    // The recycled mesh comes back with no arrays, a 1 x 1 grid, unit size, nine-slice off with
    // borders of 0.2, the full 0 to 1 texture rectangle, no name and a reference count of 1.
    EXPECT_FALSE(again->HasArrays());
    EXPECT_EQ(again->GetVCount(), 0);
    EXPECT_EQ(again->GetGridX(), 1);
    EXPECT_EQ(again->m_Size[0], 1.0f);
    EXPECT_FALSE(again->IsRect9());
    EXPECT_FALSE(again->m_Inverse_V);
    EXPECT_FLOAT_EQ(again->m_Rect9[2], 0.2f);
    EXPECT_EQ(again->m_TexRect[0], 0.0f);
    EXPECT_EQ(again->m_TexRect[2], 1.0f);
    EXPECT_EQ(again->m_Name, "");
    EXPECT_EQ(again->m_RefCount, 1);
    EXPECT_EQ(again->m_BaseSize[0], 40.0f);  // Init leaves the base size
    Get_UIMeshManager()->Del(again);
}

TEST(UIMesh, LoadReadsTheVerticesTheGridHas)
{
    KS_Json json;
    // Grid 2 x 1 means 6 vertices whatever VCount says; V_6 lies past the last vertex and is not
    // read.
    ASSERT_TRUE(json.ParseText(R"({"Mesh":{"Size x":20,"Size y":10,"Size z":1,"Pivot x":1,"Grid x":2,"Grid y":1,
        "VCount":99,"Inverse_V":true,
        "V_0":{"Pos X":-10,"Pos Y":-5,"UV X":0.1,"UV Y":0.2,"Color W":1},
        "V_5":{"Pos X":10,"Pos Y":5,"Color X":0.5,"UV X":0.9,"UV Y":0.8,"MaskUV Y":0.3},
        "V_6":{"Pos X":99}}})"));
    PooledMesh mesh;
    mesh->Load(&json);
    EXPECT_EQ(mesh->GetVCount(), 6);
    EXPECT_TRUE(mesh->m_Inverse_V);
    EXPECT_EQ(mesh->m_BaseSize[0], 20.0f);
    EXPECT_EQ(mesh->m_Pivot[0], 1.0f);
    ExpectPos(mesh.mesh, 0, -10.0f, -5.0f);
    ExpectPos(mesh.mesh, 5, 10.0f, 5.0f);
    ExpectPos(mesh.mesh, 3, 0.0f, 0.0f);  // no branch: all eleven values 0
    // A vertex with no branch gets colour 0 too, alpha included.
    EXPECT_EQ(mesh->m_Color[3 * 4 + 3], 0.0f);
    EXPECT_EQ(mesh->m_Color[5 * 4], 0.5f);
    EXPECT_FLOAT_EQ(mesh->m_MaskUV[5 * 2 + 1], 0.3f);
    // The texture rectangle comes from the UVs of the first and last vertices: (0.1, 0.2) from V_0
    // and (0.9, 0.8) from V_5.
    EXPECT_FLOAT_EQ(mesh->m_TexRect[0], 0.1f);
    EXPECT_FLOAT_EQ(mesh->m_TexRect[1], 0.2f);
    EXPECT_FLOAT_EQ(mesh->m_TexRect[2], 0.9f);
    EXPECT_FLOAT_EQ(mesh->m_TexRect[3], 0.8f);
    // Load leaves the document's current branch back at the root.
    EXPECT_EQ(json.GetCurrentBranch(), json.GetRoot());
}

TEST(UIMesh, LoadOfAGridThatCannotBeMadeLeavesNoArrays)
{
    // A zero grid, a grid of more than 65535 indices, and a grid given as a string: none can be
    // made.
    const char* blocks[] = {
        R"({"Mesh":{"Grid x":0,"Grid y":3,"V_0":{"UV X":0.5}}})",
        R"({"Mesh":{"Grid x":1,"Grid y":10923,"V_0":{"UV X":0.5}}})",
        R"({"Mesh":{"Grid x":"null","Grid y":1}})",
    };
    for (const char* text : blocks) {
        SCOPED_TRACE(text);
        KS_Json json;
        ASSERT_TRUE(json.ParseText(text));
        PooledMesh mesh;
        mesh->m_TexRect[2] = 0.25f;
        mesh->Load(&json);
        EXPECT_FALSE(mesh->HasArrays());
        EXPECT_EQ(mesh->GetVCount(), 0);
        // A refused grid leaves the texture rectangle as it was.
        EXPECT_EQ(mesh->m_TexRect[2], 0.25f);
    }
    // The grid as read saves back.
    KS_Json json;
    ASSERT_TRUE(json.ParseText(blocks[1]));
    PooledMesh mesh;
    mesh->Load(&json);
    EXPECT_NE(MeshBlockText(mesh.mesh).find("\"Grid y\":10923"), std::string::npos);
}

TEST(UIMesh, LoadWithoutAMeshBlockChangesNothing)
{
    KS_Json json;
    ASSERT_TRUE(json.ParseText(R"({"Other":{"Grid x":2}})"));
    PooledMesh mesh;
    MakeGrid(mesh.mesh, 1, 1, 7.0f, 7.0f);
    // Neither a document without a Mesh block nor a null document touches the 7 x 7 grid.
    mesh->Load(&json);
    mesh->Load(nullptr);
    EXPECT_EQ(mesh->GetVCount(), 4);
    EXPECT_EQ(mesh->m_Size[0], 7.0f);
}

TEST(UIMesh, SaveWritesTheBlockInItsOrderAndLoadReproducesIt)
{
    PooledMesh mesh;
    MakeGrid(mesh.mesh, 1, 1, 30.0f, 12.0f);
    mesh->SetPivot(1.5f, 0.0f, 0.0f);
    mesh->SetRect9(true);
    KS_Json json;
    json.Create();
    mesh->Save(&json);
    // Save sets the base size to the current size.
    EXPECT_EQ(mesh->m_BaseSize[0], 30.0f);
    const std::string first = json.GetJSONString();
    const char* keys[] = {"\"Mesh\"",      "\"Size x\"",   "\"Size y\"",   "\"Size z\"",   "\"Pivot x\"",
                          "\"Pivot y\"",   "\"Pivot z\"",  "\"Grid x\":3", "\"Grid y\":3", "\"VCount\":16",
                          "\"Inverse_V\":false", "\"IsRect9\":true", "\"Rect9 x1\"", "\"Rect9 y1\"", "\"Rect9 x2\"",
                          "\"Rect9 y2\"",  "\"V_0\"",      "\"Pos X\"",    "\"Pos Y\"",    "\"Pos Z\"",
                          "\"Color X\"",   "\"Color Y\"",  "\"Color Z\"",  "\"Color W\"",  "\"UV X\"",
                          "\"UV Y\"",      "\"MaskUV X\"", "\"MaskUV Y\"", "\"V_1\"",      "\"V_15\""};
    size_t at = 0;
    // Each key is searched from where the one before was found, so the loop fails if any key is
    // out of order.
    for (const char* key : keys) {
        const size_t found = first.find(key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
    // Floats are written with six decimals.
    EXPECT_NE(first.find("\"Size x\":30.000000"), std::string::npos);

    KS_Json again;
    ASSERT_TRUE(again.ParseText(first.c_str()));
    PooledMesh loaded;
    loaded->Load(&again);
    EXPECT_EQ(loaded->m_BaseSize[0], 30.0f);
    // Saving the loaded mesh must give the same text byte for byte.
    EXPECT_EQ(MeshBlockText(loaded.mesh), first);
}
