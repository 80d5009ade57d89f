// Runtime skeleton reader for JSON text.
#include "KSSpine/SpineInternal.h"

#include <string>
#include <vector>

namespace {

// Non-number items become 0 so each value keeps its position; a missing or non-array member gives
// an empty vector.
std::vector<float> Floats(const SpJson* array)
{
    std::vector<float> out;
    if (array && array->type == SpJson::ARRAY)
        for (const SpJson* item = array->child; item; item = item->next)
            out.push_back(item->type == SpJson::NUMBER ? item->number : 0.0f);
    return out;
}

spColor ColorOf(const SpJson* object)
{
    // A missing "color" reads as "ffffffff", opaque white.
    return spColorFromHex(SpJson_string(object, "color", "ffffffff"));
}

void ReadBones(spSkeletonBuilder* b, const SpJson* bones)
{
    spSkeletonData* data = b->data;
    data->bonesCount = bones ? bones->size : 0;
    // The pointer array comes zeroed, so entries never reached after a failure stay null for the
    // builder's cleanup.
    data->bones = spNewArray<spBoneData*>(data->bonesCount);
    if (data->bonesCount && !data->bones)
        spBuilder_fail(b, "Out of memory", nullptr);
    int i = 0;
    for (const SpJson* item = bones ? bones->child : nullptr; item && !b->error; item = item->next, ++i) {
        const char* parentName = SpJson_string(item, "parent", nullptr);
        spBoneData* parent = nullptr;
        if (parentName) {
            // Only earlier bones are searched, so a parent must come before its children: for
            // [root, arm with parent root], arm finds root at index 0, but the reverse order fails
            // with "Parent bone not found".
            for (int p = 0; p < i && !parent; ++p)
                if (!std::strcmp(data->bones[p]->name, parentName))
                    parent = data->bones[p];
            if (!parent) {
                spBuilder_fail(b, "Parent bone not found: ", parentName);
                break;
            }
        }
        spBoneData* bone = spBoneData_create(i, SpJson_string(item, "name", ""), parent);
        data->bones[i] = bone;
        if (!bone) {
            spBuilder_fail(b, "Out of memory", nullptr);
            break;
        }
        // Length and position are multiplied by the builder's scale; rotation, scale and shear are
        // kept as read.
        bone->length = SpJson_float(item, "length", 0) * b->scale;
        bone->x = SpJson_float(item, "x", 0) * b->scale;
        bone->y = SpJson_float(item, "y", 0) * b->scale;
        bone->rotation = SpJson_float(item, "rotation", 0);
        bone->scaleX = SpJson_float(item, "scaleX", 1);
        bone->scaleY = SpJson_float(item, "scaleY", 1);
        bone->shearX = SpJson_float(item, "shearX", 0);
        bone->shearY = SpJson_float(item, "shearY", 0);
    }
}

void ReadSlots(spSkeletonBuilder* b, const SpJson* slots)
{
    spSkeletonData* data = b->data;
    data->slotsCount = slots ? slots->size : 0;
    data->slots = spNewArray<spSlotData*>(data->slotsCount);
    if (data->slotsCount && !data->slots)
        spBuilder_fail(b, "Out of memory", nullptr);
    int i = 0;
    for (const SpJson* item = slots ? slots->child : nullptr; item && !b->error; item = item->next, ++i) {
        const char* boneName = SpJson_string(item, "bone", "");
        // The bone is looked up among all bones already read, so bones must be read before slots.
        spBoneData* bone = spSkeletonData_findBone(data, boneName);
        if (!bone) {
            spBuilder_fail(b, "Slot bone not found: ", boneName);
            break;
        }
        spSlotData* slot = spSlotData_create(i, SpJson_string(item, "name", ""), bone);
        data->slots[i] = slot;
        if (!slot)
            break;
        slot->color = ColorOf(item);
        // A missing "attachment" stays null instead of becoming an empty string.
        slot->attachmentName = spCopyString(SpJson_string(item, "attachment", nullptr));
    }
}

spAttachment* ReadAttachment(spSkeletonBuilder* b, const SpJson* item, int slotIndex)
{
    // The attachment's key in the skin is its member name, which is also the atlas path unless
    // "path" is given.
    const char* name = item->name;
    const char* path = SpJson_string(item, "path", name);
    const std::string type = SpJson_string(item, "type", "region");
    const spColor color = ColorOf(item);
    if (type == "region") {
        // Offsets and rotation default to 0, scale to 1 and size to 32 by 32, in the order
        // spBuilder_region reads them.
        const float placement[7] = {SpJson_float(item, "x", 0),      SpJson_float(item, "y", 0),
                                    SpJson_float(item, "rotation", 0), SpJson_float(item, "scaleX", 1),
                                    SpJson_float(item, "scaleY", 1),   SpJson_float(item, "width", 32),
                                    SpJson_float(item, "height", 32)};
        return spBuilder_region(b, name, path, placement, color);
    }
    const float width = SpJson_float(item, "width", 0), height = SpJson_float(item, "height", 0);
    if (type == "mesh") {
        // These vectors live only until this function returns, so the pointers in geometry are
        // valid just for the spBuilder_mesh call.
        const std::vector<float> uvs = Floats(SpJson_get(item, "uvs"));
        const std::vector<float> triangles = Floats(SpJson_get(item, "triangles"));
        const std::vector<float> vertices = Floats(SpJson_get(item, "vertices"));
        const spMeshGeometry geometry{uvs.data(),      static_cast<int>(uvs.size()),
                                      triangles.data(), static_cast<int>(triangles.size()),
                                      vertices.data(),  static_cast<int>(vertices.size()),
                                      SpJson_int(item, "hull", 0)};
        return spBuilder_mesh(b, name, path, color, width, height, geometry);
    }
    // The skin and parent names go to the builder as text; spBuilder_link resolves them later,
    // since the parent may sit in a skin read after this one.
    if (type == "linkedmesh")
        return spBuilder_linkedMesh(b, name, path, color, width, height, SpJson_string(item, "skin", nullptr),
                                    slotIndex, SpJson_string(item, "parent", nullptr));
    spBuilder_fail(b, "Unknown attachment type: ", type.c_str());
    return nullptr;
}

void ReadSkins(spSkeletonBuilder* b, const SpJson* skins)
{
    spSkeletonData* data = b->data;
    data->skinsCount = skins ? skins->size : 0;
    data->skins = spNewArray<spSkin*>(data->skinsCount);
    if (data->skinsCount && !data->skins)
        spBuilder_fail(b, "Out of memory", nullptr);
    int i = 0;
    for (const SpJson* item = skins ? skins->child : nullptr; item && !b->error; item = item->next, ++i) {
        // A skin without a name is called "default", and whichever skin ends up named "default"
        // becomes defaultSkin.
        spSkin* skin = spSkin_create(SpJson_string(item, "name", "default"));
        data->skins[i] = skin;
        if (!skin)
            break;
        if (!std::strcmp(skin->name, "default"))
            data->defaultSkin = skin;
        const SpJson* slots = SpJson_get(item, "attachments");
        for (const SpJson* slot = slots ? slots->child : nullptr; slot && !b->error; slot = slot->next) {
            // Skins find slots by name, which is why slots are read before skins.
            const spSlotData* slotData = spSkeletonData_findSlot(data, slot->name);
            if (!slotData) {
                spBuilder_fail(b, "Skin slot not found: ", slot->name);
                break;
            }
            // An attachment the builder refuses comes back null and is not entered; its error ends
            // both loops.
            for (const SpJson* att = slot->child; att && !b->error; att = att->next)
                if (spAttachment* attachment = ReadAttachment(b, att, slotData->index))
                    spSkin_setAttachment(skin, slotData->index, att->name, attachment);
        }
    }
}

// The keys of one timeline from a JSON array; values by member names.
spTimeline* ReadKeys(spSkeletonBuilder* b, const SpJson* keys, spTimelineType type, int index)
{
    // One key per member of the JSON array.
    spTimeline* timeline = spTimeline_create(type, index, keys->size);
    if (!timeline)
        return nullptr;
    int k = 0;
    for (const SpJson* key = keys->child; key; key = key->next, ++k) {
        float values[4] = {0, 0, 0, 0};
        // Missing x or y read as 1 for scale keys and as 0 for translate and shear keys.
        const float unit = type == SP_TIMELINE_SCALE ? 1.0f : 0.0f;
        switch (type) {
        case SP_TIMELINE_ROTATE:
            values[0] = SpJson_float(key, "angle", 0);
            break;
        case SP_TIMELINE_COLOR: {
            const spColor c = ColorOf(key);
            values[0] = c.r, values[1] = c.g, values[2] = c.b, values[3] = c.a;
            break;
        }
        case SP_TIMELINE_ATTACHMENT:
            // Attachment keys store only a name; their values stay zero.
            timeline->attachmentNames[k] = spCopyString(SpJson_string(key, "name", nullptr));
            break;
        default:
            values[0] = SpJson_float(key, "x", unit);
            values[1] = SpJson_float(key, "y", unit);
            break;
        }
        // A key without "time" sits at 0.
        spBuilder_setKey(b, timeline, k, SpJson_float(key, "time", 0), values);
        const SpJson* curve = SpJson_get(key, "curve");
        // Key k's curve data starts at curves[k * 5]; "stepped" marks that first float.
        if (curve && curve->type == SpJson::STRING && !std::strcmp(curve->text, "stepped"))
            timeline->curves[k * 5] = SP_CURVE_STEPPED;
        else if (curve && curve->type == SpJson::ARRAY) {
            const std::vector<float> c = Floats(curve);
            // Only an array of exactly four numbers sets a Bezier; anything else leaves the curve
            // spTimeline_create gave.
            if (c.size() == 4)
                spTimeline_setBezier(timeline, k, c[0], c[1], c[2], c[3]);
        }
    }
    return timeline;
}

void ReadAnimations(spSkeletonBuilder* b, const SpJson* animations)
{
    spSkeletonData* data = b->data;
    data->animationsCount = animations ? animations->size : 0;
    data->animations = spNewArray<spAnimation*>(data->animationsCount);
    if (data->animationsCount && !data->animations)
        spBuilder_fail(b, "Out of memory", nullptr);
    int i = 0;
    for (const SpJson* item = animations ? animations->child : nullptr; item && !b->error; item = item->next, ++i) {
        // The index into this list is cast straight to spTimelineType, so its order has to match
        // that enum's first four values.
        static const char* const boneKinds[] = {"rotate", "translate", "scale", "shear"};
        std::vector<spTimeline*> timelines;
        const SpJson* bones = SpJson_get(item, "bones");
        for (const SpJson* bone = bones ? bones->child : nullptr; bone && !b->error; bone = bone->next) {
            const spBoneData* boneData = spSkeletonData_findBone(data, bone->name);
            if (!boneData) {
                spBuilder_fail(b, "Bone not found: ", bone->name);
                break;
            }
            // Unknown timeline names and non-array entries are skipped silently, whereas an
            // unknown bone fails the whole read.
            for (const SpJson* keys = bone->child; keys; keys = keys->next) {
                int kind = 0;
                while (kind < 4 && std::strcmp(keys->name, boneKinds[kind]))
                    ++kind;
                if (kind < 4 && keys->type == SpJson::ARRAY)
                    timelines.push_back(ReadKeys(b, keys, static_cast<spTimelineType>(kind), boneData->index));
            }
        }
        const SpJson* slots = SpJson_get(item, "slots");
        for (const SpJson* slot = slots ? slots->child : nullptr; slot && !b->error; slot = slot->next) {
            const spSlotData* slotData = spSkeletonData_findSlot(data, slot->name);
            if (!slotData) {
                spBuilder_fail(b, "Slot not found: ", slot->name);
                break;
            }
            for (const SpJson* keys = slot->child; keys; keys = keys->next) {
                if (keys->type != SpJson::ARRAY)
                    continue;
                if (!std::strcmp(keys->name, "attachment"))
                    timelines.push_back(ReadKeys(b, keys, SP_TIMELINE_ATTACHMENT, slotData->index));
                else if (!std::strcmp(keys->name, "color"))
                    timelines.push_back(ReadKeys(b, keys, SP_TIMELINE_COLOR, slotData->index));
            }
        }
        // The animation is created after all its timelines so their count is known; if creation
        // fails, the gathered timelines are disposed instead.
        spAnimation* animation = spAnimation_create(item->name, static_cast<int>(timelines.size()));
        data->animations[i] = animation;
        for (size_t t = 0; t < timelines.size(); ++t) {
            if (animation && animation->timelines)
                animation->timelines[t] = timelines[t];
            else
                spTimeline_dispose(timelines[t]);
        }
    }
}

}  // namespace

// ownsLoader is set, so disposing the reader also disposes the loader given here.
spSkeletonJson* spSkeletonJson_createWithLoader(spAttachmentLoader* loader)
{
    spSkeletonJson* json = spNew<spSkeletonJson>();
    if (!json)
        return nullptr;
    json->scale = 1.0f;
    json->attachmentLoader = loader;
    json->ownsLoader = 1;
    return json;
}

void spSkeletonJson_dispose(spSkeletonJson* json)
{
    if (!json)
        return;
    if (json->ownsLoader)
        spAttachmentLoader_dispose(json->attachmentLoader);
    // Freeing a null error returns at once in _spFree.
    _spFree(json->error);
    _spFree(json);
}

void spSkeletonJson_setError(spSkeletonJson* json, const char* value1, const char* value2)
{
    spSetJoined(&json->error, value1, value2);
}

spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* json, const char* text)
{
    if (!json)
        return nullptr;
    // Clearing the previous error makes json->error describe only this read.
    _spFree(json->error);
    json->error = nullptr;
    const char* where = nullptr;
    SpJson* root = text ? SpJson_parse(text, &where) : nullptr;
    if (!root || root->type != SpJson::OBJECT) {
        // Quotes up to 32 characters of text from the point where parsing stopped, or "start" when
        // no position is known.
        spSkeletonJson_setError(json, "Invalid skeleton JSON at: ",
                                where ? std::string(where).substr(0, 32).c_str() : "start");
        SpJson_dispose(root);
        return nullptr;
    }
    spSkeletonBuilder builder{json->attachmentLoader, json->scale, spSkeletonData_create(), nullptr, nullptr};
    if (!builder.data) {
        SpJson_dispose(root);
        spSkeletonJson_setError(json, "Out of memory", nullptr);
        return nullptr;
    }
    // Order matters: slots need bones, skins need slots, animations need both, and each step runs
    // only while no error is set.
    ReadBones(&builder, SpJson_get(root, "bones"));
    if (!builder.error)
        ReadSlots(&builder, SpJson_get(root, "slots"));
    if (!builder.error)
        ReadSkins(&builder, SpJson_get(root, "skins"));
    if (!builder.error)
        ReadAnimations(&builder, SpJson_get(root, "animations"));
    SpJson_dispose(root);
    // finish disposes the partial data when an error was set; takeError then moves the builder's
    // text into json->error.
    spSkeletonData* data = spBuilder_finish(&builder);
    spBuilder_takeError(&builder, &json->error);
    return data;
}
