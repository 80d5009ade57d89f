// Skeleton data: reading a skeleton file and the name maps.
#include "KSSpine/KS_SpineData.h"

#include <algorithm>
#include <cstring>

#include "KSSpine/KS_SpineAtlasManager.h"
#include "KSSpine/SpineInternal.h"
#include "base/PathKey.h"

namespace {

// Sizes one instance of the data needs, read from the skeleton data alone. Every attachment of
// every skin adds to the vertex and index sums, so a slot with several attachments is counted for
// each. Example: one skin with a plain region and a mesh of worldVerticesLength 12 with 18
// triangle indices gives 4 + 6 = 10 vertices and 6 + 18 = 24 indices.
KSS_SpineCounts CountsOf(const spSkeletonData& data)
{
    KSS_SpineCounts counts;
    counts.m_Bones = data.bonesCount;
    counts.m_Slots = data.slotsCount;
    // m_Timelines is the largest timelinesCount of any one animation, not their sum; null
    // animations are skipped.
    for (int i = 0; i < data.animationsCount; ++i)
        if (const spAnimation* animation = data.animations[i])
            counts.m_Timelines = std::max(counts.m_Timelines, animation->timelinesCount);
    for (int i = 0; i < data.skinsCount; ++i) {
        for (const spSkinEntry* entry = data.skins[i] ? data.skins[i]->entries : nullptr; entry; entry = entry->next) {
            const spAttachment* attachment = entry->attachment;
            if (!attachment)
                continue;
            if (attachment->type == SP_ATTACHMENT_REGION) {
                // A region with splits and pads is drawn as a polygon of eight points.
                auto* region = static_cast<const spAtlasRegion*>(
                    reinterpret_cast<const spRegionAttachment*>(attachment)->rendererObject);
                const bool polygon = region && region->splits && region->pads;
                // These match what KS_SpineInstance's Draw builds for a region: eight points
                // fanned into six triangles, else a quad of two.
                counts.m_Vertices += polygon ? 8 : 4;
                counts.m_Indices += polygon ? 18 : 6;
            } else if (attachment->type == SP_ATTACHMENT_MESH || attachment->type == SP_ATTACHMENT_LINKED_MESH) {
                auto* mesh = reinterpret_cast<const spMeshAttachment*>(attachment);
                // worldVerticesLength counts floats, two per vertex, so 12 gives 6 vertices.
                counts.m_Vertices += mesh->super.worldVerticesLength / 2;
                counts.m_Indices += mesh->trianglesCount;
            }
        }
    }
    return counts;
}

}  // namespace

// m_IsJson starts true, so DisposeLoader on a fresh object takes the JSON path.
KS_SpineData::KS_SpineData() : m_Loader(nullptr), m_SkeletonData(nullptr), m_Atlas(nullptr), m_IsJson(true) {}

KS_SpineData::~KS_SpineData() { Release(); }

void KS_SpineData::Reset()
{
    Release();
    K_Object::Reset();
}

void KS_SpineData::DisposeLoader()
{
    // m_Loader is an untyped pointer, so m_IsJson must still describe the reader Load made; Load
    // sets it before it creates the reader.
    if (m_IsJson)
        spSkeletonJson_dispose(static_cast<spSkeletonJson*>(m_Loader));
    else
        spSkeletonBinary_dispose(static_cast<spSkeletonBinary*>(m_Loader));
    m_Loader = nullptr;
}

void KS_SpineData::Release()
{
    // The skeleton data is disposed before the atlas reference goes back, since its region
    // attachments hold the atlas's regions as rendererObject, as CountsOf reads them.
    DisposeLoader();
    spSkeletonData_dispose(m_SkeletonData);
    m_SkeletonData = nullptr;
    if (m_Atlas)
        if (KS_SpineAtlasManager* atlases = KS_SpineAtlasManager::GetInstance())
            atlases->Release(m_Atlas);
    m_Atlas = nullptr;
    m_SkinNames.clear();
    m_AnimationNames.clear();
    m_Counts = KSS_SpineCounts();
}

bool KS_SpineData::Load(const char* skeletonPath, const char* atlasPath)
{
    // A reader kept from an earlier successful Load makes this fail, so Release or Reset must come
    // between two loads of one object.
    if (m_Loader || !skeletonPath)
        return false;
    m_Error.clear();
    m_Name = skeletonPath;
    // The format is chosen by substring: any path containing ".skel" is read as binary, whatever
    // its ending.
    m_IsJson = !std::strstr(skeletonPath, ".skel");
    KS_SpineAtlasManager* atlases = KS_SpineAtlasManager::GetInstance();
    // Each Load takes one atlas reference; the failure path below gives it back, and Release gives
    // it back after a success.
    m_Atlas = atlases ? atlases->Get(atlasPath) : nullptr;
    if (m_Atlas) {
        int length = 0;
        char* data = _spUtil_readFile(skeletonPath, &length);
        char** error = nullptr;
        if (m_IsJson) {
            spSkeletonJson* json = spSkeletonJson_createWithLoader(spAtlasAttachmentLoader_create(m_Atlas));
            m_Loader = json;
            if (json && data)
                m_SkeletonData = spSkeletonJson_readSkeletonData(json, data);
            else if (json)
                spSkeletonJson_setError(json, "Unable to read skeleton file: ", skeletonPath);
            // Either branch leaves a pointer to its reader's error text, which is copied into
            // m_Error before the reader can be disposed.
            error = json ? &json->error : nullptr;
        } else {
            spSkeletonBinary* binary = spSkeletonBinary_createWithLoader(spAtlasAttachmentLoader_create(m_Atlas));
            m_Loader = binary;
            if (binary && data)
                m_SkeletonData = spSkeletonBinary_readSkeletonData(
                    binary, reinterpret_cast<const unsigned char*>(data), length);
            else if (binary)
                spSkeletonBinary_setError(binary, "Unable to read skeleton file: ", skeletonPath);
            error = binary ? &binary->error : nullptr;
        }
        _spFree(data);
        if (error && *error)
            m_Error = *error;
    }
    // On failure the reader and the atlas reference are given back, but m_Error and m_Name stay,
    // so GetError still explains the failure.
    if (!m_SkeletonData) {
        DisposeLoader();
        if (m_Atlas && atlases)
            atlases->Release(m_Atlas);
        m_Atlas = nullptr;
        return false;
    }
    m_SkinNames.clear();
    m_AnimationNames.clear();
    // The maps give each name's index into the data's arrays; a repeated name keeps the last
    // index.
    for (int i = 0; i < m_SkeletonData->skinsCount; ++i)
        m_SkinNames[m_SkeletonData->skins[i]->name] = i;
    for (int i = 0; i < m_SkeletonData->animationsCount; ++i)
        m_AnimationNames[m_SkeletonData->animations[i]->name] = i;
    m_Counts = CountsOf(*m_SkeletonData);
    // The same key KS_SpineDataManager::Get computes for this path, so m_ID matches the key the
    // pool registers.
    m_ID = ks::base::MakePathKey(skeletonPath, static_cast<int32_t>(std::strlen(skeletonPath)));
    return true;
}

spAnimation* KS_SpineData::FindAnimation(const char* name) const
{
    if (!name || !m_SkeletonData)
        return nullptr;
    auto found = m_AnimationNames.find(name);
    // The index is checked again against the current data, so a map entry never reaches past the
    // animations array.
    if (found == m_AnimationNames.end() || found->second < 0 || found->second >= m_SkeletonData->animationsCount)
        return nullptr;
    return m_SkeletonData->animations[found->second];
}
