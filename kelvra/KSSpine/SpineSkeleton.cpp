// Runtime skeletons: bones and slots in their setup pose, world transforms and the world
// positions of attachments.
#include "KSSpine/SpineInternal.h"

#include <cmath>

namespace {

// Multiplies degrees to give radians for std::cos and std::sin.
const float kDegRad = 3.14159265358979323846f / 180.0f;

// The bone's local matrix, with shear, as a, b, c, d.
void LocalMatrix(const spBone* bone, float* m)
{
    // The x axis turns by rotation plus shearX and the y axis by rotation plus 90 plus shearY, so
    // m[0], m[2] hold the scaled x axis and m[1], m[3] the scaled y axis. Rotation 0 with no shear
    // and scale 1 gives a=1, b=0, c=0, d=1; rotation 90 gives a=0, b=-1, c=1, d=0.
    const float rx = (bone->rotation + bone->shearX) * kDegRad;
    const float ry = (bone->rotation + 90.0f + bone->shearY) * kDegRad;
    m[0] = std::cos(rx) * bone->scaleX;
    m[1] = std::cos(ry) * bone->scaleY;
    m[2] = std::sin(rx) * bone->scaleX;
    m[3] = std::sin(ry) * bone->scaleY;
}

}  // namespace

// Null data gives null, and any failed allocation disposes the partly built skeleton and gives
// null. Only the data pointer is stored, so the data must outlive the skeleton.
spSkeleton* spSkeleton_create(spSkeletonData* data)
{
    if (!data)
        return nullptr;
    spSkeleton* skeleton = spNew<spSkeleton>();
    if (!skeleton)
        return nullptr;
    skeleton->data = data;
    skeleton->scaleX = skeleton->scaleY = 1.0f;
    skeleton->color = spColor{1, 1, 1, 1};
    skeleton->bonesCount = data->bonesCount;
    skeleton->bones = spNewArray<spBone*>(data->bonesCount);
    for (int i = 0; i < data->bonesCount; ++i) {
        spBone* bone = spNew<spBone>();
        if (!bone || !skeleton->bones) {
            _spFree(bone);
            spSkeleton_dispose(skeleton);
            return nullptr;
        }
        // The parent is looked up in skeleton->bones by its index, a position that is filled only
        // when the parent came earlier in data order.
        bone->data = data->bones[i];
        bone->skeleton = skeleton;
        // Parents come before their children in the data.
        bone->parent = data->bones[i]->parent ? skeleton->bones[data->bones[i]->parent->index] : nullptr;
        skeleton->bones[i] = bone;
    }
    // Parents precede children, so bone 0 cannot have a parent and is taken as root; with no bones
    // root is null.
    skeleton->root = skeleton->bonesCount ? skeleton->bones[0] : nullptr;
    skeleton->slotsCount = data->slotsCount;
    skeleton->slots = spNewArray<spSlot*>(data->slotsCount);
    // Draw order is its own array of the same slot pointers, starting in data order.
    skeleton->drawOrder = spNewArray<spSlot*>(data->slotsCount);
    for (int i = 0; i < data->slotsCount; ++i) {
        spSlot* slot = spNew<spSlot>();
        if (!slot || !skeleton->slots || !skeleton->drawOrder) {
            _spFree(slot);
            spSkeleton_dispose(skeleton);
            return nullptr;
        }
        slot->data = data->slots[i];
        slot->bone = data->slots[i]->boneData ? skeleton->bones[data->slots[i]->boneData->index] : nullptr;
        skeleton->slots[i] = slot;
        skeleton->drawOrder[i] = slot;
    }
    spSkeleton_setToSetupPose(skeleton);
    return skeleton;
}

// Frees bones, slots and both arrays but not the skeleton data; the null checks let it clean up a
// skeleton whose arrays failed to allocate.
void spSkeleton_dispose(spSkeleton* skeleton)
{
    if (!skeleton)
        return;
    for (int i = 0; skeleton->bones && i < skeleton->bonesCount; ++i)
        _spFree(skeleton->bones[i]);
    _spFree(skeleton->bones);
    for (int i = 0; skeleton->slots && i < skeleton->slotsCount; ++i)
        _spFree(skeleton->slots[i]);
    _spFree(skeleton->slots);
    _spFree(skeleton->drawOrder);
    _spFree(skeleton);
}

// Copies only the local setup values; world matrices stay stale until
// spSkeleton_updateWorldTransform runs. The skeleton must not be null.
void spSkeleton_setBonesToSetupPose(spSkeleton* skeleton)
{
    for (int i = 0; i < skeleton->bonesCount; ++i) {
        spBone* bone = skeleton->bones[i];
        const spBoneData* data = bone->data;
        bone->x = data->x;
        bone->y = data->y;
        bone->rotation = data->rotation;
        bone->scaleX = data->scaleX;
        bone->scaleY = data->scaleY;
        bone->shearX = data->shearX;
        bone->shearY = data->shearY;
    }
}

// Resets draw order to data order and each slot's colour to its data colour. The attachment is
// found by name, first in the skeleton's skin and then in the default skin; a name found in
// neither leaves the slot empty.
void spSkeleton_setSlotsToSetupPose(spSkeleton* skeleton)
{
    for (int i = 0; i < skeleton->slotsCount; ++i) {
        spSlot* slot = skeleton->slots[i];
        skeleton->drawOrder[i] = slot;
        slot->color = slot->data->color;
        slot->attachment = slot->data->attachmentName
                               ? spSkeleton_getAttachmentForSlotIndex(skeleton, i, slot->data->attachmentName)
                               : nullptr;
    }
}

void spSkeleton_setToSetupPose(spSkeleton* skeleton)
{
    if (!skeleton)
        return;
    spSkeleton_setBonesToSetupPose(skeleton);
    spSkeleton_setSlotsToSetupPose(skeleton);
}

// Bones are walked in index order, so each parent's world values are already computed in this
// pass. A root gets the skeleton's scale on its rows plus the skeleton position. A child's matrix
// is parent times local, and its position is the parent matrix applied to its local x, y.
void spSkeleton_updateWorldTransform(const spSkeleton* skeleton)
{
    if (!skeleton)
        return;
    for (int i = 0; i < skeleton->bonesCount; ++i) {
        spBone* bone = skeleton->bones[i];
        float l[4];
        LocalMatrix(bone, l);
        const spBone* parent = bone->parent;
        if (!parent) {
            const float sx = skeleton->scaleX, sy = skeleton->scaleY;
            bone->a = l[0] * sx;
            bone->b = l[1] * sx;
            bone->c = l[2] * sy;
            bone->d = l[3] * sy;
            bone->worldX = bone->x * sx + skeleton->x;
            bone->worldY = bone->y * sy + skeleton->y;
            continue;
        }
        // Example: a parent with a=0, b=-1, c=1, d=0 at world (10, 0) and a child at local (5, 0)
        // give world (10, 5).
        bone->worldX = parent->a * bone->x + parent->b * bone->y + parent->worldX;
        bone->worldY = parent->c * bone->x + parent->d * bone->y + parent->worldY;
        bone->a = parent->a * l[0] + parent->b * l[2];
        bone->b = parent->a * l[1] + parent->b * l[3];
        bone->c = parent->c * l[0] + parent->d * l[2];
        bone->d = parent->c * l[1] + parent->d * l[3];
    }
}

// Null skeleton or name gives null; a hit in the skeleton's own skin hides a same-named attachment
// in the default skin.
spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton* skeleton, int slotIndex, const char* name)
{
    if (!skeleton || !name)
        return nullptr;
    if (spAttachment* attachment = spSkin_getAttachment(skeleton->skin, slotIndex, name))
        return attachment;
    return spSkin_getAttachment(skeleton->data->defaultSkin, slotIndex, name);
}

void spRegionAttachment_computeWorldVertices(const spRegionAttachment* self, const spBone* bone, float* worldVertices,
                                             int offset, int stride)
{
    // Each corner writes x and y at offset and offset+1, then offset steps by stride; stride 2
    // packs the corners into eight floats.
    for (int i = 0; i < 8; i += 2, offset += stride) {
        const float x = self->offset[i], y = self->offset[i + 1];
        worldVertices[offset] = bone->a * x + bone->b * y + bone->worldX;
        worldVertices[offset + 1] = bone->c * x + bone->d * y + bone->worldY;
    }
}

void spVertexAttachment_computeWorldVertices(const spVertexAttachment* self, const spSlot* slot, int start, int count,
                                             float* worldVertices, int offset, int stride)
{
    // count is in floats, so count 8 means four vertices; end is the output position after the
    // last one.
    const int end = offset + (count >> 1) * stride;
    const float* vertices = self->vertices;
    if (!self->bones) {
        const spBone* bone = slot->bone;
        for (int v = start; offset < end; v += 2, offset += stride) {
            const float x = vertices[v], y = vertices[v + 1];
            worldVertices[offset] = bone->a * x + bone->b * y + bone->worldX;
            worldVertices[offset + 1] = bone->c * x + bone->d * y + bone->worldY;
        }
        return;
    }
    // Skip the weighted vertices before `start`.
    int b = 0, f = 0;
    // Each skipped vertex uses its bone count plus that many indices in bones, and three floats
    // per bone in vertices. Example: start 4 over vertices with 1 and 2 bones gives b = 2 + 3 = 5
    // and f = 3 + 6 = 9.
    for (int v = 0; v < start; v += 2) {
        const int n = self->bones[b];
        b += n + 1;
        f += n * 3;
    }
    // Weighted bone indices address the whole skeleton's bone array, reached through the slot's
    // bone, which must therefore be set.
    spBone** bones = slot->bone->skeleton->bones;
    for (; offset < end; offset += stride) {
        float wx = 0, wy = 0;
        const int n = self->bones[b++];
        for (int i = 0; i < n; ++i, ++b, f += 3) {
            const spBone* bone = bones[self->bones[b]];
            // Each bone holds the vertex in its own local space; the transformed positions are
            // summed by weight.
            const float x = vertices[f], y = vertices[f + 1], weight = vertices[f + 2];
            wx += (bone->a * x + bone->b * y + bone->worldX) * weight;
            wy += (bone->c * x + bone->d * y + bone->worldY) * weight;
        }
        worldVertices[offset] = wx;
        worldVertices[offset + 1] = wy;
    }
}
