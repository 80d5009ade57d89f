// The mesh merger: batches keyed by texture, mask texture and tint, filled on the CPU and
// drawn one call each.
#include "ui/KS_UIMesh_MergerManager.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "base/K_MemoryManager.h"
#include "renderer/KS_WinGL.h"
#include "renderer/KSystem.h"

namespace ks::ui {

using ks::base::K_MemoryManager;
using ks::math::KSS_Matrix4;
using ks::renderer::KS_Texture;
using ks::renderer::KS_WinGL;

namespace {

// The default tint and the colour given to vertices that carry none; FindBatch keys a null tint
// with it, so a null tint and an explicit white share one batch.
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Compares each of the four components with an absolute tolerance of FLT_EPSILON: 0.5 and
// 0.5000001 match, 0.5 and 0.501 do not, so tints differing only by rounding share a batch.
bool SameTint(const float* a, const float* b)
{
    for (int i = 0; i < 4; ++i)
        if (std::fabs(a[i] - b[i]) > FLT_EPSILON)
            return false;
    return true;
}

// x' = m0 x + m4 y + m8 z + m12, and so on (column-major).
void TransformPoint(const KSS_Matrix4& matrix, const float* in, float* out)
{
    const float* m = matrix.m;
    const float x = in[0], y = in[1], z = in[2];
    out[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
    out[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
    // The matrix's fourth row is never read and no w is produced, so the result is the affine part
    // of the transform only.
    out[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
}

// A copy of the old array in a larger block, the old block freed; null (old kept) on refusal.
template <class T>
T* Enlarge(T* old, uint32_t oldElements, uint32_t newElements)
{
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    // The byte count is computed in 32 bits; at most 65,535 vertices times 4 floats stays far
    // below that range.
    T* block = memory ? reinterpret_cast<T*>(memory->Alloc(newElements * sizeof(T))) : nullptr;
    if (!block)
        return nullptr;
    if (old) {
        // Only the old elements are copied; the new tail is left as Alloc returned it and is
        // filled by later appends.
        std::memcpy(block, old, oldElements * sizeof(T));
        // The old block is freed only after the copy, so on refusal the caller's array is
        // untouched and still valid.
        memory->Free(old);
    }
    return block;
}

// Rounds up to the next multiple of kStep strictly above need, capped at kMaxCount: need 2000
// gives 4000, need 2001 gives 4000, need 64001 gives 66000 and is capped to 65535.
uint16_t CapacityFor(uint32_t need)
{
    const uint32_t stepped = (need / KS_UIMesh_MergerManager::kStep + 1) * KS_UIMesh_MergerManager::kStep;
    return static_cast<uint16_t>(stepped < KS_UIMesh_MergerManager::kMaxCount ? stepped
                                                                             : KS_UIMesh_MergerManager::kMaxCount);
}

// Empties the key and the counts but keeps the arrays and capacities, so a batch reused next frame
// needs no new allocation.
void ClearKey(KSS_MeshBatch* batch)
{
    batch->m_Texture = nullptr;
    batch->m_Mask = nullptr;
    std::memcpy(batch->m_Tint, kWhite, sizeof(kWhite));
    batch->m_VCount = 0;
    batch->m_ICount = 0;
    batch->m_HasColor = false;
}

}  // namespace

// The base matrix stays identity until SetMerging captures the modelview.
KS_UIMesh_MergerManager::KS_UIMesh_MergerManager()
    : m_Merging(false), m_UsedCount(0), m_AllocatedCount(0), m_NodeMatrix(nullptr), m_HaveBase(false)
{
    m_BaseMatrix.Identity();
}

KS_UIMesh_MergerManager::~KS_UIMesh_MergerManager()
{
    // Every allocated batch is freed, used or not, because all of them sit in m_Batches.
    for (KSS_MeshBatch* batch : m_Batches)
        FreeBatch(batch);
    m_Batches.clear();
    m_UsedCount = 0;
    m_AllocatedCount = 0;
}

void KS_UIMesh_MergerManager::SetMerging(bool on)
{
    m_Merging = on;
    ks::renderer::KSystem* system = ks::renderer::KSystem::PeekInstance();
    // m_HaveBase is true only when merging is switched on and the renderer reported its modelview;
    // turning merging off clears it, so FlushUnderBase falls back to a plain Flush.
    m_HaveBase = on && system && system->GetModelviewMatrix(&m_BaseMatrix);
}

KSS_MeshBatch* KS_UIMesh_MergerManager::NewBatch()
{
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    void* block = memory ? memory->Alloc(sizeof(KSS_MeshBatch)) : nullptr;
    if (!block)
        return nullptr;
    // The placement-new is followed by a memset to zero, so every array pointer is null before
    // allocation and FreeBatch can free a half-built batch.
    KSS_MeshBatch* batch = new (block) KSS_MeshBatch();
    std::memset(batch, 0, sizeof(*batch));
    ClearKey(batch);
    batch->m_Pos = Enlarge<float>(nullptr, 0, kStep * 3);
    batch->m_Color = Enlarge<float>(nullptr, 0, kStep * 4);
    batch->m_UV = Enlarge<float>(nullptr, 0, kStep * 2);
    batch->m_MaskUV = Enlarge<float>(nullptr, 0, kStep * 2);
    batch->m_Index = Enlarge<uint16_t>(nullptr, 0, kStep);
    // If any of the five arrays was refused, the ones already made are freed with the batch and
    // null is returned.
    if (!batch->m_Pos || !batch->m_Color || !batch->m_UV || !batch->m_MaskUV || !batch->m_Index) {
        FreeBatch(batch);
        return nullptr;
    }
    batch->m_VCapacity = kStep;
    batch->m_ICapacity = kStep;
    return batch;
}

// No destructor is run; the batch is plain data whose arrays and block go back to the memory
// manager, and nothing is freed when that manager is gone.
void KS_UIMesh_MergerManager::FreeBatch(KSS_MeshBatch* batch)
{
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    if (!batch || !memory)
        return;
    for (void* array : {static_cast<void*>(batch->m_Pos), static_cast<void*>(batch->m_Color),
                        static_cast<void*>(batch->m_UV), static_cast<void*>(batch->m_MaskUV),
                        static_cast<void*>(batch->m_Index)})
        if (array)
            memory->Free(array);
    memory->Free(batch);
}

KSS_MeshBatch* KS_UIMesh_MergerManager::FindBatch(KS_Texture* texture, KS_Texture* mask, const void* colours,
                                                  const float* tint)
{
    const float* key = tint ? tint : kWhite;
    // Only used batches are searched; a match needs the same texture and mask pointers and a tint
    // within tolerance, while whether colours are present is not part of the key.
    for (int32_t i = 0; i < m_UsedCount; ++i) {
        KSS_MeshBatch* batch = m_Batches[static_cast<size_t>(i)];
        if (batch->m_Texture == texture && batch->m_Mask == mask && SameTint(batch->m_Tint, key))
            return batch;
    }
    KSS_MeshBatch* batch = nullptr;
    // Allocated but unused batches are reused before a new one is made, which keeps the used
    // batches packed at the front of m_Batches.
    if (m_UsedCount < m_AllocatedCount) {
        batch = m_Batches[static_cast<size_t>(m_UsedCount)];
    } else {
        batch = NewBatch();
        if (!batch)
            return nullptr;
        m_Batches.push_back(batch);
        ++m_AllocatedCount;
    }
    batch->m_Texture = texture;
    batch->m_Mask = mask;
    std::memcpy(batch->m_Tint, key, sizeof(batch->m_Tint));
    // Colour is decided when the batch opens; a later coloured mesh switches it on through
    // TurnColoursOn.
    batch->m_HasColor = colours != nullptr;
    ++m_UsedCount;
    return batch;
}

bool KS_UIMesh_MergerManager::Grow(KSS_MeshBatch* batch, uint32_t addV, uint32_t addI)
{
    if (!batch)
        return false;
    const uint32_t needV = batch->m_VCount + addV;
    const uint32_t needI = batch->m_ICount + addI;
    // Checked before any allocation: a batch of 64,000 vertices asked for 2,000 more needs 66,000,
    // above 65,535, so false.
    if (needV > kMaxCount || needI > kMaxCount)
        return false;
    if (batch->m_VCapacity < needV) {
        const uint16_t capacity = CapacityFor(needV);
        const uint32_t old = batch->m_VCapacity;
        float* pos = Enlarge(batch->m_Pos, old * 3, capacity * 3u);
        float* color = Enlarge(batch->m_Color, old * 4, capacity * 4u);
        float* uv = Enlarge(batch->m_UV, old * 2, capacity * 2u);
        float* maskUV = Enlarge(batch->m_MaskUV, old * 2, capacity * 2u);
        // Each array that moved is kept, so a refusal midway loses nothing.
        if (pos)
            batch->m_Pos = pos;
        if (color)
            batch->m_Color = color;
        if (uv)
            batch->m_UV = uv;
        if (maskUV)
            batch->m_MaskUV = maskUV;
        // On a partial refusal m_VCapacity keeps its old value, which every array, moved or not,
        // still holds.
        if (!pos || !color || !uv || !maskUV)
            return false;
        batch->m_VCapacity = capacity;
    }
    if (batch->m_ICapacity < needI) {
        const uint16_t capacity = CapacityFor(needI);
        uint16_t* index = Enlarge(batch->m_Index, batch->m_ICapacity, capacity);
        if (!index)
            return false;
        batch->m_Index = index;
        batch->m_ICapacity = capacity;
    }
    return true;
}

KSS_MeshBatch* KS_UIMesh_MergerManager::BatchWithRoom(KS_Texture* texture, KS_Texture* mask, const void* colours,
                                                      const float* tint, uint16_t vcount, uint16_t icount)
{
    KSS_MeshBatch* batch = FindBatch(texture, mask, colours, tint);
    // A batch of 65,000 vertices given a 1,000-vertex mesh would reach 66,000, so everything
    // collected is drawn first and the lookup then yields an empty batch of the same key.
    if (batch && (batch->m_VCount + vcount > kMaxCount || batch->m_ICount + icount > kMaxCount)) {
        FlushUnderBase();
        batch = FindBatch(texture, mask, colours, tint);
    }
    // After a flush the counts are zero and the mesh fits 16 bits, so Grow then fails only when
    // memory runs out.
    return batch && Grow(batch, vcount, icount) ? batch : nullptr;
}

void KS_UIMesh_MergerManager::FlushUnderBase()
{
    // A mesh is being drawn under its own matrix; the batches hold positions already moved by
    // theirs, so they are drawn under the matrix that was current when merging began.
    ks::renderer::KSystem* system = ks::renderer::KSystem::PeekInstance();
    KSS_Matrix4 current;
    // A plain flush is used when no base was captured, the renderer is missing, the modelview
    // cannot be read or it cannot be inverted.
    if (!m_HaveBase || !system || !system->GetModelviewMatrix(&current) || !current.Invert()) {
        Flush();
        return;
    }
    KSS_Matrix4 entry = m_BaseMatrix;
    // The base matrix is combined with the inverse of the current modelview so that the load below
    // puts the batches back under the matrix in effect when merging began.
    entry.Multiply(current);
    // The push and pop restore the mesh's own matrix for the drawing that follows the flush.
    KS_WinGL::GL_PushMatrix();
    system->LoadMatrix(entry);
    Flush();
    KS_WinGL::GL_PopMatrix();
}

void KS_UIMesh_MergerManager::AppendIndices(KSS_MeshBatch* batch, const uint16_t* indices, uint16_t icount)
{
    if (!indices)
        return;
    // The offset is the vertex count before this mesh's vertices arrive, so this must run before
    // m_VCount grows: with 6 vertices present, indices 0, 1, 2 become 6, 7, 8.
    const uint16_t offset = batch->m_VCount;
    for (uint32_t i = 0; i < icount; ++i)
        batch->m_Index[batch->m_ICount + i] = static_cast<uint16_t>(indices[i] + offset);
    batch->m_ICount = static_cast<uint16_t>(batch->m_ICount + icount);
}

void KS_UIMesh_MergerManager::TurnColoursOn(KSS_MeshBatch* batch)
{
    // Vertices collected before the first coloured mesh get white, so they are drawn as they were
    // without a colour array.
    for (uint32_t v = 0; v < batch->m_VCount; ++v)
        std::memcpy(batch->m_Color + v * 4, kWhite, sizeof(kWhite));
    batch->m_HasColor = true;
}

bool KS_UIMesh_MergerManager::AddMesh(const KSS_Matrix4* matrix, KS_Texture* texture, KS_Texture* mask,
                                      const float* positions, const float* colours, const float* uvs,
                                      const float* maskUVs, const uint16_t* indices, uint16_t vertexCount,
                                      uint16_t indexCount, const float* tint)
{
    // Outside merging nothing is collected and the caller draws the mesh itself.
    if (!m_Merging)
        return false;
    KSS_MeshBatch* batch = BatchWithRoom(texture, mask, colours, tint, vertexCount, indexCount);
    if (!batch)
        return false;
    if (colours && !batch->m_HasColor)
        TurnColoursOn(batch);
    AppendIndices(batch, indices, indexCount);
    // Indices are appended before this test, so a mesh without vertices still adds its indices.
    if (vertexCount == 0)
        return true;
    KSS_Matrix4 identity;
    identity.Identity();
    // A null matrix means the positions are copied untransformed.
    const KSS_Matrix4& m = matrix ? *matrix : identity;
    const uint32_t first = batch->m_VCount;
    for (uint32_t v = 0; v < vertexCount; ++v) {
        const uint32_t at = first + v;
        if (positions)
            TransformPoint(m, positions + v * 3, batch->m_Pos + at * 3);
        if (batch->m_HasColor)
            std::memcpy(batch->m_Color + at * 4, colours ? colours + v * 4 : kWhite, sizeof(kWhite));
        // UVs are stored only for a textured batch, and mask UVs only for a masked one; Flush
        // passes no UVs for an untextured batch.
        if (batch->m_Texture) {
            batch->m_UV[at * 2] = uvs ? uvs[v * 2] : 0.0f;
            batch->m_UV[at * 2 + 1] = uvs ? uvs[v * 2 + 1] : 0.0f;
        }
        if (batch->m_Mask) {
            batch->m_MaskUV[at * 2] = maskUVs ? maskUVs[v * 2] : 0.0f;
            batch->m_MaskUV[at * 2 + 1] = maskUVs ? maskUVs[v * 2 + 1] : 0.0f;
        }
    }
    batch->m_VCount = static_cast<uint16_t>(first + vertexCount);
    return true;
}

bool KS_UIMesh_MergerManager::AddTriangles(KS_Texture* texture, const float* positions, const float* uvs,
                                           const uint16_t* indices, uint16_t vertexCount, uint16_t indexCount,
                                           const float* colour, const KSS_Matrix4* vertexMatrix)
{
    // The tint key is always white here, and m_Merging is not tested, so triangles are collected
    // even outside merging.
    KSS_MeshBatch* batch = BatchWithRoom(texture, nullptr, colour, kWhite, vertexCount, indexCount);
    if (!batch)
        return false;
    if (colour && !batch->m_HasColor)
        TurnColoursOn(batch);
    AppendIndices(batch, indices, indexCount);
    const uint32_t first = batch->m_VCount;
    for (uint32_t v = 0; v < vertexCount; ++v) {
        const uint32_t at = first + v;
        float* out = batch->m_Pos + at * 3;
        if (positions) {
            // With a node matrix, each position goes through the vertex matrix first and the node
            // matrix second; without one, the vertex matrix is ignored and the positions are
            // copied as they are.
            if (m_NodeMatrix) {
                float moved[3];
                if (vertexMatrix)
                    TransformPoint(*vertexMatrix, positions + v * 3, moved);
                else
                    std::memcpy(moved, positions + v * 3, sizeof(moved));
                TransformPoint(*m_NodeMatrix, moved, out);
            } else {
                std::memcpy(out, positions + v * 3, 3 * sizeof(float));
            }
        }
        if (batch->m_HasColor)
            std::memcpy(batch->m_Color + at * 4, colour ? colour : kWhite, sizeof(kWhite));
        // The one UV set fills both the texture UVs and the mask UVs.
        for (int c = 0; c < 2; ++c) {
            const float value = uvs ? uvs[v * 2 + c] : 0.0f;
            if (batch->m_Texture)
                batch->m_UV[at * 2 + c] = value;
            if (batch->m_Mask)
                batch->m_MaskUV[at * 2 + c] = value;
        }
    }
    batch->m_VCount = static_cast<uint16_t>(first + vertexCount);
    return true;
}

bool KS_UIMesh_MergerManager::Flush()
{
    // Before any batch exists there is nothing to draw.
    if (m_AllocatedCount == 0)
        return true;
    for (int32_t i = 0; i < m_UsedCount; ++i) {
        KSS_MeshBatch* b = m_Batches[static_cast<size_t>(i)];
        const bool textured = b->m_Texture != nullptr;
        // The mask and its UVs are passed only for a textured batch, and colours only when the
        // batch has them.
        KS_WinGL::GL_DrawMaskedMesh(b->m_Texture, textured ? b->m_Mask : nullptr, b->m_Pos,
                                    b->m_HasColor ? b->m_Color : nullptr, textured ? b->m_UV : nullptr,
                                    textured && b->m_Mask ? b->m_MaskUV : nullptr, b->m_Index, b->m_VCount,
                                    b->m_ICount, b->m_Tint);
    }
    // Every batch is cleared, not only the used ones, and m_UsedCount returns to zero; the arrays
    // stay for the next frame.
    for (KSS_MeshBatch* batch : m_Batches)
        ClearKey(batch);
    m_UsedCount = 0;
    return true;
}

bool KS_UIMesh_MergerManager::Draw_Hook(int32_t mode, KS_Texture* texture, const float* positions,
                                        const float* uvs, int32_t vertexCount, const float* colour,
                                        const uint16_t* indices, int32_t indexCount,
                                        const KSS_Matrix4* vertexMatrix)
{
    KS_UIMesh_MergerManager* merger = Get_UIMesh_MergerManager();
    // Mode 0, or a missing merger, does nothing; the hook always returns true.
    if (!merger || mode == 0)
        return true;
    if (mode == 1) {
        // Negative counts, or counts above 65,535, are dropped silently instead of being narrowed
        // to 16 bits.
        if (vertexCount >= 0 && indexCount >= 0 && vertexCount <= static_cast<int32_t>(kMaxCount) &&
            indexCount <= static_cast<int32_t>(kMaxCount))
            merger->AddTriangles(texture, positions, uvs, indices, static_cast<uint16_t>(vertexCount),
                                 static_cast<uint16_t>(indexCount), colour, vertexMatrix);
        return true;
    }
    // Any mode other than 0 and 1 draws the collected batches, but only when merging is off.
    if (!merger->m_Merging)
        merger->Flush();
    return true;
}

KS_UIMesh_MergerManager* Get_UIMesh_MergerManager() { return KS_UIMesh_MergerManager::GetInstance(); }

}  // namespace ks::ui
