// Grid geometry of a scene node and its "Mesh" block.
#include "ui/KS_UIMesh.h"

#include <cstdio>
#include <cstring>

#include "base/K_MemoryManager.h"
#include "file/KS_Json.h"
#include "ui/KSS_JsonBlock.h"
#include "ui/KS_UIMeshManager.h"
#include "ui/SceneBudget.h"

namespace ks::ui {

using ks::base::K_MemoryManager;
using ks::file::KS_Json;
using ks::file::KSS_Branch;

namespace {

// Byte count is count times sizeof(T) in 32 bits; Create keeps count within 4 x 65535 floats, so
// the product stays far below overflow. Yields null when no memory manager exists.
template <class T>
T* AllocArray(uint32_t count)
{
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    return memory ? reinterpret_cast<T*>(memory->Alloc(count * static_cast<uint32_t>(sizeof(T)))) : nullptr;
}

// Takes the pointer by reference so the field itself is nulled, and a second Release on the same
// mesh frees nothing twice; a null array is left alone.
template <class T>
void FreeArray(T*& array)
{
    if (array) {
        if (K_MemoryManager* memory = K_MemoryManager::GetInstance())
            memory->Free(array);
        array = nullptr;
    }
}

// A stored size component of 0 (only a loaded block gives one) scales as 1, so that resizing
// never yields inf or NaN positions.
float Divisor(float size) { return size == 0.0f ? 1.0f : size; }

// Key order matches the 11 values per vertex in Save and Load: values 0-2 position, 3-6 colour,
// 7-8 UV, 9-10 mask UV.
const char* const kVertexKeys[11] = {"Pos X",   "Pos Y",   "Pos Z", "Color X",  "Color Y", "Color Z",
                                     "Color W", "UV X",    "UV Y",  "MaskUV X", "MaskUV Y"};

}  // namespace

// m_BaseSize starts at zero here only; Init leaves it alone.
KS_UIMesh::KS_UIMesh()
    : m_Pos(nullptr), m_Color(nullptr), m_UV(nullptr), m_MaskUV(nullptr), m_Index(nullptr), m_BaseSize{0, 0, 0}
{
    Init();
}

KS_UIMesh::~KS_UIMesh() { Release(); }

// Only the arrays go and the grid returns to 1 x 1; size, pivot, flags, borders and texture
// rectangle keep the values they had.
void KS_UIMesh::Reset() { Release(); }

// Size 1 and pivot 0 describe the unit square that Init_Mesh builds, which is what SetSize and
// SetPivot later move from.
void KS_UIMesh::Init()
{
    for (int k = 0; k < 3; ++k) {
        m_Size[k] = 1.0f;
        m_Pivot[k] = 0.0f;
    }
    m_GridX = 1;
    m_GridY = 1;
    m_Pos = nullptr;
    m_Color = nullptr;
    m_UV = nullptr;
    m_MaskUV = nullptr;
    m_VCount = 0;
    m_Index = nullptr;
    m_ICount = 0;
    m_Inverse_V = false;
    m_IsRect9 = false;
    for (float& border : m_Rect9)
        border = 0.2f;
    m_TexRect[0] = 0.0f;
    m_TexRect[1] = 0.0f;
    m_TexRect[2] = 1.0f;
    m_TexRect[3] = 1.0f;
}

// The grid is stored even when false is returned, so a read grid can be kept. Example: a 3 x 3
// grid gives 16 vertices and 54 indices; 256 x 256 gives 66049 vertices and is refused.
bool KS_UIMesh::Create(uint16_t gridX, uint16_t gridY)
{
    Release();
    m_GridX = gridX;
    m_GridY = gridY;
    if (gridX == 0 || gridY == 0)
        return false;
    const uint32_t vertices = (gridX + 1u) * (gridY + 1u);
    // Computed in 64 bits so that 6 x gx x gy cannot wrap before the limit check.
    const uint64_t indices = 6ull * gridX * gridY;
    if (vertices > kMaxCount || indices > kMaxCount)
        return false;
    m_Pos = AllocArray<float>(vertices * 3);
    m_Color = AllocArray<float>(vertices * 4);
    m_UV = AllocArray<float>(vertices * 2);
    m_MaskUV = AllocArray<float>(vertices * 2);
    m_Index = AllocArray<uint16_t>(static_cast<uint32_t>(indices));
    // One failed allocation drops all of them; Release resets the grid to 1 x 1, so the requested
    // grid is written back.
    if (!m_Pos || !m_Color || !m_UV || !m_MaskUV || !m_Index) {
        Release();
        m_GridX = gridX;
        m_GridY = gridY;
        return false;
    }
    // Both narrowings are exact because both counts were checked against kMaxCount.
    m_VCount = static_cast<uint16_t>(vertices);
    m_ICount = static_cast<uint16_t>(indices);
    return true;
}

void KS_UIMesh::Release()
{
    FreeArray(m_Pos);
    FreeArray(m_Color);
    FreeArray(m_UV);
    FreeArray(m_MaskUV);
    FreeArray(m_Index);
    m_GridX = 1;
    m_GridY = 1;
    m_VCount = 0;
    m_ICount = 0;
}

// Needs Create first and ignores m_Size and m_Pivot, writing positions for size 1 and pivot 0.
// Vertex (i, j) sits at i + j x (gridX + 1); for grid 2 x 1 the x values run -0.5, 0, 0.5. UVs
// span 0..1 whatever the texture rectangle.
void KS_UIMesh::Init_Mesh()
{
    if (!m_Pos || !m_Color || !m_UV || !m_MaskUV || !m_Index)
        return;
    const float gx = static_cast<float>(m_GridX);
    const float gy = static_cast<float>(m_GridY);
    for (uint32_t j = 0; j <= m_GridY; ++j) {
        for (uint32_t i = 0; i <= m_GridX; ++i) {
            const uint32_t v = Vertex(i, j);
            const float u = static_cast<float>(i) / gx;
            const float w = static_cast<float>(j) / gy;
            m_Pos[v * 3] = u - 0.5f;
            m_Pos[v * 3 + 1] = w - 0.5f;
            m_Pos[v * 3 + 2] = 0.0f;
            for (int c = 0; c < 4; ++c)
                m_Color[v * 4 + c] = 1.0f;
            m_UV[v * 2] = m_MaskUV[v * 2] = u;
            m_UV[v * 2 + 1] = m_MaskUV[v * 2 + 1] = w;
        }
    }
    // Each cell gives triangles (low, low+1, high) and (high, low+1, high+1); for a 1 x 1 grid
    // width is 2 and the indices are 0,1,2,2,1,3.
    const uint32_t width = m_GridX + 1u;
    uint16_t* index = m_Index;
    for (uint32_t j = 0; j < m_GridY; ++j) {
        for (uint32_t k = 0; k < m_GridX; ++k) {
            const uint32_t low = k + j * width;
            const uint32_t high = k + (j + 1) * width;
            const uint16_t cell[6] = {static_cast<uint16_t>(low),      static_cast<uint16_t>(low + 1),
                                      static_cast<uint16_t>(high),     static_cast<uint16_t>(high),
                                      static_cast<uint16_t>(low + 1), static_cast<uint16_t>(high + 1)};
            std::memcpy(index, cell, sizeof(cell));
            index += 6;
        }
    }
}

void KS_UIMesh::SetSize(float x, float y, float z)
{
    const float size[3] = {x, y, z};
    SetSize(size);
}

// Every component is clamped to at least 0.0001, negatives included. A vertex becomes (p + pivot)
// / old x new - pivot, so the point at minus the pivot stays put: with pivot 0.5, x -1 at size 1
// becomes -1.5 at size 2.
void KS_UIMesh::SetSize(const float size[3])
{
    if (!m_Pos)
        return;
    float next[3];
    for (int k = 0; k < 3; ++k)
        next[k] = size[k] < 0.0001f ? 0.0001f : size[k];
    auto scale = [&](uint32_t v) {
        for (int k = 0; k < 3; ++k)
            m_Pos[v * 3 + k] = (m_Pos[v * 3 + k] + m_Pivot[k]) / Divisor(m_Size[k]) * next[k] - m_Pivot[k];
    };
    // A nine-slice scales only its four corners and rebuilds the inner columns and rows from them,
    // so borders keep their absolute width. Example: size 1 to 3 with borders 1/3 gives columns
    // -1.5, -1.1667, 1.1667, 1.5.
    if (!IsNineSlice()) {
        for (uint32_t v = 0; v < m_VCount; ++v)
            scale(v);
    } else {
        scale(Vertex(0, 0));
        scale(Vertex(3, 0));
        scale(Vertex(0, 3));
        scale(Vertex(3, 3));
        // The borders keep their size; only the middle column and row stretch.
        const uint32_t last = Vertex(3, 3);
        const float columns[4] = {m_Pos[0], m_Pos[0] + m_Rect9[0], m_Pos[last * 3] - m_Rect9[2], m_Pos[last * 3]};
        const float rows[4] = {m_Pos[1], m_Pos[1] + m_Rect9[1], m_Pos[last * 3 + 1] - m_Rect9[3],
                               m_Pos[last * 3 + 1]};
        FillNineSlice(m_Pos, 3, columns, rows);
    }
    for (int k = 0; k < 3; ++k)
        m_Size[k] = next[k];
}

void KS_UIMesh::SetPivot(float x, float y, float z)
{
    const float pivot[3] = {x, y, z};
    SetPivot(pivot);
}

// Every vertex moves by old minus new pivot: setting pivot x to 0.5 from 0 takes the unit square
// from -0.5..0.5 to -1..0. Border widths are unaffected by the shift.
void KS_UIMesh::SetPivot(const float pivot[3])
{
    if (!m_Pos)
        return;
    for (uint32_t v = 0; v < m_VCount; ++v)
        for (int k = 0; k < 3; ++k)
            m_Pos[v * 3 + k] += m_Pivot[k] - pivot[k];
    for (int k = 0; k < 3; ++k)
        m_Pivot[k] = pivot[k];
}

// First vertex UV gives U0, V0 and last vertex UV gives U1, V1. Needs m_UV and m_VCount above 0,
// since last would wrap at a count of 0.
void KS_UIMesh::TakeTexRectFromUV()
{
    const uint32_t last = m_VCount - 1u;
    m_TexRect[0] = m_UV[0];
    m_TexRect[1] = m_UV[1];
    m_TexRect[2] = m_UV[last * 2];
    m_TexRect[3] = m_UV[last * 2 + 1];
}

void KS_UIMesh::SetRect9(bool on)
{
    // Rebuilt as a plain grid first, so that the resize below stretches every vertex.
    m_IsRect9 = false;
    // Size and pivot are saved because Init_Mesh rebuilds the unit square; the fields are then
    // reset to 1 and 0 so that SetPivot and SetSize move from that state.
    float size[3];
    float pivot[3];
    std::memcpy(size, m_Size, sizeof(size));
    std::memcpy(pivot, m_Pivot, sizeof(pivot));
    // Taken from the current UVs before Create discards them.
    if (m_UV && m_VCount > 0)
        TakeTexRectFromUV();
    const uint16_t grid = on ? 3 : 1;
    // Its result is not checked; m_Pos is tested below instead.
    Create(grid, grid);
    Init_Mesh();
    if (m_Pos) {
        for (int k = 0; k < 3; ++k) {
            m_Size[k] = 1.0f;
            m_Pivot[k] = 0.0f;
        }
        SetPivot(pivot);
        SetSize(size);
    }
    m_IsRect9 = on;
    if (on && m_Pos) {
        // A third of the size each: vertex 5 is column 1 row 1, vertex 10 column 2 row 2.
        m_Rect9[0] = m_Pos[5 * 3] - m_Pos[0];
        m_Rect9[1] = m_Pos[5 * 3 + 1] - m_Pos[1];
        // Example: size 3 puts the columns at -1.5, -0.5, 0.5 and 1.5, so each border is 1.
        m_Rect9[2] = m_Pos[15 * 3] - m_Pos[10 * 3];
        m_Rect9[3] = m_Pos[15 * 3 + 1] - m_Pos[10 * 3 + 1];
    }
    // Called last so the UVs follow the new borders; when off, m_Rect9 keeps its old values.
    RemapUV();
}

void KS_UIMesh::RemapUV()
{
    if (!m_UV || !m_Pos)
        return;
    const float u0 = m_TexRect[0], v0 = m_TexRect[1], u1 = m_TexRect[2], v1 = m_TexRect[3];
    if (IsNineSlice()) {
        const uint32_t last = Vertex(3, 3);
        const float width = m_Pos[last * 3] - m_Pos[0];
        const float height = m_Pos[last * 3 + 1] - m_Pos[1];
        const float us[4] = {u0, m_Rect9[0] / width * (u1 - u0) + u0, u1 - m_Rect9[2] / width * (u1 - u0), u1};
        const float vs[4] = {v0, m_Rect9[1] / height * (v1 - v0) + v0, v1 - m_Rect9[3] / height * (v1 - v0), v1};
        FillNineSlice(m_UV, 2, us, vs);
        return;
    }
    const float gx = static_cast<float>(m_GridX);
    const float gy = static_cast<float>(m_GridY);
    for (uint32_t j = 0; j <= m_GridY; ++j) {
        for (uint32_t i = 0; i <= m_GridX; ++i) {
            m_UV[Vertex(i, j) * 2] = static_cast<float>(i) / gx * (u1 - u0) + u0;
            m_UV[Vertex(i, j) * 2 + 1] = static_cast<float>(j) / gy * (v1 - v0) + v0;
        }
    }
}

// Swaps V of row j with row gridY - j for the first half. Grid 3 swaps rows 0 and 3, and 1 and 2;
// grid 2 swaps 0 and 2 and leaves row 1 as it is. U and mask UV stay. The flag is set even without
// UVs.
void KS_UIMesh::InvertV()
{
    if (m_Inverse_V)
        return;
    if (m_UV) {
        for (uint32_t j = 0; j < (m_GridY + 1u) / 2; ++j) {
            for (uint32_t i = 0; i <= m_GridX; ++i) {
                float& a = m_UV[Vertex(i, j) * 2 + 1];
                float& b = m_UV[Vertex(i, m_GridY - j) * 2 + 1];
                const float swap = a;
                a = b;
                b = swap;
            }
        }
    }
    m_Inverse_V = true;
}

// Writes two components per vertex at the given stride, x and y for positions or u and v for UVs;
// Vertex uses m_GridX, so the grid must be 3 x 3.
void KS_UIMesh::FillNineSlice(float* values, uint32_t stride, const float columns[4], const float rows[4])
{
    for (uint32_t j = 0; j < 4; ++j) {
        for (uint32_t i = 0; i < 4; ++i) {
            values[Vertex(i, j) * stride] = columns[i];
            values[Vertex(i, j) * stride + 1] = rows[j];
        }
    }
}

bool KS_UIMesh::OnGrid(int32_t column, int32_t row) const
{
    // Negative values are refused before comparing with the unsigned grid. On a 3 x 3 grid, column
    // 3 is accepted and column 4 is not.
    return m_UV && column >= 0 && row >= 0 && column <= m_GridX && row <= m_GridY;
}

// Off the grid, the getters give 0 and the setters do nothing; direct edits leave m_TexRect as it
// is.
float KS_UIMesh::Get_Rect_U(int32_t column, int32_t row) const
{
    return OnGrid(column, row) ? m_UV[Vertex(column, row) * 2] : 0.0f;
}

float KS_UIMesh::Get_Rect_V(int32_t column, int32_t row) const
{
    return OnGrid(column, row) ? m_UV[Vertex(column, row) * 2 + 1] : 0.0f;
}

void KS_UIMesh::Set_Rect_U(int32_t column, int32_t row, float value)
{
    if (OnGrid(column, row))
        m_UV[Vertex(column, row) * 2] = value;
}

void KS_UIMesh::Set_Rect_V(int32_t column, int32_t row, float value)
{
    if (OnGrid(column, row))
        m_UV[Vertex(column, row) * 2 + 1] = value;
}

// Create and Init_Mesh rebuild the index array from the same grid, so indices are never copied. A
// source without arrays still yields a copy with 1 x 1 arrays, because Release left its grid at 1
// x 1.
KS_UIMesh* KS_UIMesh::Clone() const
{
    KS_UIMeshManager* pool = Get_UIMeshManager();
    KS_UIMesh* copy = pool ? pool->New() : nullptr;
    if (!copy)
        return nullptr;
    copy->Create(m_GridX, m_GridY);
    copy->Init_Mesh();
    copy->SetSize(m_Size);
    copy->SetPivot(m_Pivot);
    // As the source has them, also where the copy had no positions to resize.
    std::memcpy(copy->m_Size, m_Size, sizeof(m_Size));
    std::memcpy(copy->m_Pivot, m_Pivot, sizeof(m_Pivot));
    // Set from the source's current size, not from its m_BaseSize.
    std::memcpy(copy->m_BaseSize, m_Size, sizeof(m_Size));
    if (copy->m_Pos && m_Pos) {
        // Equal for the same grid; the minimum matters only when the copy's Create failed.
        const uint32_t count = m_VCount < copy->m_VCount ? m_VCount : copy->m_VCount;
        std::memcpy(copy->m_Pos, m_Pos, count * 3 * sizeof(float));
        std::memcpy(copy->m_Color, m_Color, count * 4 * sizeof(float));
        std::memcpy(copy->m_UV, m_UV, count * 2 * sizeof(float));
        std::memcpy(copy->m_MaskUV, m_MaskUV, count * 2 * sizeof(float));
    }
    copy->m_Inverse_V = m_Inverse_V;
    copy->m_IsRect9 = m_IsRect9;
    std::memcpy(copy->m_Rect9, m_Rect9, sizeof(m_Rect9));
    std::memcpy(copy->m_TexRect, m_TexRect, sizeof(m_TexRect));
    return copy;
}

// Corner indices are 0, gx, n - gx - 1 and n - 1: for a 3 x 3 grid, 0, 3, 12 and 15. Zeroing first
// gives origin corners when there are no arrays.
void KS_UIMesh::Get_Corners(float corners[4][3]) const
{
    std::memset(corners, 0, sizeof(float) * 12);
    if (!m_Pos || m_VCount == 0)
        return;
    const uint32_t gx = m_GridX;
    const uint32_t n = m_VCount;
    const uint32_t vertices[4] = {0, gx, n - gx - 1, n - 1};
    for (int c = 0; c < 4; ++c)
        std::memcpy(corners[c], &m_Pos[vertices[c] * 3], sizeof(corners[c]));
}

// Indices and the texture rectangle are not written: Load rebuilds the indices from the grid and
// takes the rectangle from the first and last UVs.
void KS_UIMesh::Save(KS_Json* json)
{
    KSS_JsonBlock block(json, "Mesh");
    if (!block.IsOpen())
        return;
    block.Float("Size x", m_Size[0]);
    block.Float("Size y", m_Size[1]);
    block.Float("Size z", m_Size[2]);
    block.Float("Pivot x", m_Pivot[0]);
    block.Float("Pivot y", m_Pivot[1]);
    block.Float("Pivot z", m_Pivot[2]);
    block.Int("Grid x", m_GridX);
    block.Int("Grid y", m_GridY);
    block.Int("VCount", m_VCount);
    block.Bool("Inverse_V", m_Inverse_V);
    block.Bool("IsRect9", m_IsRect9);
    block.Float("Rect9 x1", m_Rect9[0]);
    block.Float("Rect9 y1", m_Rect9[1]);
    block.Float("Rect9 x2", m_Rect9[2]);
    block.Float("Rect9 y2", m_Rect9[3]);
    // Only reached when the block opened.
    std::memcpy(m_BaseSize, m_Size, sizeof(m_Size));
    if (!m_Pos)
        return;
    for (uint32_t v = 0; v < m_VCount; ++v) {
        char name[16];
        // "V_" plus at most five digits fits in 16 bytes.
        std::snprintf(name, sizeof(name), "V_%u", v);
        KSS_JsonBlock vertex(json, name);
        const float values[11] = {m_Pos[v * 3],    m_Pos[v * 3 + 1],   m_Pos[v * 3 + 2],   m_Color[v * 4],
                                  m_Color[v * 4 + 1], m_Color[v * 4 + 2], m_Color[v * 4 + 3], m_UV[v * 2],
                                  m_UV[v * 2 + 1],    m_MaskUV[v * 2],    m_MaskUV[v * 2 + 1]};
        for (int k = 0; k < 11; ++k)
            vertex.Float(kVertexKeys[k], values[k]);
    }
}

// The current branch is switched to the block so plain Get_ calls read from it, and restored at
// the end; the early returns happen before any switch.
void KS_UIMesh::Load(KS_Json* json)
{
    if (!json)
        return;
    KSS_Branch* previous = json->GetCurrentBranch();
    KSS_Branch* block = previous ? json->FindBranch("Mesh", previous) : nullptr;
    if (!block)
        return;
    json->SetCurrentBranch(block);
    m_Size[0] = json->Get_float("Size x");
    m_Size[1] = json->Get_float("Size y");
    m_Size[2] = json->Get_float("Size z");
    m_Pivot[0] = json->Get_float("Pivot x");
    m_Pivot[1] = json->Get_float("Pivot y");
    m_Pivot[2] = json->Get_float("Pivot z");
    // A grid beyond 16 bits loads as one whose vertex count cannot be represented: no arrays;
    // so does one with no room in the budget of the tree being built.
    const int32_t gridX = json->Get_int("Grid x");
    const int32_t gridY = json->Get_int("Grid y");
    m_Inverse_V = json->Get_bool("Inverse_V");
    std::memcpy(m_BaseSize, m_Size, sizeof(m_Size));
    // In 64 bits from signed values; a zero or negative grid fails the > 0 test. Example: 300 x
    // 300 gives 90601 vertices, so it loads with no arrays.
    const int64_t vertices = (int64_t{gridX} + 1) * (int64_t{gridY} + 1);
    const int64_t indices = int64_t{6} * gridX * gridY;
    // Short-circuiting calls SceneBudget::Take only for a grid that fits; its refusal also leaves
    // the mesh without arrays.
    const bool fits =
        gridX > 0 && gridY > 0 && vertices <= kMaxCount && indices <= kMaxCount &&
        SceneBudget::Take(SceneBudget::Mesh(static_cast<uint32_t>(vertices), static_cast<uint32_t>(indices)),
                          "ks::ui::KS_UIMesh::Load");
    if (fits)
        Create(static_cast<uint16_t>(gridX), static_cast<uint16_t>(gridY));
    else
        Create(0, 0);
    // The grid as read, so that the block saves back as it was.
    m_GridX = static_cast<uint16_t>(gridX);
    m_GridY = static_cast<uint16_t>(gridY);
    // Builds the indices and default values; returns at once without arrays. The vertex blocks
    // then overwrite everything but the indices.
    Init_Mesh();
    m_IsRect9 = json->Get_bool("IsRect9");
    m_Rect9[0] = json->Get_float("Rect9 x1");
    m_Rect9[1] = json->Get_float("Rect9 y1");
    m_Rect9[2] = json->Get_float("Rect9 x2");
    m_Rect9[3] = json->Get_float("Rect9 y2");
    if (m_Pos) {
        for (uint32_t v = 0; v < m_VCount; ++v) {
            char name[16];
            std::snprintf(name, sizeof(name), "V_%u", v);
            KSS_Branch* vertex = json->FindBranch(name, block);
            // A missing vertex block loads as all zeros, colour alpha included.
            float values[11] = {};
            if (vertex)
                for (int k = 0; k < 11; ++k)
                    values[k] = json->Get_float(kVertexKeys[k], vertex);
            std::memcpy(&m_Pos[v * 3], &values[0], 3 * sizeof(float));
            std::memcpy(&m_Color[v * 4], &values[3], 4 * sizeof(float));
            std::memcpy(&m_UV[v * 2], &values[7], 2 * sizeof(float));
            std::memcpy(&m_MaskUV[v * 2], &values[9], 2 * sizeof(float));
        }
        TakeTexRectFromUV();
    }
    json->SetCurrentBranch(previous);
}

}  // namespace ks::ui
