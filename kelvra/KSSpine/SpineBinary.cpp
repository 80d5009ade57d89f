// Runtime skeleton reader for the binary form, and its writer.
#include "KSSpine/SpineInternal.h"

#include <string>
#include <vector>

namespace {

// Four bytes at the start of every binary skeleton: Read compares them byte by byte, and
// spSkeletonBinary_write copies them first.
const char kMagic[4] = {'K', 'S', 'K', 'B'};
// Written right after the magic as a little-endian int. Read rejects any other value with the same
// message it gives for a wrong magic.
const int kVersion = 1;

// Cursor over the caller's bytes. Failure is sticky: once a read runs past end or a check sets
// failed, every later read yields zeros. Parsing code can therefore read a whole record and test
// failed once afterwards.
struct Input {
    const unsigned char* p;
    const unsigned char* end;
    bool failed;

    // Copies size bytes and advances p. On a shortfall it marks failure and zero-fills out
    // instead, leaving p where it was.
    bool Take(void* out, size_t size)
    {
        if (failed || static_cast<size_t>(end - p) < size) {
            failed = true;
            std::memset(out, 0, size);
            return false;
        }
        std::memcpy(out, p, size);
        p += size;
        return true;
    }
    int Int()
    {
        unsigned char b[4];
        Take(b, 4);
        // Little-endian order: bytes 01 02 00 00 give 0x0201, which is 513.
        return static_cast<int>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    }
    float Float()
    {
        // Reuses the int decoding and reinterprets the same four bytes as a float bit pattern,
        // matching Output::Float.
        const uint32_t bits = static_cast<uint32_t>(Int());
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    unsigned char Byte()
    {
        unsigned char b = 0;
        Take(&b, 1);
        return b;
    }
    // A count that the rest of the input can hold (each item at least `least` bytes).
    int Count(int least)
    {
        const int n = Int();
        // Rejects a count whose minimum size cannot fit in what is left, before any array of that
        // size is allocated. With 100 bytes left and least 40, a count of 3 needs 120 and fails.
        // The product is done in size_t, so a large count cannot wrap an int.
        if (n < 0 || static_cast<size_t>(n) * static_cast<size_t>(least) > static_cast<size_t>(end - p))
            failed = true;
        // After any failure the count is 0, so callers allocate nothing and their loops do not
        // run.
        return failed ? 0 : n;
    }
    // false for none (-1); the text otherwise.
    bool String(std::string& out)
    {
        const int n = Int();
        out.clear();
        // A length of -1 is the writer's encoding of a null string and is not a failure. A read
        // that has already failed also reports no text.
        if (n == -1 || failed)
            return false;
        // Any other negative length, or one longer than the bytes left, marks the input failed.
        if (n < 0 || static_cast<size_t>(n) > static_cast<size_t>(end - p)) {
            failed = true;
            return false;
        }
        out.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
        p += n;
        return true;
    }
    spColor Color()
    {
        unsigned char b[4];
        Take(b, 4);
        // Each channel is one byte mapped to 0..1, so 255 reads as 1.0 and 0 as 0.0.
        return spColor{b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f, b[3] / 255.0f};
    }
};

// Growable buffer holding the encoding that Input reads: little-endian ints, float bits written as
// ints, length-prefixed strings and four-byte colours.
struct Output {
    std::vector<unsigned char> bytes;

    void Int(int value)
    {
        const uint32_t v = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    void Float(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        Int(static_cast<int>(bits));
    }
    void Byte(int value) { bytes.push_back(static_cast<unsigned char>(value)); }
    void String(const char* text)
    {
        if (!text) {
            // -1 stands for null, as Input::String expects. An empty string is written as length
            // 0.
            Int(-1);
            return;
        }
        const int n = static_cast<int>(std::strlen(text));
        Int(n);
        // Only the characters are written, with no terminator, because the reader relies on the
        // length.
        bytes.insert(bytes.end(), text, text + n);
    }
    void Color(const spColor& c)
    {
        // Rounds each channel to the nearest byte: 0.5 gives 0.5*255+0.5 = 128 after truncation.
        for (float part : {c.r, c.g, c.b, c.a})
            Byte(static_cast<int>(part * 255.0f + 0.5f));
    }
    // Writes the count first, then each value divided by scale. With the default scale of 1 the
    // values are written unchanged.
    void Floats(const float* values, int count, float scale = 1.0f)
    {
        Int(count);
        for (int i = 0; i < count; ++i)
            Float(values[i] / scale);
    }
};

std::vector<float> ReadFloats(Input& in)
{
    // Count(4) guarantees that four bytes per float remain, so the reads below cannot run short.
    // If the count is rejected, the vector is empty.
    std::vector<float> out(static_cast<size_t>(in.Count(4)));
    for (float& value : out)
        value = in.Float();
    return out;
}

// Turns an optional string from Input::String into the null-or-text form the builder calls take.
// The pointer stays valid only as long as text does.
const char* Text(bool present, const std::string& text) { return present ? text.c_str() : nullptr; }

void ReadAttachments(Input& in, spSkeletonBuilder* b, spSkin* skin)
{
    // Ten bytes per entry is only a lower bound, used to reject counts the input cannot hold.
    const int entries = in.Count(10);
    // Stops on a parse failure or on a builder error, such as a missing atlas region.
    for (int e = 0; e < entries && !in.failed && !b->error; ++e) {
        // Every entry starts with slot index, name, type byte, path and colour, in the order
        // WriteAttachment writes them. All five are read before any of them is checked.
        const int slotIndex = in.Int();
        std::string name, path;
        const bool named = in.String(name);
        const int type = in.Byte();
        const bool pathed = in.String(path);
        const spColor color = in.Color();
        // The slot must already exist, so skins must follow slots in the input. An entry without a
        // name is rejected.
        if (slotIndex < 0 || slotIndex >= b->data->slotsCount || !named) {
            in.failed = true;
            break;
        }
        spAttachment* attachment = nullptr;
        if (type == SP_ATTACHMENT_REGION) {
            // Seven values in the order x, y, rotation, scaleX, scaleY, width, height, which is
            // the order spBuilder_region reads them.
            float placement[7];
            for (float& value : placement)
                value = in.Float();
            if (!in.failed)
                attachment = spBuilder_region(b, name.c_str(), Text(pathed, path), placement, color);
        } else if (type == SP_ATTACHMENT_MESH) {
            const float width = in.Float(), height = in.Float();
            // The hull is a vertex count. spBuilder_mesh doubles it when storing it.
            const int hull = in.Int();
            const std::vector<float> uvs = ReadFloats(in);
            // Each triangle index takes two bytes, low byte first: 0x34 0x12 gives 0x1234 = 4660.
            // Indices are stored as floats because spMeshGeometry carries every array as floats.
            std::vector<float> triangles(static_cast<size_t>(in.Count(2)));
            for (float& index : triangles) {
                unsigned char two[2];
                in.Take(two, 2);
                index = static_cast<float>(two[0] | two[1] << 8);
            }
            const std::vector<float> vertices = ReadFloats(in);
            // The geometry only points into these local vectors. spBuilder_mesh copies what it
            // keeps into new arrays, so the vectors may be freed when this entry ends.
            const spMeshGeometry geometry{uvs.data(),      static_cast<int>(uvs.size()),
                                          triangles.data(), static_cast<int>(triangles.size()),
                                          vertices.data(),  static_cast<int>(vertices.size()), hull};
            // Nothing is built from a partly read mesh, so zeros left by a failed read are never
            // used.
            if (!in.failed)
                attachment = spBuilder_mesh(b, name.c_str(), Text(pathed, path), color, width, height, geometry);
        } else if (type == SP_ATTACHMENT_LINKED_MESH) {
            const float width = in.Float(), height = in.Float();
            std::string skinName, parent;
            // A null skin name makes spBuilder_link look for the parent in the default skin. The
            // parent is resolved only after all skins are read.
            const bool hasSkin = in.String(skinName);
            const bool hasParent = in.String(parent);
            if (!in.failed)
                attachment = spBuilder_linkedMesh(b, name.c_str(), Text(pathed, path), color, width, height,
                                                  Text(hasSkin, skinName), slotIndex, Text(hasParent, parent));
        } else {
            // No layout is known for any other type, so the rest of the input cannot be parsed.
            in.failed = true;
        }
        // A null attachment means the input failed or the builder has already recorded an error.
        // In that case nothing is added to the skin.
        if (attachment)
            spSkin_setAttachment(skin, slotIndex, name.c_str(), attachment);
    }
}

void ReadAnimation(Input& in, spSkeletonBuilder* b, int index)
{
    std::string name;
    in.String(name);
    // Nine bytes is a timeline's fixed header: a type byte, a target int and a key count int.
    const int count = in.Count(9);
    spAnimation* animation = spAnimation_create(name.c_str(), count);
    // Stored before the checks so that spSkeletonData_dispose frees it even when reading stops
    // partway.
    b->data->animations[index] = animation;
    if (!animation || (count && !animation->timelines)) {
        spBuilder_fail(b, "Out of memory", nullptr);
        return;
    }
    for (int t = 0; t < count && !in.failed; ++t) {
        const int type = in.Byte();
        const int target = in.Int();
        // Five bytes is the smallest key: a float time and a curve byte.
        const int keys = in.Count(5);
        // Attachment and colour timelines target a slot, and every other type targets a bone. The
        // index is checked against the count of the matching array.
        const bool slotKind = type == SP_TIMELINE_ATTACHMENT || type == SP_TIMELINE_COLOR;
        if (type > SP_TIMELINE_COLOR || target < 0 ||
            target >= (slotKind ? b->data->slotsCount : b->data->bonesCount)) {
            in.failed = true;
            break;
        }
        spTimeline* timeline = spTimeline_create(static_cast<spTimelineType>(type), target, keys);
        // As with the animation, the array slot is filled before the null check so cleanup finds
        // whatever was created.
        animation->timelines[t] = timeline;
        if (!timeline) {
            spBuilder_fail(b, "Out of memory", nullptr);
            return;
        }
        for (int k = 0; k < keys && !in.failed; ++k) {
            const float time = in.Float();
            // Values start at zero so that an attachment key, which carries no numbers, still
            // passes a defined array to spBuilder_setKey.
            float values[4] = {0, 0, 0, 0};
            if (type == SP_TIMELINE_ATTACHMENT) {
                std::string attachment;
                // A null name is left unset in attachmentNames, matching a null written by
                // Output::String.
                if (in.String(attachment))
                    timeline->attachmentNames[k] = spCopyString(attachment.c_str());
            } else if (type == SP_TIMELINE_COLOR) {
                const spColor c = in.Color();
                values[0] = c.r, values[1] = c.g, values[2] = c.b, values[3] = c.a;
            } else {
                // A frame holds the time followed by frameStride - 1 values, so that many floats
                // follow the time in the input.
                for (int v = 0; v < timeline->frameStride - 1; ++v)
                    values[v] = in.Float();
            }
            spBuilder_setKey(b, timeline, k, time, values);
            // Each key ends with a curve type byte. Stepped and linear need nothing more, while
            // bezier carries four floats.
            const int curve = in.Byte();
            if (curve == SP_CURVE_STEPPED) {
                // Curves take five floats per key, and the first of them holds the curve type.
                timeline->curves[k * 5] = SP_CURVE_STEPPED;
            } else if (curve == SP_CURVE_BEZIER) {
                float c[4];
                for (float& value : c)
                    value = in.Float();
                spTimeline_setBezier(timeline, k, c[0], c[1], c[2], c[3]);
            } else if (curve != SP_CURVE_LINEAR) {
                in.failed = true;
            }
        }
    }
}

void Read(Input& in, spSkeletonBuilder* b)
{
    spSkeletonData* data = b->data;
    char magic[4];
    in.Take(magic, 4);
    // A short input, a different magic or a different version all give the same message.
    if (in.failed || std::memcmp(magic, kMagic, 4) || in.Int() != kVersion) {
        spBuilder_fail(b, "Not a binary skeleton", nullptr);
        return;
    }
    // Forty bytes per bone is exact: name length, parent index and eight floats.
    data->bonesCount = in.Count(40);
    data->bones = spNewArray<spBoneData*>(data->bonesCount);
    for (int i = 0; i < data->bonesCount && !in.failed; ++i) {
        std::string name;
        in.String(name);
        const int parent = in.Int();
        // A parent must be -1 for a root, or an earlier bone, so data->bones[parent] is already
        // built and the hierarchy cannot loop. For example, bone 2 may name 0 or 1, but not 2 or
        // 3.
        if (parent < -1 || parent >= i) {
            in.failed = true;
            break;
        }
        spBoneData* bone = spBoneData_create(i, name.c_str(), parent < 0 ? nullptr : data->bones[parent]);
        data->bones[i] = bone;
        if (!bone)
            return spBuilder_fail(b, "Out of memory", nullptr);
        // Read in the order length, x, y, rotation, scaleX, scaleY, shearX, shearY. Only the first
        // three are distances, so only they get the loader scale.
        float* fields[8] = {&bone->length, &bone->x,      &bone->y,      &bone->rotation,
                            &bone->scaleX, &bone->scaleY, &bone->shearX, &bone->shearY};
        for (int f = 0; f < 8; ++f)
            *fields[f] = in.Float() * (f < 3 ? b->scale : 1.0f);
    }
    // Sixteen bytes per slot: name length, bone index, four colour bytes and the attachment name
    // length.
    data->slotsCount = in.Count(16);
    data->slots = spNewArray<spSlotData*>(data->slotsCount);
    for (int i = 0; i < data->slotsCount && !in.failed; ++i) {
        std::string name, attachment;
        in.String(name);
        const int bone = in.Int();
        if (bone < 0 || bone >= data->bonesCount) {
            in.failed = true;
            break;
        }
        spSlotData* slot = spSlotData_create(i, name.c_str(), data->bones[bone]);
        data->slots[i] = slot;
        if (!slot)
            return spBuilder_fail(b, "Out of memory", nullptr);
        slot->color = in.Color();
        // The setup attachment name is optional; a -1 length leaves it null.
        if (in.String(attachment))
            slot->attachmentName = spCopyString(attachment.c_str());
    }
    // Eight bytes per skin: name length and entry count.
    data->skinsCount = in.Count(8);
    data->skins = spNewArray<spSkin*>(data->skinsCount);
    for (int i = 0; i < data->skinsCount && !in.failed && !b->error; ++i) {
        std::string name;
        in.String(name);
        spSkin* skin = spSkin_create(name.c_str());
        data->skins[i] = skin;
        if (!skin)
            return spBuilder_fail(b, "Out of memory", nullptr);
        // A skin named "default" becomes the default skin, where linked meshes without a skin name
        // find their parent. If several skins share that name, the last one read wins.
        if (name == "default")
            data->defaultSkin = skin;
        ReadAttachments(in, b, skin);
    }
    // Eight bytes per animation: name length and timeline count.
    data->animationsCount = in.Count(8);
    data->animations = spNewArray<spAnimation*>(data->animationsCount);
    for (int i = 0; i < data->animationsCount && !in.failed && !b->error; ++i)
        ReadAnimation(in, b, i);
}

// Writes one skin entry in the layout ReadAttachments reads. Any type other than a region is
// written as a mesh.
void WriteAttachment(Output& out, const spSkinEntry* entry)
{
    const spAttachment* attachment = entry->attachment;
    out.Int(entry->slotIndex);
    out.String(entry->name);
    out.Byte(attachment->type);
    if (attachment->type == SP_ATTACHMENT_REGION) {
        auto* region = reinterpret_cast<const spRegionAttachment*>(attachment);
        out.String(region->path);
        out.Color(region->color);
        for (float value : {region->x, region->y, region->rotation, region->scaleX, region->scaleY, region->width,
                            region->height})
            out.Float(value);
        return;
    }
    auto* mesh = reinterpret_cast<const spMeshAttachment*>(attachment);
    out.String(mesh->path);
    out.Color(mesh->color);
    out.Float(mesh->width);
    out.Float(mesh->height);
    if (attachment->type == SP_ATTACHMENT_LINKED_MESH) {
        // The parent is found again by name on the same slot of the default skin.
        out.String(nullptr);
        // Only the parent's name is written, and a null skin name is written before it.
        out.String(mesh->parentMesh ? mesh->parentMesh->super.super.name : nullptr);
        return;
    }
    // spBuilder_mesh stores hullLength doubled, so halving it restores the vertex count the reader
    // expects. For example, a stored 16 is written as 8.
    out.Int(mesh->hullLength / 2);
    // The UV count written is worldVerticesLength, which spBuilder_mesh set from the number of UVs
    // read.
    out.Floats(mesh->regionUVs, mesh->super.worldVerticesLength);
    out.Int(mesh->trianglesCount);
    for (int i = 0; i < mesh->trianglesCount; ++i) {
        // Low byte first, matching the two-byte read in ReadAttachments.
        out.Byte(mesh->triangles[i] & 0xff);
        out.Byte(mesh->triangles[i] >> 8);
    }
    const spVertexAttachment& v = mesh->super;
    // An unweighted mesh writes its vertices as they are. The builder tells the two forms apart by
    // whether this count equals the UV count.
    if (!v.bones) {
        out.Floats(v.vertices, v.verticesCount);
        return;
    }
    std::vector<float> values;
    // Re-interleaves the weighted form. Here bones holds, per vertex, a count n and then n bone
    // indices, while vertices holds x, y and weight per bone. Each vertex becomes n followed by n
    // groups of bone, x, y, weight. For example, bones {1, 4} with vertices {10, 20, 1} become {1,
    // 4, 10, 20, 1}.
    for (int b = 0, f = 0; b < v.bonesCount;) {
        const int n = v.bones[b++];
        values.push_back(static_cast<float>(n));
        for (int k = 0; k < n; ++k, ++b, f += 3)
            values.insert(values.end(), {static_cast<float>(v.bones[b]), v.vertices[f], v.vertices[f + 1],
                                         v.vertices[f + 2]});
    }
    out.Floats(values.data(), static_cast<int>(values.size()));
}

}  // namespace

spSkeletonBinary* spSkeletonBinary_createWithLoader(spAttachmentLoader* loader)
{
    spSkeletonBinary* binary = spNew<spSkeletonBinary>();
    if (!binary)
        return nullptr;
    binary->scale = 1.0f;
    binary->attachmentLoader = loader;
    // The binary takes ownership of the loader, and spSkeletonBinary_dispose disposes it.
    binary->ownsLoader = 1;
    return binary;
}

void spSkeletonBinary_dispose(spSkeletonBinary* binary)
{
    if (!binary)
        return;
    if (binary->ownsLoader)
        spAttachmentLoader_dispose(binary->attachmentLoader);
    _spFree(binary->error);
    _spFree(binary);
}

void spSkeletonBinary_setError(spSkeletonBinary* binary, const char* value1, const char* value2)
{
    spSetJoined(&binary->error, value1, value2);
}

spSkeletonData* spSkeletonBinary_readSkeletonData(spSkeletonBinary* binary, const unsigned char* bytes, int length)
{
    if (!binary)
        return nullptr;
    // Each read starts with no error, so a message present after the call belongs to that call.
    _spFree(binary->error);
    binary->error = nullptr;
    spSkeletonBuilder builder{binary->attachmentLoader, binary->scale, spSkeletonData_create(), nullptr, nullptr};
    // Null bytes or a negative length are reported as not a binary skeleton, and a failed data
    // allocation as out of memory. spSkeletonData_dispose returns at once on null.
    if (!builder.data || !bytes || length < 0) {
        spSkeletonData_dispose(builder.data);
        spSkeletonBinary_setError(binary, builder.data ? "Not a binary skeleton" : "Out of memory", nullptr);
        return nullptr;
    }
    Input in{bytes, bytes + length, false};
    Read(in, &builder);
    // spBuilder_fail keeps only the first error, so a more specific message the builder already
    // recorded wins over this generic one.
    if (in.failed)
        spBuilder_fail(&builder, "Truncated or malformed binary skeleton", nullptr);
    // Finishing resolves linked meshes and checks key order. On any error it disposes the data and
    // returns null, and the message then moves into binary->error.
    spSkeletonData* data = spBuilder_finish(&builder);
    spBuilder_takeError(&builder, &binary->error);
    return data;
}

unsigned char* spSkeletonBinary_write(const spSkeletonData* data, int* length)
{
    // Length stays zero on every failure path.
    if (length)
        *length = 0;
    if (!data)
        return nullptr;
    Output out;
    // Sections are written in the same order Read expects: magic, version, bones, slots, skins and
    // animations.
    out.bytes.assign(kMagic, kMagic + 4);
    out.Int(kVersion);
    out.Int(data->bonesCount);
    for (int i = 0; i < data->bonesCount; ++i) {
        const spBoneData* bone = data->bones[i];
        out.String(bone->name);
        // A root bone is written with parent -1, which Read accepts only for roots.
        out.Int(bone->parent ? bone->parent->index : -1);
        for (float value : {bone->length, bone->x, bone->y, bone->rotation, bone->scaleX, bone->scaleY, bone->shearX,
                            bone->shearY})
            out.Float(value);
    }
    out.Int(data->slotsCount);
    for (int i = 0; i < data->slotsCount; ++i) {
        const spSlotData* slot = data->slots[i];
        out.String(slot->name);
        out.Int(slot->boneData->index);
        out.Color(slot->color);
        out.String(slot->attachmentName);
    }
    out.Int(data->skinsCount);
    for (int i = 0; i < data->skinsCount; ++i) {
        const spSkin* skin = data->skins[i];
        out.String(skin->name);
        // The format puts the entry count before the entries, so the linked list is walked once to
        // count and once to write.
        int entries = 0;
        for (const spSkinEntry* entry = skin->entries; entry; entry = entry->next)
            ++entries;
        out.Int(entries);
        for (const spSkinEntry* entry = skin->entries; entry; entry = entry->next)
            WriteAttachment(out, entry);
    }
    out.Int(data->animationsCount);
    for (int i = 0; i < data->animationsCount; ++i) {
        const spAnimation* animation = data->animations[i];
        out.String(animation->name);
        out.Int(animation->timelinesCount);
        for (int t = 0; t < animation->timelinesCount; ++t) {
            const spTimeline* timeline = animation->timelines[t];
            out.Byte(timeline->type);
            out.Int(timeline->index);
            out.Int(timeline->framesCount);
            for (int k = 0; k < timeline->framesCount; ++k) {
                // Frames are laid out flat, frameStride floats per key, with the time first.
                const float* frame = timeline->frames + k * timeline->frameStride;
                out.Float(frame[0]);
                if (timeline->type == SP_TIMELINE_ATTACHMENT)
                    out.String(timeline->attachmentNames[k]);
                else if (timeline->type == SP_TIMELINE_COLOR)
                    out.Color(spColor{frame[1], frame[2], frame[3], frame[4]});
                else
                    for (int v = 1; v < timeline->frameStride; ++v)
                        out.Float(frame[v]);
                const float* curve = timeline->curves + k * 5;
                // The curve type is the first of five floats per key. Only a bezier writes the
                // other four.
                out.Byte(static_cast<int>(curve[0]));
                if (curve[0] == SP_CURVE_BEZIER)
                    for (int c = 1; c < 5; ++c)
                        out.Float(curve[c]);
            }
        }
    }
    // The result is allocated with _spMalloc and copied out of the vector, and the caller owns it.
    // On allocation failure null is returned and length stays 0.
    unsigned char* block = static_cast<unsigned char*>(_spMalloc(out.bytes.size()));
    if (!block)
        return nullptr;
    std::memcpy(block, out.bytes.data(), out.bytes.size());
    if (length)
        *length = static_cast<int>(out.bytes.size());
    return block;
}
