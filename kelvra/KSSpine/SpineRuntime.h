// The skeletal-animation runtime the engine's skeleton units play: atlases, skeleton data read
// from JSON or binary files, skeletons with bones and slots, skins, region and mesh attachments
// and animation timelines. Memory, files and page textures are reached only through the six
// hooks at the end, which the engine supplies.
//
// Atlas text: pages separated by blank lines. A page starts with its image file name, then
// "key: value" lines ("size: w,h", "format:", "filter: min,mag", "repeat: none|x|y|xy"); then
// regions, each a name line followed by indented "key: value" lines: "rotate: true|false",
// "xy: x,y", "size: w,h", "split: l,r,t,b", "pad: l,r,t,b", "orig: w,h", "offset: x,y",
// "index: n". A rotated region is stored turned 90 degrees clockwise on its page (its page
// rectangle is size h x w).
//
// Skeleton JSON: an object with
//   "bones": [{"name", "parent", "length", "x", "y", "rotation", "scaleX", "scaleY", "shearX",
//             "shearY"}], parents before children;
//   "slots": [{"name", "bone", "color" ("rrggbbaa"), "attachment"}], in draw order;
//   "skins": [{"name", "attachments": {slot: {name: attachment}}}]; an attachment has "type"
//     ("region" default, "mesh", "linkedmesh"), "path" (default: its name), "color" and
//     region: "x", "y", "rotation", "scaleX", "scaleY", "width", "height";
//     mesh: "uvs", "triangles", "vertices", "hull", "width", "height"; the vertices are x, y
//       pairs when there are as many as uvs, else weighted: per vertex a bone count, then per
//       bone its index, x, y and weight;
//     linkedmesh: "skin" (default: the default skin), "parent" (a mesh on the same slot),
//       "width", "height";
//   "animations": {name: {"bones": {bone: {"rotate": [{"time", "angle"}], "translate" |
//     "scale" | "shear": [{"time", "x", "y"}]}}, "slots": {slot: {"attachment": [{"time",
//     "name"}], "color": [{"time", "color"}]}}}}; a key may carry "curve": "stepped" or
//     [cx1, cy1, cx2, cy2] (a Bezier from (0, 0) to (1, 1)) for the span to the next key.
//   Unknown members are ignored. Lengths, positions and sizes are multiplied by the reader's
//   scale. Rotate keys are added to the setup rotation, translate and shear keys to the setup
//   values, scale keys multiply the setup scale. An animation lasts until its last key.
//
// Skeleton binary (".skel"): the same content in a fixed little-endian layout. Integers are
// int32, floats IEEE single, colours four bytes r, g, b, a, strings an int32 byte count (-1
// for none) and the bytes. "KSKB", version 1; bones (count; name, parent index or -1, length,
// x, y, rotation, scaleX, scaleY, shearX, shearY); slots (count; name, bone index, colour,
// attachment name); skins (count; name, entry count; per entry slot index, name, type byte
// (0 region, 2 mesh, 3 linked mesh), path, colour, then region: x, y, rotation, scaleX,
// scaleY, width, height; mesh: width, height, hull, uv count and uvs, triangle count and
// triangles (uint16), vertex value count and values as the JSON array; linked mesh: width,
// height, skin name, parent name); animations (count; name, timeline count; per timeline a
// type byte (spTimelineType), bone or slot index, key count; per key the time, the values
// (1 for rotate, 2 for translate, scale, shear, a colour, or an attachment name) and a curve
// byte (0 linear, 1 stepped, 2 Bezier followed by its four floats)). Values are stored
// unscaled; the reader's scale applies as for JSON.
//
// Left out: constraints (IK, transform, path), events, deform timelines, draw-order timelines,
// clipping, bounding-box, path and point attachments, animation mixing.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- atlases

enum spAtlasFormat { SP_ATLAS_UNKNOWN_FORMAT, SP_ATLAS_ALPHA, SP_ATLAS_INTENSITY, SP_ATLAS_LUMINANCE_ALPHA,
                     SP_ATLAS_RGB565, SP_ATLAS_RGBA4444, SP_ATLAS_RGB888, SP_ATLAS_RGBA8888 };
enum spAtlasFilter { SP_ATLAS_UNKNOWN_FILTER, SP_ATLAS_NEAREST, SP_ATLAS_LINEAR, SP_ATLAS_MIPMAP };
enum spAtlasWrap { SP_ATLAS_MIRROREDREPEAT, SP_ATLAS_CLAMPTOEDGE, SP_ATLAS_REPEAT };

struct spAtlas;

struct spAtlasPage {
    const spAtlas* atlas;
    char* name;
    spAtlasFormat format;
    spAtlasFilter minFilter, magFilter;
    spAtlasWrap uWrap, vWrap;
    void* rendererObject;  // the page texture, from _spAtlasPage_createTexture
    int width, height;
    spAtlasPage* next;
};

struct spAtlasRegion {
    char* name;
    int x, y, width, height;
    float u, v, u2, v2;
    int offsetX, offsetY;
    int originalWidth, originalHeight;
    int index;
    int rotate;  // degrees: 0 or 90
    int* splits;  // 4 values, or null
    int* pads;    // 4 values, or null
    spAtlasPage* page;
    spAtlasRegion* next;
};

struct spAtlas {
    spAtlasPage* pages;
    spAtlasRegion* regions;
    void* rendererObject;
};

// An atlas from atlas text (pages' images under dir); null for malformed text.
spAtlas* spAtlas_create(const char* data, int length, const char* dir, void* rendererObject);
// Disposes pages (their textures through the hook), regions and the atlas. Null is ignored.
void spAtlas_dispose(spAtlas* atlas);
// A new page named `name` with no texture, for atlases built by hand; the caller links it.
spAtlasPage* spAtlasPage_create(spAtlas* atlas, const char* name);
void spAtlasPage_dispose(spAtlasPage* page);
// The first region of that name, or null.
spAtlasRegion* spAtlas_findRegion(const spAtlas* atlas, const char* name);

// ---- skeleton data

struct spColor {
    float r, g, b, a;
};

struct spBoneData {
    int index;
    char* name;
    spBoneData* parent;
    float length;
    float x, y, rotation, scaleX, scaleY, shearX, shearY;
};

struct spSlotData {
    int index;
    char* name;
    spBoneData* boneData;
    char* attachmentName;  // setup attachment, or null
    spColor color;
};

enum spAttachmentType { SP_ATTACHMENT_REGION = 0, SP_ATTACHMENT_BOUNDING_BOX = 1, SP_ATTACHMENT_MESH = 2,
                        SP_ATTACHMENT_LINKED_MESH = 3 };

struct spAttachment {
    char* name;
    spAttachmentType type;
};

// Corners, as pairs in offset and uvs: bottom-left, top-left, top-right, bottom-right.
struct spRegionAttachment {
    spAttachment super;
    char* path;
    float x, y, scaleX, scaleY, rotation, width, height;
    spColor color;
    void* rendererObject;  // the spAtlasRegion
    float offset[8];
    float uvs[8];
};

struct spVertexAttachment {
    spAttachment super;
    int bonesCount;
    int* bones;  // weighted: per vertex its bone count, then the bone indices; null otherwise
    int verticesCount;
    float* vertices;  // x, y per vertex; weighted: x, y, weight per bone of each vertex
    int worldVerticesLength;  // 2 per vertex
};

struct spMeshAttachment {
    spVertexAttachment super;
    void* rendererObject;  // the spAtlasRegion
    char* path;
    float* regionUVs;  // in the region, 0 to 1
    float* uvs;        // on the page
    int trianglesCount;
    unsigned short* triangles;
    spColor color;
    int hullLength;
    float width, height;
    spMeshAttachment* parentMesh;  // a linked mesh shares its parent's geometry
};

struct spSkinEntry;

struct spSkin {
    char* name;
    spSkinEntry* entries;
};

enum spTimelineType { SP_TIMELINE_ROTATE = 0, SP_TIMELINE_TRANSLATE = 1, SP_TIMELINE_SCALE = 2, SP_TIMELINE_SHEAR = 3,
                      SP_TIMELINE_ATTACHMENT = 4, SP_TIMELINE_COLOR = 5 };
enum spCurveType { SP_CURVE_LINEAR = 0, SP_CURVE_STEPPED = 1, SP_CURVE_BEZIER = 2 };

struct spTimeline {
    spTimelineType type;
    int index;        // bone index, or slot index for attachment and colour timelines
    int framesCount;
    int frameStride;  // floats per key: time then the values
    float* frames;
    float* curves;    // per key: curve type, then cx1, cy1, cx2, cy2
    char** attachmentNames;  // attachment timelines: per key, or null for none
};

struct spAnimation {
    char* name;
    float duration;
    int timelinesCount;
    spTimeline** timelines;
};

struct spSkeletonData {
    int bonesCount;
    spBoneData** bones;
    int slotsCount;
    spSlotData** slots;
    int skinsCount;
    spSkin** skins;
    spSkin* defaultSkin;
    int animationsCount;
    spAnimation** animations;
};

void spSkeletonData_dispose(spSkeletonData* data);
spBoneData* spSkeletonData_findBone(const spSkeletonData* data, const char* name);
spSlotData* spSkeletonData_findSlot(const spSkeletonData* data, const char* name);
spSkin* spSkeletonData_findSkin(const spSkeletonData* data, const char* name);
spAnimation* spSkeletonData_findAnimation(const spSkeletonData* data, const char* name);

spAttachment* spSkin_getAttachment(const spSkin* skin, int slotIndex, const char* name);

// ---- attachment loading

struct spAttachmentLoader {
    spAtlas* atlas;  // not owned
    char* error1;
    char* error2;
};

spAttachmentLoader* spAtlasAttachmentLoader_create(spAtlas* atlas);
void spAttachmentLoader_dispose(spAttachmentLoader* loader);

// ---- readers

struct spSkeletonJson {
    float scale;
    spAttachmentLoader* attachmentLoader;
    int ownsLoader;
    char* error;  // why the last read failed, or null
};

spSkeletonJson* spSkeletonJson_createWithLoader(spAttachmentLoader* loader);  // owns the loader
void spSkeletonJson_dispose(spSkeletonJson* json);
// The skeleton data of JSON text, or null with `error` set.
spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* json, const char* text);
void spSkeletonJson_setError(spSkeletonJson* json, const char* value1, const char* value2);

struct spSkeletonBinary {
    float scale;
    spAttachmentLoader* attachmentLoader;
    int ownsLoader;
    char* error;
};

spSkeletonBinary* spSkeletonBinary_createWithLoader(spAttachmentLoader* loader);  // owns the loader
void spSkeletonBinary_dispose(spSkeletonBinary* binary);
spSkeletonData* spSkeletonBinary_readSkeletonData(spSkeletonBinary* binary, const unsigned char* data, int length);
void spSkeletonBinary_setError(spSkeletonBinary* binary, const char* value1, const char* value2);
// The binary form of skeleton data (for tools and tests): a hook block of *length bytes.
unsigned char* spSkeletonBinary_write(const spSkeletonData* data, int* length);

// ---- skeletons

struct spSkeleton;

struct spBone {
    spBoneData* data;
    spSkeleton* skeleton;
    spBone* parent;
    float x, y, rotation, scaleX, scaleY, shearX, shearY;
    float a, b, worldX;
    float c, d, worldY;
};

struct spSlot {
    spSlotData* data;
    spBone* bone;
    spColor color;
    spAttachment* attachment;
};

struct spSkeleton {
    spSkeletonData* data;
    int bonesCount;
    spBone** bones;
    spBone* root;
    int slotsCount;
    spSlot** slots;
    spSlot** drawOrder;
    spSkin* skin;
    spColor color;
    float scaleX, scaleY;
    float x, y;
};

spSkeleton* spSkeleton_create(spSkeletonData* data);
void spSkeleton_dispose(spSkeleton* skeleton);
void spSkeleton_setToSetupPose(spSkeleton* skeleton);
void spSkeleton_setBonesToSetupPose(spSkeleton* skeleton);
void spSkeleton_setSlotsToSetupPose(spSkeleton* skeleton);
// Every bone's world transform, parents first.
void spSkeleton_updateWorldTransform(const spSkeleton* skeleton);
// The attachment of that name for the slot: the skeleton's skin first, then the default skin.
spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton* skeleton, int slotIndex, const char* name);

// ---- animation

enum spMixBlend { SP_MIX_BLEND_SETUP, SP_MIX_BLEND_FIRST, SP_MIX_BLEND_REPLACE, SP_MIX_BLEND_ADD };
enum spMixDirection { SP_MIX_DIRECTION_IN, SP_MIX_DIRECTION_OUT };

struct spEvent;

// Poses the timeline's bone or slot at `time` (events are not kept: firedEvents is ignored).
void spTimeline_apply(const spTimeline* timeline, spSkeleton* skeleton, float lastTime, float time,
                      spEvent** firedEvents, int* eventsCount, float alpha, spMixBlend blend,
                      spMixDirection direction);
// The eased fraction of the span after key `frame` at linear fraction `percent`.
float spTimeline_getCurvePercent(const spTimeline* timeline, int frame, float percent);

// ---- attachment geometry

// The region's four corners by the bone's world transform into worldVertices, `stride` floats
// apart from `offset`.
void spRegionAttachment_computeWorldVertices(const spRegionAttachment* self, const spBone* bone, float* worldVertices,
                                             int offset, int stride);
// `count` floats of world vertices from value `start` (both in x, y units) of the slot's
// attachment, weighted by its bones or by the slot's bone, `stride` floats apart.
void spVertexAttachment_computeWorldVertices(const spVertexAttachment* self, const spSlot* slot, int start, int count,
                                             float* worldVertices, int offset, int stride);

// ---- hooks the engine supplies

void* _spMalloc(size_t size);
void* _spRealloc(void* block, size_t size);
void _spFree(void* block);
// The whole file in a new hook block with one zero byte after it; null (length 0) on failure.
char* _spUtil_readFile(const char* path, int* length);
void _spAtlasPage_createTexture(spAtlasPage* page, const char* path);
void _spAtlasPage_disposeTexture(spAtlasPage* page);
