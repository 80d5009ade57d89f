// What the runtime's own files share: zeroed hook blocks, owned strings and a small JSON tree.
#pragma once
#include <cstring>

#include "KSSpine/SpineRuntime.h"

// count zeroed T from the allocation hook; null when it refuses.
template <class T>
T* spNewArray(int count)
{
    if (count <= 0)
        return nullptr;
    void* block = _spMalloc(sizeof(T) * static_cast<size_t>(count));
    if (block)
        std::memset(block, 0, sizeof(T) * static_cast<size_t>(count));
    return static_cast<T*>(block);
}

template <class T>
T* spNew()
{
    return spNewArray<T>(1);
}

// A hook copy of text (null stays null).
char* spCopyString(const char* text);
// text in a hook block that is replaced; the old one is freed.
void spSetString(char** target, const char* text);
// value1 followed by value2 (either may be null) as the new text of *target.
void spSetJoined(char** target, const char* value1, const char* value2);

// Region and mesh geometry after the loader gave them their region.
void spRegionAttachment_updateOffset(spRegionAttachment* self);
void spRegionAttachment_setUVs(spRegionAttachment* self, const spAtlasRegion* region);
void spMeshAttachment_updateUVs(spMeshAttachment* self);
// A linked mesh takes its parent's geometry (shared, not copied).
void spMeshAttachment_setParentMesh(spMeshAttachment* self, spMeshAttachment* parent);

// The loader's attachments: the region of `path` is looked up; null (error set) when missing.
spAttachment* spAttachmentLoader_createAttachment(spAttachmentLoader* loader, spAttachmentType type,
                                                  const char* name, const char* path);
void spAttachment_dispose(spAttachment* attachment);

struct spSkinEntry {
    int slotIndex;
    char* name;
    spAttachment* attachment;
    spSkinEntry* next;
};

spSkin* spSkin_create(const char* name);
void spSkin_dispose(spSkin* skin);
// Enters the attachment (the skin owns it); an entry of the same slot and name is replaced.
void spSkin_setAttachment(spSkin* skin, int slotIndex, const char* name, spAttachment* attachment);

spSkeletonData* spSkeletonData_create();
spBoneData* spBoneData_create(int index, const char* name, spBoneData* parent);
spSlotData* spSlotData_create(int index, const char* name, spBoneData* bone);
spAnimation* spAnimation_create(const char* name, int timelinesCount);
spTimeline* spTimeline_create(spTimelineType type, int index, int framesCount);
void spTimeline_dispose(spTimeline* timeline);
// Floats per key of a timeline type (the time included).
int spTimeline_strideOf(spTimelineType type);
// The animation lasts until its last key.
void spAnimation_updateDuration(spAnimation* animation);
// Bezier curve of key `frame`.
void spTimeline_setBezier(spTimeline* timeline, int frame, float cx1, float cy1, float cx2, float cy2);

// Colour "rrggbbaa" (missing digits read as ff).
spColor spColorFromHex(const char* text);

// ---- the JSON tree the skeleton reader parses into
struct SpJson {
    enum Type { NUL, FALSE_, TRUE_, NUMBER, STRING, ARRAY, OBJECT };
    Type type;
    char* name;
    char* text;  // strings
    float number;
    int size;  // members of an array or object
    SpJson* child;
    SpJson* next;
};

// The tree of the text, or null (then *error points at the offending place).
SpJson* SpJson_parse(const char* text, const char** error);
void SpJson_dispose(SpJson* json);
SpJson* SpJson_get(const SpJson* object, const char* name);
float SpJson_float(const SpJson* object, const char* name, float fallback);
int SpJson_int(const SpJson* object, const char* name, int fallback);
const char* SpJson_string(const SpJson* object, const char* name, const char* fallback);

// ---- what both skeleton readers build through (SpineBuild.cpp)

// A linked mesh waiting for its parent, which may sit in a skin read later.
struct spLinkedMesh {
    spMeshAttachment* mesh;
    char* skin;  // null: the default skin
    int slotIndex;
    char* parent;
    spLinkedMesh* next;
};

struct spMeshGeometry {
    const float* uvs;
    int uvCount;  // floats
    const float* triangles;
    int triangleCount;
    const float* vertices;
    int vertexCount;  // floats, as stored in the file
    int hull;
};

struct spSkeletonBuilder {
    spAttachmentLoader* loader;
    float scale;
    spSkeletonData* data;
    spLinkedMesh* links;
    char* error;  // set on the first failure
};

void spBuilder_fail(spSkeletonBuilder* builder, const char* value1, const char* value2);
spAttachment* spBuilder_region(spSkeletonBuilder* builder, const char* name, const char* path, const float* placement,
                               spColor color);  // x, y, rotation, scaleX, scaleY, width, height
spAttachment* spBuilder_mesh(spSkeletonBuilder* builder, const char* name, const char* path, spColor color,
                             float width, float height, const spMeshGeometry& geometry);
spAttachment* spBuilder_linkedMesh(spSkeletonBuilder* builder, const char* name, const char* path, spColor color,
                                   float width, float height, const char* skin, int slotIndex, const char* parent);
// Resolves the linked meshes; false (error set) for a missing skin or parent.
bool spBuilder_link(spSkeletonBuilder* builder);
// The key's values: translate keys and rotate keys as stored; translate scaled by the builder.
void spBuilder_setKey(spSkeletonBuilder* builder, spTimeline* timeline, int key, float time, const float* values);
// The data when nothing failed; otherwise everything is disposed and the error kept.
spSkeletonData* spBuilder_finish(spSkeletonBuilder* builder);
// Takes the reader's error text: the builder's, or null.
void spBuilder_takeError(spSkeletonBuilder* builder, char** target);
