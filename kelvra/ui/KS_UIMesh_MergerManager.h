// Batches the meshes of a merged subtree: geometry of one texture, mask texture and tint is
// transformed on the CPU into one batch, and each batch is drawn with one call.
#pragma once
#include <cstdint>
#include <vector>

#include "KSSpine/SpineDrawHook.h"
#include "base/Singleton.h"
#include "math/KSS_Matrix4.h"

namespace ks::renderer {
class KS_Texture;
}

namespace ks::ui {

// One batch: its key (texture, mask texture, tint) and the geometry collected for it.
struct KSS_MeshBatch {
    ks::renderer::KS_Texture* m_Texture;
    ks::renderer::KS_Texture* m_Mask;
    float m_Tint[4];
    float* m_Pos;     // 3 per vertex
    float* m_Color;   // 4 per vertex
    float* m_UV;      // 2 per vertex
    float* m_MaskUV;  // 2 per vertex
    uint16_t m_VCount;
    uint16_t* m_Index;
    uint16_t m_ICount;
    uint16_t m_VCapacity;
    uint16_t m_ICapacity;
    bool m_HasColor;
};


class KS_UIMesh_MergerManager : public ks::base::Singleton<KS_UIMesh_MergerManager> {
public:
    // Elements a new batch holds, and the step its arrays grow by.
    static constexpr uint32_t kStep = 2000;
    // Counts, indices and capacities are 16 bits wide.
    static constexpr uint32_t kMaxCount = 65535;

    KS_UIMesh_MergerManager();
    // Frees every batch's arrays and the batches.
    ~KS_UIMesh_MergerManager() override;

    // Under merging: the mesh transformed by matrix joins the batch of its key. False when
    // merging is off or no batch could be had (the caller draws directly then). A mesh that
    // would take its batch past 65,535 vertices or indices first flushes what is collected.
    bool AddMesh(const ks::math::KSS_Matrix4* matrix, ks::renderer::KS_Texture* texture,
                 ks::renderer::KS_Texture* mask, const float* positions, const float* colours, const float* uvs,
                 const float* maskUVs, const uint16_t* indices, uint16_t vertexCount, uint16_t indexCount,
                 const float* tint);
    // Skeletal triangles, merging or not: positions under the node matrix when one is set.
    bool AddTriangles(ks::renderer::KS_Texture* texture, const float* positions, const float* uvs,
                      const uint16_t* indices, uint16_t vertexCount, uint16_t indexCount, const float* colour,
                      const ks::math::KSS_Matrix4* vertexMatrix);
    // The first used batch of that key, else the next free one (made when there is none).
    // colours is only tested for null. Null only when memory runs out.
    KSS_MeshBatch* FindBatch(ks::renderer::KS_Texture* texture, ks::renderer::KS_Texture* mask,
                             const void* colours, const float* tint);
    // Room for addV more vertices and addI more indices, in steps of 2000 (at most 65,535).
    // False only when memory runs out (the batch keeps what it had).
    bool Grow(KSS_MeshBatch* batch, uint32_t addV, uint32_t addI);
    // Draws every used batch in order, then empties them all; the arrays stay for the next frame.
    bool Flush();
    // 0 nothing, 1 AddTriangles, anything else Flush when merging is off.
    static bool Draw_Hook(int32_t mode, ks::renderer::KS_Texture* texture, const float* positions,
                          const float* uvs, int32_t vertexCount, const float* colour, const uint16_t* indices,
                          int32_t indexCount, const ks::math::KSS_Matrix4* vertexMatrix);

    bool IsMerging() const { return m_Merging; }
    // On: also remembers the modelview in effect, under which the batches are drawn.
    void SetMerging(bool on);
    int32_t GetUsedCount() const { return m_UsedCount; }
    int32_t GetAllocatedCount() const { return m_AllocatedCount; }
    KSS_MeshBatch* GetBatch(int32_t i) const { return m_Batches[static_cast<size_t>(i)]; }

    std::vector<KSS_MeshBatch*> m_Batches;  // in the order of opening; never shrinks
    bool m_Merging;
    int32_t m_UsedCount;
    int32_t m_AllocatedCount;
    const ks::math::KSS_Matrix4* m_NodeMatrix;  // a skeletal node's world matrix while merged
    ks::math::KSS_Matrix4 m_BaseMatrix;  // the modelview when merging was switched on
    bool m_HaveBase;

private:
    static KSS_MeshBatch* NewBatch();
    static void FreeBatch(KSS_MeshBatch* batch);
    // A batch with room for vcount and icount more: a full one is flushed first.
    KSS_MeshBatch* BatchWithRoom(ks::renderer::KS_Texture* texture, ks::renderer::KS_Texture* mask,
                                 const void* colours, const float* tint, uint16_t vcount, uint16_t icount);
    // A flush while a node's own matrix is loaded: drawn under the base matrix.
    void FlushUnderBase();
    // Indices appended, offset by the batch's vertex count.
    static void AppendIndices(KSS_MeshBatch* batch, const uint16_t* indices, uint16_t icount);
    // A batch opened without colours that receives coloured vertices: white before them.
    static void TurnColoursOn(KSS_MeshBatch* batch);
};

KS_UIMesh_MergerManager* Get_UIMesh_MergerManager();

}  // namespace ks::ui
