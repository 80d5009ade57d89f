// The geometry of one scene node: a grid of vertices (position, colour, UV, mask UV) with two
// triangles per cell, plain or nine-slice, and its "Mesh" block of the scene file.
#pragma once
#include <cstdint>

#include "base/K_Object.h"

namespace ks::file {
class KS_Json;
}

namespace ks::ui {

class KS_UIMesh : public ks::base::K_Object {
public:
    // Counts are 16 bits wide, and so are the indices.
    static constexpr uint32_t kMaxCount = 65535;

    KS_UIMesh();
    ~KS_UIMesh() override;
    // Pool reuse: the arrays go.
    void Reset() override;

    // Every field to its default, counts 0, no arrays; arrays held are not freed (Release first).
    void Init();
    // Releases, stores the grid and allocates (unfilled) arrays for it. False, without arrays,
    // for a zero dimension or a grid whose vertex or index count does not fit in 16 bits.
    bool Create(uint16_t gridX, uint16_t gridY);
    // Frees the arrays; grid 1 x 1, counts 0.
    void Release();
    // Fills a created grid: the unit square centred on the origin, white, UV = mask UV.
    void Init_Mesh();

    void SetSize(const float size[3]);
    void SetSize(float x, float y, float z);
    void SetPivot(const float pivot[3]);
    void SetPivot(float x, float y, float z);
    // Rebuilds as a 3 x 3 nine-slice (on) or a plain 1 x 1 grid (off), keeping size and pivot.
    void SetRect9(bool on);
    // UVs from the texture rectangle; a nine-slice cuts the texture where its borders lie.
    void RemapUV();
    // Mirrors the V of the rows once; later calls do nothing.
    void InvertV();

    float Get_Rect_U(int32_t column, int32_t row) const;
    float Get_Rect_V(int32_t column, int32_t row) const;
    void Set_Rect_U(int32_t column, int32_t row, float value);
    void Set_Rect_V(int32_t column, int32_t row, float value);

    // A copy from the mesh pool (same grid, vertices, flags, borders, texture rectangle).
    KS_UIMesh* Clone() const;

    bool IsRect9() const { return m_IsRect9; }
    // The nine-slice rules hold for a 3 x 3 grid only; a flagged mesh of another grid (as a file
    // may give) acts as plain and keeps its flag.
    bool IsNineSlice() const { return m_IsRect9 && m_GridX == 3 && m_GridY == 3; }
    uint16_t GetVCount() const { return m_VCount; }
    uint16_t GetICount() const { return m_ICount; }
    uint16_t GetGridX() const { return m_GridX; }
    uint16_t GetGridY() const { return m_GridY; }
    bool HasArrays() const { return m_Pos != nullptr; }
    // Positions of the four corner vertices: first, last of the first row, first of the last
    // row, last; all at the origin without vertices.
    void Get_Corners(float corners[4][3]) const;

    // The "Mesh" block under the document's current branch.
    void Save(ks::file::KS_Json* json);
    void Load(ks::file::KS_Json* json);

    float m_Size[3];
    float m_Pivot[3];
    uint16_t m_GridX;
    uint16_t m_GridY;
    float* m_Pos;     // 3 per vertex
    float* m_Color;   // 4 per vertex, RGBA
    float* m_UV;      // 2 per vertex
    float* m_MaskUV;  // 2 per vertex
    uint16_t m_VCount;
    uint16_t* m_Index;
    uint16_t m_ICount;
    bool m_Inverse_V;
    bool m_IsRect9;
    float m_Rect9[4];    // x1, y1, x2, y2: first column, first row, last column, last row
    float m_TexRect[4];  // U0, V0, U1, V1
    float m_BaseSize[3];  // the size as of the last Load, Save or Clone

private:
    void TakeTexRectFromUV();
    uint32_t Vertex(uint32_t column, uint32_t row) const { return column + row * (m_GridX + 1u); }
    bool OnGrid(int32_t column, int32_t row) const;
    // The first two values of every vertex of a 3 x 3 grid, by column and by row.
    void FillNineSlice(float* values, uint32_t stride, const float columns[4], const float rows[4]);
};

}  // namespace ks::ui
