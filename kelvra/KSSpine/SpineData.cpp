// Runtime skeleton data: bones, slots, skins, attachments and the atlas attachment loader.
#include "KSSpine/SpineInternal.h"

#include <cmath>

namespace {

// Multiplies degrees to give radians.
const float kDegRad = 3.14159265358979323846f / 180.0f;

// Linear search that returns the first item whose name matches exactly. A null array, null name,
// null item or null item name never matches.
template <class T>
T* FindNamed(T** items, int count, const char* name)
{
    for (int i = 0; items && name && i < count; ++i)
        if (items[i] && items[i]->name && !std::strcmp(items[i]->name, name))
            return items[i];
    return nullptr;
}

}  // namespace

// ---- skeleton data

spSkeletonData* spSkeletonData_create() { return spNew<spSkeletonData>(); }

spBoneData* spBoneData_create(int index, const char* name, spBoneData* parent)
{
    spBoneData* bone = spNew<spBoneData>();
    if (!bone)
        return nullptr;
    bone->index = index;
    bone->name = spCopyString(name);
    bone->parent = parent;
    // Scale defaults to 1, so a bone whose scale is never set keeps its size.
    bone->scaleX = bone->scaleY = 1.0f;
    return bone;
}

spSlotData* spSlotData_create(int index, const char* name, spBoneData* boneData)
{
    spSlotData* slot = spNew<spSlotData>();
    if (!slot)
        return nullptr;
    slot->index = index;
    slot->name = spCopyString(name);
    slot->boneData = boneData;
    // The default slot colour is opaque white.
    slot->color = spColor{1, 1, 1, 1};
    return slot;
}

// Works on partly built data: null arrays and null entries are skipped, since a reader may stop at
// any point.
void spSkeletonData_dispose(spSkeletonData* data)
{
    if (!data)
        return;
    for (int i = 0; data->bones && i < data->bonesCount; ++i)
        if (data->bones[i]) {
            _spFree(data->bones[i]->name);
            _spFree(data->bones[i]);
        }
    _spFree(data->bones);
    for (int i = 0; data->slots && i < data->slotsCount; ++i)
        if (data->slots[i]) {
            _spFree(data->slots[i]->name);
            _spFree(data->slots[i]->attachmentName);
            _spFree(data->slots[i]);
        }
    _spFree(data->slots);
    for (int i = 0; data->skins && i < data->skinsCount; ++i)
        spSkin_dispose(data->skins[i]);
    _spFree(data->skins);
    for (int i = 0; data->animations && i < data->animationsCount; ++i) {
        spAnimation* animation = data->animations[i];
        if (!animation)
            continue;
        for (int t = 0; animation->timelines && t < animation->timelinesCount; ++t)
            spTimeline_dispose(animation->timelines[t]);
        _spFree(animation->timelines);
        _spFree(animation->name);
        _spFree(animation);
    }
    _spFree(data->animations);
    _spFree(data);
}

spBoneData* spSkeletonData_findBone(const spSkeletonData* data, const char* name)
{
    return data ? FindNamed(data->bones, data->bonesCount, name) : nullptr;
}

spSlotData* spSkeletonData_findSlot(const spSkeletonData* data, const char* name)
{
    return data ? FindNamed(data->slots, data->slotsCount, name) : nullptr;
}

spSkin* spSkeletonData_findSkin(const spSkeletonData* data, const char* name)
{
    return data ? FindNamed(data->skins, data->skinsCount, name) : nullptr;
}

spAnimation* spSkeletonData_findAnimation(const spSkeletonData* data, const char* name)
{
    return data ? FindNamed(data->animations, data->animationsCount, name) : nullptr;
}

// ---- skins

spSkin* spSkin_create(const char* name)
{
    spSkin* skin = spNew<spSkin>();
    if (skin)
        skin->name = spCopyString(name);
    return skin;
}

void spSkin_dispose(spSkin* skin)
{
    if (!skin)
        return;
    for (spSkinEntry* entry = skin->entries; entry;) {
        spSkinEntry* next = entry->next;
        spAttachment_dispose(entry->attachment);
        _spFree(entry->name);
        _spFree(entry);
        entry = next;
    }
    _spFree(skin->name);
    _spFree(skin);
}

void spSkin_setAttachment(spSkin* skin, int slotIndex, const char* name, spAttachment* attachment)
{
    // Walks with a pointer to the link field, so a new entry can be appended at the end without a
    // separate tail pointer.
    spSkinEntry** tail = &skin->entries;
    for (; *tail; tail = &(*tail)->next)
        if ((*tail)->slotIndex == slotIndex && !std::strcmp((*tail)->name, name)) {
            spAttachment_dispose((*tail)->attachment);
            (*tail)->attachment = attachment;
            return;
        }
    spSkinEntry* entry = spNew<spSkinEntry>();
    if (!entry) {
        // The skin takes ownership in every case: if no entry can be made, the attachment is
        // disposed here.
        spAttachment_dispose(attachment);
        return;
    }
    entry->slotIndex = slotIndex;
    entry->name = spCopyString(name);
    entry->attachment = attachment;
    *tail = entry;
}

spAttachment* spSkin_getAttachment(const spSkin* skin, int slotIndex, const char* name)
{
    if (!skin || !name)
        return nullptr;
    // Linear search over the entries; the first entry with a matching slot and name wins.
    for (spSkinEntry* entry = skin->entries; entry; entry = entry->next)
        if (entry->slotIndex == slotIndex && !std::strcmp(entry->name, name))
            return entry->attachment;
    return nullptr;
}

// ---- attachments

void spAttachment_dispose(spAttachment* attachment)
{
    if (!attachment)
        return;
    if (attachment->type == SP_ATTACHMENT_REGION) {
        _spFree(reinterpret_cast<spRegionAttachment*>(attachment)->path);
    } else if (attachment->type == SP_ATTACHMENT_MESH || attachment->type == SP_ATTACHMENT_LINKED_MESH) {
        auto* mesh = reinterpret_cast<spMeshAttachment*>(attachment);
        _spFree(mesh->path);
        _spFree(mesh->uvs);
        // A linked mesh shares these arrays with its parent through
        // spMeshAttachment_setParentMesh, so only the owning mesh frees them. The uvs array always
        // belongs to the mesh itself and is always freed.
        if (!mesh->parentMesh) {
            _spFree(mesh->super.bones);
            _spFree(mesh->super.vertices);
            _spFree(mesh->regionUVs);
            _spFree(mesh->triangles);
        }
    }
    _spFree(attachment->name);
    _spFree(attachment);
}

spAttachment* spAttachmentLoader_createAttachment(spAttachmentLoader* loader, spAttachmentType type,
                                                  const char* name, const char* path)
{
    // Looks up the atlas region by path. A miss leaves a two-part message in error1 and error2 for
    // the caller to report.
    spAtlasRegion* region = spAtlas_findRegion(loader->atlas, path);
    if (!region) {
        spSetString(&loader->error1, type == SP_ATTACHMENT_REGION ? "Region not found: " : "Region not found for mesh: ");
        spSetString(&loader->error2, path);
        return nullptr;
    }
    spAttachment* attachment = nullptr;
    if (type == SP_ATTACHMENT_REGION) {
        spRegionAttachment* att = spNew<spRegionAttachment>();
        if (att) {
            att->scaleX = att->scaleY = 1.0f;
            att->color = spColor{1, 1, 1, 1};
            att->path = spCopyString(path);
            att->rendererObject = region;
        }
        attachment = reinterpret_cast<spAttachment*>(att);
    } else if (type == SP_ATTACHMENT_MESH || type == SP_ATTACHMENT_LINKED_MESH) {
        spMeshAttachment* att = spNew<spMeshAttachment>();
        if (att) {
            att->color = spColor{1, 1, 1, 1};
            att->path = spCopyString(path);
            att->rendererObject = region;
        }
        attachment = reinterpret_cast<spAttachment*>(att);
    }
    // Any other type, or a failed allocation, yields null.
    if (!attachment)
        return nullptr;
    attachment->type = type;
    attachment->name = spCopyString(name);
    return attachment;
}

spAttachmentLoader* spAtlasAttachmentLoader_create(spAtlas* atlas)
{
    spAttachmentLoader* loader = spNew<spAttachmentLoader>();
    if (loader)
        loader->atlas = atlas;
    return loader;
}

void spAttachmentLoader_dispose(spAttachmentLoader* loader)
{
    if (!loader)
        return;
    _spFree(loader->error1);
    _spFree(loader->error2);
    _spFree(loader);
}

// Local corners around the attachment's centre, turned, scaled and moved by its placement.
void spRegionAttachment_updateOffset(spRegionAttachment* self)
{
    const spAtlasRegion* region = static_cast<const spAtlasRegion*>(self->rendererObject);
    // Without an atlas region, the attachment's own size stands in for the original size, so sx
    // and sy equal scaleX and scaleY.
    const float rw = region ? static_cast<float>(region->originalWidth) : self->width;
    const float rh = region ? static_cast<float>(region->originalHeight) : self->height;
    // Example: original width 100, attachment width 50 and scaleX 1 give sx 0.5.
    const float sx = rw > 0 ? self->width / rw * self->scaleX : self->scaleX;
    const float sy = rh > 0 ? self->height / rh * self->scaleY : self->scaleY;
    // Trimmed regions: the packed rectangle sits inside the original at its offset.
    const float ox = region ? static_cast<float>(region->offsetX) : 0.0f;
    const float oy = region ? static_cast<float>(region->offsetY) : 0.0f;
    const float w = region ? static_cast<float>(region->width) : rw;
    const float h = region ? static_cast<float>(region->height) : rh;
    // Continuing the example: with offset 0 and packed width 100, left = (-50 + 0) * 0.5 = -25 and
    // right = -25 + 100 * 0.5 = 25.
    const float left = (-rw / 2 + ox) * sx, bottom = (-rh / 2 + oy) * sy;
    const float right = left + w * sx, top = bottom + h * sy;
    const float c = std::cos(self->rotation * kDegRad), s = std::sin(self->rotation * kDegRad);
    // Corners run bottom-left, top-left, top-right, bottom-right, the same order setUVs uses for
    // texture coordinates.
    const float local[8] = {left, bottom, left, top, right, top, right, bottom};
    for (int i = 0; i < 8; i += 2) {
        // Rotates about the attachment origin, then moves by x,y. At 90 degrees c is 0 and s is 1,
        // so the corner (-25, -10) goes to (10, -25) before the move.
        self->offset[i] = local[i] * c - local[i + 1] * s + self->x;
        self->offset[i + 1] = local[i] * s + local[i + 1] * c + self->y;
    }
}

void spRegionAttachment_setUVs(spRegionAttachment* self, const spAtlasRegion* region)
{
    const float u = region->u, v = region->v, u2 = region->u2, v2 = region->v2;
    float* uv = self->uvs;
    if (region->rotate) {
        // Turned clockwise on the page: the image's top-left corner lies at the page's top-right.
        const float turned[8] = {u, v, u2, v, u2, v2, u, v2};
        std::memcpy(uv, turned, sizeof(turned));
    } else {
        // v grows downward on the page, so the bottom-left corner takes (u, v2) and the top-left
        // takes (u, v).
        const float upright[8] = {u, v2, u, v, u2, v, u2, v2};
        std::memcpy(uv, upright, sizeof(upright));
    }
}

void spMeshAttachment_updateUVs(spMeshAttachment* self)
{
    const spAtlasRegion* region = static_cast<const spAtlasRegion*>(self->rendererObject);
    // Two floats per vertex, the same count as the region UVs.
    const int count = self->super.worldVerticesLength;
    _spFree(self->uvs);
    self->uvs = spNewArray<float>(count);
    // uvs is reallocated on every call. Without region UVs or an atlas region it is left as
    // allocated.
    if (!self->uvs || !self->regionUVs || !region)
        return;
    const float u = region->u, v = region->v;
    // Example: u 0.5, v 0.25, u2 0.75, v2 0.5 give w = h = 0.25. Region UV (1, 0) maps to (0.75,
    // 0.25) upright, and to (0.75, 0.5) when the region is rotated.
    const float w = region->u2 - u, h = region->v2 - v;
    for (int i = 0; i < count; i += 2) {
        const float x = self->regionUVs[i], y = self->regionUVs[i + 1];
        if (region->rotate) {
            self->uvs[i] = u + (1 - y) * w;
            self->uvs[i + 1] = v + x * h;
        } else {
            self->uvs[i] = u + x * w;
            self->uvs[i + 1] = v + y * h;
        }
    }
}

void spMeshAttachment_setParentMesh(spMeshAttachment* self, spMeshAttachment* parent)
{
    // The arrays are shared, not copied, so they stay owned by the parent. This is why
    // spAttachment_dispose skips them for a mesh with a parent, and why the parent must outlive
    // this mesh.
    self->parentMesh = parent;
    self->super.bones = parent->super.bones;
    self->super.bonesCount = parent->super.bonesCount;
    self->super.vertices = parent->super.vertices;
    self->super.verticesCount = parent->super.verticesCount;
    self->super.worldVerticesLength = parent->super.worldVerticesLength;
    self->regionUVs = parent->regionUVs;
    self->triangles = parent->triangles;
    self->trianglesCount = parent->trianglesCount;
    self->hullLength = parent->hullLength;
    // Only the uvs are the mesh's own, computed from its own atlas region over the parent's region
    // UVs.
    spMeshAttachment_updateUVs(self);
}
