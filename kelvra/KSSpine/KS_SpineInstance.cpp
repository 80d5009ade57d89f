// Skeleton instance: reset, pose and draw.
#include "KSSpine/KS_SpineInstance.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "KSSpine/KS_SpineDataManager.h"
#include "KSSpine/KS_SpineData.h"
#include "KSSpine/SpineDrawHook.h"
#include "KSSpine/SpineRuntime.h"
#include "base/K_MemoryManager.h"
#include "renderer/KS_Texture.h"
#include "renderer/KS_WinGL.h"
#include "renderer/KSystem.h"

using ks::math::KSS_Matrix4;
using ks::renderer::KS_Texture;
using ks::renderer::KS_WinGL;
using ks::renderer::KSystem;

// When set, Draw calls it with phase 0 before the slots, phase 1 for each drawn attachment with
// texture, geometry, colour, indices and the draw matrix, and phase 2 after; when null, Draw calls
// the GL layer itself.
KS_SpineDrawHook SpineDrawHook = nullptr;

namespace {

const float kDegRad = 3.14159265358979323846f / 180.0f;
// Two triangles over the four corners of a region quad.
const uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};
// Six triangles fanned from point 0 over the eight points of a split region: (0,1,2), (0,2,3) up
// to (0,6,7).
const uint16_t kPolygonIndices[18] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 6, 0, 6, 7};

// One drawable attachment's geometry: 3 floats a position, 2 a UV.
struct Geometry {
    std::vector<float> positions;
    std::vector<float> uvs;
    const uint16_t* indices = nullptr;
    int32_t indexCount = 0;
};

// The texture of the page that owns the region, or null when the region or its page is missing;
// the page's rendererObject is read as a KS_Texture.
KS_Texture* PageTexture(void* region)
{
    const spAtlasRegion* r = static_cast<const spAtlasRegion*>(region);
    return r && r->page ? static_cast<KS_Texture*>(r->page->rendererObject) : nullptr;
}

void Region(const spRegionAttachment* attachment, const spBone* bone, Geometry& g)
{
    float corners[8];
    // The four world corners of the region under its bone, packed as x, y with stride 2.
    spRegionAttachment_computeWorldVertices(attachment, bone, corners, 0, 2);
    const spAtlasRegion* region = static_cast<const spAtlasRegion*>(attachment->rendererObject);
    if (region->splits && region->pads) {
        // Eight points on the edges of the quad: two on each, at the split and pad fractions.
        for (int i = 0; i < 8; ++i) {
            // Points come in pairs per edge: i 0 and 1 lie on the edge from corner 1 to 2 at
            // splits[0] and splits[1], 2 and 3 on 2 to 3 at splits[2] and splits[3], 4 and 5 on 3
            // to 0 at pads[0] and pads[1], 6 and 7 on 0 to 1 at pads[2] and pads[3].
            const int p = i / 2, from = (p + 1) % 4, to = (p + 2) % 4;
            const bool across = i == 0 || i == 1 || i == 4 || i == 5;
            // The edges from corner 1 to 2 and from 3 to 0 are measured against the region's
            // width, the other two against its height.
            const float size = static_cast<float>(across ? region->width : region->height);
            const float value = static_cast<float>(i < 4 ? region->splits[i] : region->pads[i - 4]);
            // The fraction of the way along the edge; width 100 and a split of 25 give f 0.25, a
            // point a quarter along. A zero size puts the point on the first corner.
            const float f = size != 0.0f ? value / size : 0.0f;
            g.positions.insert(g.positions.end(), {(1 - f) * corners[from * 2] + f * corners[to * 2],
                                                   (1 - f) * corners[from * 2 + 1] + f * corners[to * 2 + 1], 0.0f});
            g.uvs.insert(g.uvs.end(), {(1 - f) * attachment->uvs[from * 2] + f * attachment->uvs[to * 2],
                                       (1 - f) * attachment->uvs[from * 2 + 1] + f * attachment->uvs[to * 2 + 1]});
        }
        g.indices = kPolygonIndices;
        g.indexCount = 18;
        return;
    }
    for (int i = 0; i < 4; ++i) {
        g.positions.insert(g.positions.end(), {corners[i * 2], corners[i * 2 + 1], 0.0f});
        g.uvs.insert(g.uvs.end(), {attachment->uvs[i * 2], attachment->uvs[i * 2 + 1]});
    }
    g.indices = kQuadIndices;
    g.indexCount = 6;
}

void Mesh(const spMeshAttachment* mesh, const spSlot* slot, Geometry& g)
{
    const int32_t length = mesh->super.worldVerticesLength;
    const int32_t count = length / 2;
    ks::base::K_MemoryManager* memory = ks::base::K_MemoryManager::GetInstance();
    // Room for count vertices of x, y and z; a missing memory manager, no vertices or a failed
    // allocation leave the geometry empty, and Draw then skips the slot.
    float* block = memory && count > 0 ? reinterpret_cast<float*>(memory->Alloc(count * 3 * sizeof(float))) : nullptr;
    if (!block)
        return;
    // Zeroed first because the world vertices fill only x and y of each three-float vertex,
    // leaving z at 0. Example: worldVerticesLength 8 gives 4 vertices, 12 position floats and 8 UV
    // floats.
    std::memset(block, 0, count * 3 * sizeof(float));
    spVertexAttachment_computeWorldVertices(&mesh->super, slot, 0, length, block, 0, 3);
    g.positions.assign(block, block + count * 3);
    memory->Free(block);
    g.uvs.assign(mesh->uvs, mesh->uvs + length);
    g.indices = mesh->triangles;
    g.indexCount = mesh->trianglesCount;
}

}  // namespace

// The pointers are nulled before Reset, which gives back m_Data and disposes m_Skeleton.
KS_SpineInstance::KS_SpineInstance() : m_Data(nullptr), m_Skeleton(nullptr), m_Animation(nullptr) { Reset(); }

KS_SpineInstance::~KS_SpineInstance() { Reset(); }

void KS_SpineInstance::Reset()
{
    // Gives the one data reference this instance holds back to the data pool.
    if (m_Data)
        if (KS_SpineDataManager* pool = KS_SpineDataManager::GetInstance())
            pool->Release(m_Data);
    m_Data = nullptr;
    spSkeleton_dispose(m_Skeleton);
    m_Skeleton = nullptr;
    m_Position = {0, 0, 0};
    m_Scale = {1, 1, 1};
    m_Colour = {1, 1, 1, 1};
    m_Rotation = 0.0f;
    m_FlipX = false;
    m_Loop = false;
    m_AnimationName.clear();
    m_Animation = nullptr;
    m_Time = 0.0f;
    m_Duration = 0.0f;
    m_Matrix.Identity();
    m_Placement.Identity();
    K_Object::Reset();
}

void KS_SpineInstance::Draw()
{
    if (!m_Skeleton || !m_Animation)
        return;
    const float r = m_Rotation * kDegRad;
    // The rotation vector is a unit quaternion about z built from the sine and cosine of half the
    // angle; 90 degrees gives (0, 0, 0.707, 0.707).
    m_Placement.SetTRS(m_Position, ks::math::KSS_Vector4{0, 0, std::sin(r / 2), std::cos(r / 2)}, m_Scale);
    // The draw matrix is rebuilt on each call: a y flip, an x flip as well when m_FlipX is set,
    // then multiplied by the placement.
    m_Matrix.Identity();
    if (m_FlipX)
        m_Matrix.m[0] = -1.0f;
    m_Matrix.m[5] = -1.0f;  // the skeleton's y runs up, the screen's down
    m_Matrix.Multiply(m_Placement);

    // The pushed top takes the draw matrix; the node's matrices below it still count, so the
    // skeleton sits at its node whether the scene merges or not.
    KS_WinGL::GL_PushMatrix();
    // Without a KSystem instance the pushed matrix is left as it was and the attachments draw
    // under it.
    if (KSystem* system = KSystem::PeekInstance()) {
        system->SetMatrixMode(KSystem::MODELVIEW);
        system->LoadMatrix(m_Matrix);
    }

    // spTimeline_apply ignores the last time, event and direction arguments; with
    // SP_MIX_BLEND_SETUP and alpha 1 each timeline sets its value from the setup pose and its
    // keys, so the pose rests on m_Time alone.
    for (int i = 0; i < m_Animation->timelinesCount; ++i)
        spTimeline_apply(m_Animation->timelines[i], m_Skeleton, m_Duration, m_Time, nullptr, nullptr, 1.0f,
                         SP_MIX_BLEND_SETUP, SP_MIX_DIRECTION_IN);
    // World transforms must follow the timelines so the region and mesh vertices below use this
    // frame's pose.
    spSkeleton_updateWorldTransform(m_Skeleton);

    if (SpineDrawHook)
        SpineDrawHook(0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr);
    Geometry g;
    // Slots are visited in drawOrder, so later entries draw over earlier ones.
    for (int i = 0; i < m_Skeleton->slotsCount; ++i) {
        const spSlot* slot = m_Skeleton->drawOrder[i];
        const spAttachment* attachment = slot->attachment;
        if (!attachment || !slot->bone)
            continue;
        g.positions.clear();
        g.uvs.clear();
        // One Geometry serves every slot; the vectors and count are cleared here, and Region or
        // Mesh overwrite the index pointer.
        g.indexCount = 0;
        KS_Texture* texture = nullptr;
        const float* colour = nullptr;
        if (attachment->type == SP_ATTACHMENT_REGION) {
            auto* region = reinterpret_cast<const spRegionAttachment*>(attachment);
            texture = PageTexture(region->rendererObject);
            if (texture)
                Region(region, slot->bone, g);
            // The hook gets the attachment's colour starting at its r field; the slot colour and
            // m_Colour are not passed.
            colour = &region->color.r;
        } else if (attachment->type == SP_ATTACHMENT_MESH || attachment->type == SP_ATTACHMENT_LINKED_MESH) {
            auto* mesh = reinterpret_cast<const spMeshAttachment*>(attachment);
            texture = PageTexture(mesh->rendererObject);
            if (texture)
                Mesh(mesh, slot, g);
            colour = &mesh->color.r;
        }
        // Attachments of other types, without a page texture, or whose mesh buffer could not be
        // had are skipped.
        if (!texture || g.positions.empty())
            continue;
        // Three floats per position, so 12 floats give 4 vertices.
        const int32_t vertexCount = static_cast<int32_t>(g.positions.size() / 3);
        if (SpineDrawHook) {
            SpineDrawHook(1, texture, g.positions.data(), g.uvs.data(), vertexCount, colour, g.indices, g.indexCount,
                          &m_Matrix);
        } else {
            KS_WinGL::GL_BindTexture(texture);
            KS_WinGL::GL_DrawTexturedElements(texture, g.positions.data(), g.uvs.data(), nullptr, vertexCount,
                                              g.indices, g.indexCount);
        }
    }
    if (SpineDrawHook)
        SpineDrawHook(2, nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr);
    // Pops the matrix pushed above, on every path past the early return.
    KS_WinGL::GL_PopMatrix();
}
