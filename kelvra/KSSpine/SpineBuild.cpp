// What both skeleton readers share: attachments from their values, linked meshes, keys and
// failure.
#include "KSSpine/SpineInternal.h"

#include <string>

// Records only the first failure; later calls leave the message as it is. The earliest cause is
// therefore the one reported.
void spBuilder_fail(spSkeletonBuilder* builder, const char* value1, const char* value2)
{
    if (!builder->error)
        spSetJoined(&builder->error, value1, value2);
}

namespace {

spAttachment* Loaded(spSkeletonBuilder* builder, spAttachmentType type, const char* name, const char* path)
{
    // Without a path, the attachment name is used as the atlas lookup path.
    spAttachment* attachment = spAttachmentLoader_createAttachment(builder->loader, type, name, path ? path : name);
    if (!attachment)
        spBuilder_fail(builder, builder->loader->error1 ? builder->loader->error1 : "Cannot load attachment: ",
                       builder->loader->error2 ? builder->loader->error2 : name);
    return attachment;
}

}  // namespace

spAttachment* spBuilder_region(spSkeletonBuilder* builder, const char* name, const char* path, const float* placement,
                               spColor color)
{
    spAttachment* attachment = Loaded(builder, SP_ATTACHMENT_REGION, name, path);
    if (!attachment)
        return nullptr;
    auto* region = reinterpret_cast<spRegionAttachment*>(attachment);
    // Position and size are multiplied by the loader scale; rotation and the scale factors are
    // not.
    const float s = builder->scale;
    region->x = placement[0] * s;
    region->y = placement[1] * s;
    region->rotation = placement[2];
    region->scaleX = placement[3];
    region->scaleY = placement[4];
    region->width = placement[5] * s;
    region->height = placement[6] * s;
    region->color = color;
    // The corners are computed before the UVs. Both need the atlas region the loader stored in
    // rendererObject.
    spRegionAttachment_updateOffset(region);
    spRegionAttachment_setUVs(region, static_cast<spAtlasRegion*>(region->rendererObject));
    return attachment;
}

spAttachment* spBuilder_mesh(spSkeletonBuilder* builder, const char* name, const char* path, spColor color,
                             float width, float height, const spMeshGeometry& g)
{
    // UVs come in x,y pairs and triangles in index triples. Five UV floats or seven indices reject
    // the mesh before anything is loaded.
    if (g.uvCount % 2 || g.triangleCount % 3) {
        spBuilder_fail(builder, "Malformed mesh: ", name);
        return nullptr;
    }
    spAttachment* attachment = Loaded(builder, SP_ATTACHMENT_MESH, name, path);
    if (!attachment)
        return nullptr;
    auto* mesh = reinterpret_cast<spMeshAttachment*>(attachment);
    const float s = builder->scale;
    mesh->color = color;
    mesh->width = width * s;
    mesh->height = height * s;
    // Stored doubled, as a count of floats rather than vertices. WriteAttachment halves it again.
    mesh->hullLength = g.hull * 2;
    // worldVerticesLength is two floats per vertex, the same count as the UVs.
    mesh->super.worldVerticesLength = g.uvCount;
    mesh->regionUVs = spNewArray<float>(g.uvCount);
    for (int i = 0; mesh->regionUVs && i < g.uvCount; ++i)
        mesh->regionUVs[i] = g.uvs[i];
    mesh->trianglesCount = g.triangleCount;
    mesh->triangles = spNewArray<unsigned short>(g.triangleCount);
    bool ok = true;
    for (int i = 0; mesh->triangles && i < g.triangleCount; ++i) {
        const float index = g.triangles[i];
        // Each index must name a vertex: 8 UV floats make 4 vertices, so indices 0 to 3 pass and 4
        // fails. A failure is only remembered here and is handled after all arrays are built.
        ok = ok && index >= 0 && index < g.uvCount / 2;
        mesh->triangles[i] = static_cast<unsigned short>(index);
    }
    // Equal lengths mean one x,y pair per vertex with no weights. Any other length is read as the
    // weighted form.
    if (g.vertexCount == g.uvCount) {
        mesh->super.verticesCount = g.vertexCount;
        mesh->super.vertices = spNewArray<float>(g.vertexCount);
        for (int i = 0; mesh->super.vertices && i < g.vertexCount; ++i)
            mesh->super.vertices[i] = g.vertices[i] * s;
    } else {
        // Weighted: per vertex a bone count, then per bone its index, x, y and weight. A count is
        // checked against the values left as a float: a cast of one past int, or not a number, is
        // undefined, and four times a large one overflows.
        int bones = 0, values = 0;
        // First pass, sizing only. Example: 2 vertices (4 UV floats), one bone each, input
        // {1,b,x,y,w, 1,b,x,y,w} of 10 values. At i=0 the count 1 is at most (10-0-1)/4 = 2. At
        // i=5 it is at most (10-5-1)/4 = 1. Then i ends at 10, which equals vertexCount, giving
        // bones 4 and values 6.
        for (int i = 0, v = 0; ok && v < g.uvCount / 2; ++v) {
            const float count = i < g.vertexCount ? g.vertices[i] : -1.0f;
            ok = count >= 0 && count <= static_cast<float>((g.vertexCount - i - 1) / 4);
            const int n = ok ? static_cast<int>(count) : 0;
            i += 1 + n * 4;
            bones += 1 + n;
            values += n * 3;
            // The last vertex must use up exactly the remaining values; any leftover makes the
            // mesh malformed.
            if (v == g.uvCount / 2 - 1)
                ok = ok && i == g.vertexCount;
        }
        // The sizes from the first pass let the second pass fill both arrays without growing them.
        mesh->super.bonesCount = bones;
        mesh->super.bones = spNewArray<int>(bones);
        mesh->super.verticesCount = values;
        mesh->super.vertices = spNewArray<float>(values);
        for (int i = 0, b = 0, f = 0; ok && mesh->super.bones && mesh->super.vertices && i < g.vertexCount;) {
            const int n = static_cast<int>(g.vertices[i++]);
            mesh->super.bones[b++] = n;
            for (int k = 0; k < n; ++k, i += 4) {
                const float index = g.vertices[i];
                // Each bone index must name an existing bone of the data being built.
                ok = ok && index >= 0 && index < static_cast<float>(builder->data->bonesCount);
                const int bone = ok ? static_cast<int>(index) : 0;
                mesh->super.bones[b++] = bone;
                mesh->super.vertices[f++] = g.vertices[i + 1] * s;
                mesh->super.vertices[f++] = g.vertices[i + 2] * s;
                // The weight is not scaled.
                mesh->super.vertices[f++] = g.vertices[i + 3];
            }
        }
    }
    if (!ok) {
        // Disposing frees every array already allocated, because the mesh has no parent yet.
        spAttachment_dispose(attachment);
        spBuilder_fail(builder, "Malformed mesh: ", name);
        return nullptr;
    }
    // The rendering coordinates are derived from the region UVs and the atlas region.
    spMeshAttachment_updateUVs(mesh);
    return attachment;
}

spAttachment* spBuilder_linkedMesh(spSkeletonBuilder* builder, const char* name, const char* path, spColor color,
                                   float width, float height, const char* skin, int slotIndex, const char* parent)
{
    if (!parent) {
        spBuilder_fail(builder, "Linked mesh without parent: ", name);
        return nullptr;
    }
    spAttachment* attachment = Loaded(builder, SP_ATTACHMENT_LINKED_MESH, name, path);
    // The link is kept on the builder because the parent may sit in a skin not yet read.
    // spBuilder_link resolves it at the end.
    spLinkedMesh* link = spNew<spLinkedMesh>();
    if (!attachment || !link) {
        spAttachment_dispose(attachment);
        _spFree(link);
        return nullptr;
    }
    auto* mesh = reinterpret_cast<spMeshAttachment*>(attachment);
    mesh->color = color;
    // Only the size is set here; the geometry comes from the parent when the link is resolved.
    mesh->width = width * builder->scale;
    mesh->height = height * builder->scale;
    link->mesh = mesh;
    link->skin = spCopyString(skin);
    link->slotIndex = slotIndex;
    link->parent = spCopyString(parent);
    // New links go at the head of the list, so they are resolved in reverse order of reading.
    link->next = builder->links;
    builder->links = link;
    return attachment;
}

bool spBuilder_link(spSkeletonBuilder* builder)
{
    // Stops at the first error. Links left unresolved are still freed below.
    for (spLinkedMesh* link = builder->links; link && !builder->error; link = link->next) {
        // A link without a skin name looks in the default skin.
        const spSkin* skin = link->skin ? spSkeletonData_findSkin(builder->data, link->skin) : builder->data->defaultSkin;
        if (!skin) {
            spBuilder_fail(builder, "Skin not found: ", link->skin ? link->skin : "default");
            break;
        }
        spAttachment* parent = spSkin_getAttachment(skin, link->slotIndex, link->parent);
        // The parent must be a plain mesh in the same slot, so a linked mesh cannot serve as a
        // parent.
        if (!parent || parent->type != SP_ATTACHMENT_MESH) {
            spBuilder_fail(builder, "Parent mesh not found: ", link->parent);
            break;
        }
        spMeshAttachment_setParentMesh(link->mesh, reinterpret_cast<spMeshAttachment*>(parent));
    }
    // Every link is freed in every case, so the builder holds no links after this call. The meshes
    // themselves belong to their skins.
    while (builder->links) {
        spLinkedMesh* next = builder->links->next;
        _spFree(builder->links->skin);
        _spFree(builder->links->parent);
        _spFree(builder->links);
        builder->links = next;
    }
    return !builder->error;
}

void spBuilder_setKey(spSkeletonBuilder* builder, spTimeline* timeline, int key, float time, const float* values)
{
    const int stride = timeline->frameStride;
    float* frame = timeline->frames + key * stride;
    frame[0] = time;
    // Only translate timelines hold distances, so only their values take the loader scale. Values
    // of every other type stay as read.
    const float s = timeline->type == SP_TIMELINE_TRANSLATE ? builder->scale : 1.0f;
    // values must hold at least frameStride - 1 entries.
    for (int i = 1; i < stride; ++i)
        frame[i] = values[i - 1] * s;
}

spSkeletonData* spBuilder_finish(spSkeletonBuilder* builder)
{
    // Linking runs first, so a missing parent records its error and the key checks below are
    // skipped.
    spBuilder_link(builder);
    // Keys must run forward in time.
    for (int a = 0; !builder->error && a < builder->data->animationsCount; ++a) {
        spAnimation* animation = builder->data->animations[a];
        for (int t = 0; animation && t < animation->timelinesCount; ++t) {
            const spTimeline* timeline = animation->timelines[t];
            for (int k = 1; timeline && k < timeline->framesCount; ++k)
                if (timeline->frames[k * timeline->frameStride] < timeline->frames[(k - 1) * timeline->frameStride])
                    spBuilder_fail(builder, "Keys out of order in animation: ", animation->name);
        }
        if (animation)
            spAnimation_updateDuration(animation);
    }
    // On any error, including one recorded before this call, the partial data is freed and null is
    // returned.
    if (builder->error) {
        spSkeletonData_dispose(builder->data);
        builder->data = nullptr;
    }
    return builder->data;
}

void spBuilder_takeError(spSkeletonBuilder* builder, char** target)
{
    // The message moves to target, whose previous string is freed first. The builder is left
    // without one.
    _spFree(*target);
    *target = builder->error;
    builder->error = nullptr;
}
