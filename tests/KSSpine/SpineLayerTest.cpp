// The runtime layer alone: atlas text, world transforms with shear, a turned region, weighted
// vertices, keys and curves, malformed files, the binary form, and every hook block given back.
#include "KSSpine/SpineHooks.h"
#include "KSSpine/SpineRuntime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "SpineFixture.h"

namespace {

// Degrees to radians, used to build the expected cosines and sines of bone angles.
const float kDegRad = 3.14159265358979f / 180.0f;

// An atlas, a JSON reader over it and the data it read; all given back at the end.
struct Loaded {
    // Builds the chain in order: atlas, then a JSON reader over an atlas attachment loader, then
    // skeleton data, then a skeleton. When reading fails, data and skeleton stay null and Error()
    // holds the reader's message, so tests assert on data before touching the skeleton.
    explicit Loaded(const std::string& json, const std::string& atlasText = spinetest::AtlasText())
    {
        atlas = spAtlas_create(atlasText.c_str(), static_cast<int>(atlasText.size()), "pages", nullptr);
        reader = spSkeletonJson_createWithLoader(spAtlasAttachmentLoader_create(atlas));
        data = spSkeletonJson_readSkeletonData(reader, json.c_str());
        if (data)
            skeleton = spSkeleton_create(data);
    }
    // Gives everything back in the reverse order of making. The skeleton is built from the data,
    // and the data was read through a loader over the atlas, so each goes before what it was made
    // from.
    ~Loaded()
    {
        spSkeleton_dispose(skeleton);
        spSkeletonData_dispose(data);
        spSkeletonJson_dispose(reader);
        spAtlas_dispose(atlas);
    }
    // Empty when there is no reader or no message, so a prefix check against an expected error
    // fails instead of reading a null.
    std::string Error() const { return reader && reader->error ? reader->error : ""; }
    // Looks the name up in the data and takes the skeleton's bone at the same index. Null for an
    // unknown name. Needs a skeleton, so use it only after a successful read.
    spBone* Bone(const char* name) const
    {
        const spBoneData* bone = spSkeletonData_findBone(data, name);
        return bone ? skeleton->bones[bone->index] : nullptr;
    }
    spSlot* Slot(const char* name) const
    {
        const spSlotData* slot = spSkeletonData_findSlot(data, name);
        return slot ? skeleton->slots[slot->index] : nullptr;
    }
    // Poses the skeleton at `time` from scratch: setup pose first, then every timeline of the
    // named animation at alpha 1 blended from setup, then world transforms. The named animation
    // must exist in the data.
    void Pose(const char* animation, float time)
    {
        spSkeleton_setToSetupPose(skeleton);
        const spAnimation* a = spSkeletonData_findAnimation(data, animation);
        // lastTime 0 and a null event list: only the pose at `time` matters here, not events fired
        // on the way.
        for (int i = 0; i < a->timelinesCount; ++i)
            spTimeline_apply(a->timelines[i], skeleton, 0, time, nullptr, nullptr, 1, SP_MIX_BLEND_SETUP,
                             SP_MIX_DIRECTION_IN);
        // Bone world matrices follow the local values only after this call; tests reading a, c or
        // worldX would otherwise see the values from before the pose.
        spSkeleton_updateWorldTransform(skeleton);
    }

    spAtlas* atlas = nullptr;
    spSkeletonJson* reader = nullptr;
    spSkeletonData* data = nullptr;
    spSkeleton* skeleton = nullptr;
};

// y of the curve (0,0) (x1,y1) (x2,y2) (1,1) where its x is `x`, by fine sampling.
float SampledBezier(float x1, float y1, float x2, float y2, float x)
{
    // best starts at x 0 with y 0, which is the t = 0 sample itself, so a target of 0 gives 0.
    // Each later sample replaces it only when strictly closer.
    float best = 0, bestY = 0;
    // 200001 evenly spaced values of t in [0, 1]; the result is only as fine as the step of 1 /
    // 200000.
    for (int i = 0; i <= 200000; ++i) {
        const float t = i / 200000.0f, u = 1 - t;
        // Bernstein form of the cubic: the start point is 0, so its term drops out, and the end
        // point 1 leaves t cubed. For x1 0.25 and x2 0.75 at t 0.5 this gives 0.09375 + 0.28125 +
        // 0.125 = 0.5, and y is 0.5 too, which is why the row at time 0.5 expects half of 90.
        const float bx = 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t;
        if (std::fabs(bx - x) < std::fabs(best - x)) {
            best = bx;
            bestY = 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t;
        }
    }
    return bestY;
}

}  // namespace

// Parses two pages back to back and checks page settings, turned-region UVs, splits and pads, and
// that a region belongs to the page it follows. The live-block count around the inner scope shows
// that disposing the atlas gives back every block parsing took.
TEST(SpineLayer, AtlasTextGivesPagesAndRegions)
{
    const int before = SpineHookLiveBlocks();
    {
        // A second page follows a blank line; its one region, last, gives only xy and size.
        const std::string text = spinetest::AtlasText() + "\nsecond.png\nsize: 16,16\nrepeat: xy\nlast\n  xy: 8, 8\n"
                                                           "  size: 8, 8\n";
        spAtlas* atlas = spAtlas_create(text.c_str(), static_cast<int>(text.size()), "dir", nullptr);
        ASSERT_NE(atlas, nullptr);
        ASSERT_NE(atlas->pages, nullptr);
        EXPECT_STREQ(atlas->pages->name, "page.png");
        EXPECT_EQ(atlas->pages->width, 64);
        EXPECT_EQ(atlas->pages->height, 32);
        EXPECT_EQ(atlas->pages->format, SP_ATLAS_RGBA8888);
        EXPECT_EQ(atlas->pages->minFilter, SP_ATLAS_LINEAR);
        // repeat none reads as clamp to edge, and repeat xy reads as repeat.
        EXPECT_EQ(atlas->pages->uWrap, SP_ATLAS_CLAMPTOEDGE);
        ASSERT_NE(atlas->pages->next, nullptr);
        EXPECT_STREQ(atlas->pages->next->name, "second.png");
        EXPECT_EQ(atlas->pages->next->uWrap, SP_ATLAS_REPEAT);

        const spAtlasRegion* hand = spAtlas_findRegion(atlas, "hand");
        ASSERT_NE(hand, nullptr);
        // rotate true reads as 90 degrees.
        EXPECT_EQ(hand->rotate, 90);
        EXPECT_EQ(hand->width, 8);
        EXPECT_EQ(hand->height, 4);
        // hand is 8 x 4 but turned, so it covers 4 x 8 on the page from (16, 8): u runs from 16/64
        // to 20/64 and v from 8/32 to 16/32.
        EXPECT_FLOAT_EQ(hand->u, 16 / 64.0f);
        EXPECT_FLOAT_EQ(hand->v, 8 / 32.0f);
        EXPECT_FLOAT_EQ(hand->u2, 20 / 64.0f);  // turned: 4 wide on the page
        EXPECT_FLOAT_EQ(hand->v2, 16 / 32.0f);
        const spAtlasRegion* frame = spAtlas_findRegion(atlas, "frame");
        ASSERT_NE(frame->splits, nullptr);
        // These come from split: 2, 4, 1, 3 and pad: 1, 1, 1, 1; a region without a split line has
        // null splits.
        EXPECT_EQ(frame->splits[1], 4);
        EXPECT_EQ(frame->pads[3], 1);
        EXPECT_EQ(spAtlas_findRegion(atlas, "body")->splits, nullptr);
        const spAtlasRegion* last = spAtlas_findRegion(atlas, "last");
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->page, atlas->pages->next);
        // last sits at (8, 8) with size 8 on a page 16 wide, so u2 is (8 + 8) / 16 = 1.
        EXPECT_FLOAT_EQ(last->u2, 1.0f);
        spAtlas_dispose(atlas);
    }
    EXPECT_EQ(SpineHookLiveBlocks(), before);
}

// A region line without a colon, empty text, and null text with a length each give null, and none
// of them leaves a block live.
TEST(SpineLayer, MalformedAtlasTextGivesNull)
{
    const int before = SpineHookLiveBlocks();
    const std::string text = "page.png\nsize: 4,4\nregion\n  no colon here\n";
    EXPECT_EQ(spAtlas_create(text.c_str(), static_cast<int>(text.size()), "", nullptr), nullptr);
    EXPECT_EQ(spAtlas_create("", 0, "", nullptr), nullptr);
    EXPECT_EQ(spAtlas_create(nullptr, 4, "", nullptr), nullptr);
    EXPECT_EQ(SpineHookLiveBlocks(), before);
}

TEST(SpineLayer, TwoBoneWorldTransformsWithShear)
{
    Loaded s(spinetest::SkeletonJson());
    ASSERT_NE(s.data, nullptr) << s.Error();
    spSkeleton_updateWorldTransform(s.skeleton);
    // 130 is the arm's rotation of 30 plus 90 plus its shearY of 10, which is the angle of its
    // local y axis; the x axis keeps 30 and is scaled by 2.
    const float c30 = std::cos(30 * kDegRad), s30 = std::sin(30 * kDegRad);
    const float c130 = std::cos(130 * kDegRad), s130 = std::sin(130 * kDegRad);
    struct Row {
        const char* bone;
        float a, b, c, d, x, y;
    };
    // root: 90 degrees. arm: local (2 cos 30, cos 130; 2 sin 30, sin 130) under the root's
    // (0, -1; 1, 0), its origin at root (5, 0).
    const Row rows[] = {
        {"root", 0, -1, 1, 0, 10, 20},
        {"arm", -2 * s30, -s130, 2 * c30, c130, 10, 25},
    };
    // Matrix entries are compared to 1e-5, and positions, which are in tens of units, to 1e-4.
    for (const Row& row : rows) {
        const spBone* bone = s.Bone(row.bone);
        ASSERT_NE(bone, nullptr);
        EXPECT_NEAR(bone->a, row.a, 1e-5f) << row.bone;
        EXPECT_NEAR(bone->b, row.b, 1e-5f) << row.bone;
        EXPECT_NEAR(bone->c, row.c, 1e-5f) << row.bone;
        EXPECT_NEAR(bone->d, row.d, 1e-5f) << row.bone;
        EXPECT_NEAR(bone->worldX, row.x, 1e-4f) << row.bone;
        EXPECT_NEAR(bone->worldY, row.y, 1e-4f) << row.bone;
    }
}

// Slot a holds body upright with an x offset. Slot b has no setup attachment, so hand, turned by
// 90 in its attachment as well as on the page, is fetched by name.
TEST(SpineLayer, RegionCornersAndATurnedRegion)
{
    Loaded s(R"({"bones": [{"name": "root", "x": 10, "y": 20, "rotation": 90}],
                "slots": [{"name": "a", "bone": "root", "attachment": "body"}, {"name": "b", "bone": "root"}],
                "skins": [{"name": "default", "attachments": {
                    "a": {"body": {"x": 1, "width": 8, "height": 4}},
                    "b": {"hand": {"width": 8, "height": 4, "rotation": 90}}}}]})");
    ASSERT_NE(s.data, nullptr) << s.Error();
    spSkeleton_updateWorldTransform(s.skeleton);
    const spBone* root = s.Bone("root");
    struct Row {
        const char* slot;
        const char* name;
        float world[8];  // bottom-left, top-left, top-right, bottom-right
        float uvs[8];
    };
    // body's bottom-left has v 4/32 because v grows downward on the page. hand's four corners take
    // the page corners shifted one place along by its turn.
    const float u = 16 / 64.0f, v = 8 / 32.0f, u2 = 20 / 64.0f, v2 = 16 / 32.0f;
    // The root maps (x, y) to (10 - y, 20 + x). body: corners (-3, -2), (-3, 2), (5, 2), (5, -2).
    // hand turned 90 about its centre: (x, y) -> (-y, x) first.
    const Row rows[] = {
        {"a", "body", {12, 17, 8, 17, 8, 25, 12, 25}, {0, 4 / 32.0f, 0, 0, 8 / 64.0f, 0, 8 / 64.0f, 4 / 32.0f}},
        {"b", "hand", {14, 22, 14, 18, 6, 18, 6, 22}, {u, v, u2, v, u2, v2, u, v2}},
    };
    for (const Row& row : rows) {
        const spSlot* slot = s.Slot(row.slot);
        // Looked up through the skeleton's skins by slot index and name rather than taken from the
        // slot, since slot b has none set.
        auto* region = reinterpret_cast<spRegionAttachment*>(
            spSkeleton_getAttachmentForSlotIndex(s.skeleton, slot->data->index, row.name));
        ASSERT_NE(region, nullptr) << row.name;
        float world[8];
        // Corners are computed against the root passed in, written from offset 0 with stride 2.
        // Worked for hand's first corner: (-4, -2) turned gives (2, -4), and the root's (10 - y,
        // 20 + x) makes (14, 22).
        spRegionAttachment_computeWorldVertices(region, root, world, 0, 2);
        for (int i = 0; i < 8; ++i) {
            EXPECT_NEAR(world[i], row.world[i], 1e-4f) << row.name << " " << i;
            EXPECT_NEAR(region->uvs[i], row.uvs[i], 1e-6f) << row.name << " " << i;
        }
    }
}

TEST(SpineLayer, WeightedAndLinkedMeshVertices)
{
    Loaded s(spinetest::SkeletonJson());
    ASSERT_NE(s.data, nullptr) << s.Error();
    spSkeleton_updateWorldTransform(s.skeleton);
    const spSlot* hand = s.Slot("hand");
    ASSERT_NE(hand->attachment, nullptr);
    ASSERT_EQ(hand->attachment->type, SP_ATTACHMENT_MESH);
    auto* mesh = reinterpret_cast<spMeshAttachment*>(hand->attachment);
    // There are three vertices of x and y, so 6 values, though the JSON gives 19 numbers. Each
    // weighted vertex lists its bone count, then bone index, x, y and weight per bone: vertex 0
    // has two bones at weight 0.5, and vertices 1 and 2 have one each.
    ASSERT_EQ(mesh->super.worldVerticesLength, 6);
    const float c30 = std::cos(30 * kDegRad);
    // Vertex 0: half of root (1, 0) = (10, 21) and half of arm (1, 0) = (9, 25 + 2 cos 30).
    // Vertex 1: root (0, 2) = (8, 20). Vertex 2: the arm's origin (10, 25). Stride 3 as drawing uses.
    float world[9] = {0, 0, -7, 0, 0, -7, 0, 0, -7};
    // Every third float is preset to -7. With stride 3 only x and y are written, so the -7s must
    // come back untouched.
    spVertexAttachment_computeWorldVertices(&mesh->super, hand, 0, 6, world, 0, 3);
    const float expected[9] = {9.5f, 23 + c30, -7, 8, 20, -7, 10, 25, -7};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(world[i], expected[i], 1e-4f) << i;
    // From the second vertex on.
    float tail[4];
    // Start and count are in floats, so 2 skips vertex 0: tail gets vertex 1 (8, 20) and then
    // vertex 2 (10, 25), with tail[3] being the last y.
    spVertexAttachment_computeWorldVertices(&mesh->super, hand, 2, 4, tail, 0, 2);
    EXPECT_NEAR(tail[0], 8, 1e-4f);
    EXPECT_NEAR(tail[3], 25, 1e-4f);
    // hand's region is turned: its UVs run across the page rectangle turned.
    EXPECT_NEAR(mesh->uvs[0], 20 / 64.0f, 1e-6f);
    EXPECT_NEAR(mesh->uvs[1], 8 / 32.0f, 1e-6f);

    auto* linked = reinterpret_cast<spMeshAttachment*>(
        spSkeleton_getAttachmentForSlotIndex(s.skeleton, hand->data->index, "hand2"));
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->super.super.type, SP_ATTACHMENT_LINKED_MESH);
    // The linked mesh shares its parent's vertex array itself, while its UVs come from its own
    // region.
    EXPECT_EQ(linked->parentMesh, mesh);
    EXPECT_EQ(linked->super.vertices, mesh->super.vertices);
    // Its own region ("body", upright at the page origin): uv (1, 1) -> (8 / 64, 4 / 32).
    EXPECT_NEAR(linked->uvs[4], 8 / 64.0f, 1e-6f);
    EXPECT_NEAR(linked->uvs[5], 4 / 32.0f, 1e-6f);
}

TEST(SpineLayer, KeysAndCurvesPoseTheSkeleton)
{
    Loaded s(spinetest::SkeletonJson());
    ASSERT_NE(s.data, nullptr) << s.Error();
    const spAnimation* wave = spSkeletonData_findAnimation(s.data, "wave");
    ASSERT_NE(wave, nullptr);
    // still has a single key at 0.1 and empty has none, giving durations of 0.1 and 0.
    EXPECT_FLOAT_EQ(wave->duration, 4.0f);  // the last key
    EXPECT_FLOAT_EQ(spSkeletonData_findAnimation(s.data, "still")->duration, 0.1f);
    EXPECT_FLOAT_EQ(spSkeletonData_findAnimation(s.data, "empty")->duration, 0.0f);

    struct Row {
        float time;
        float armRotation;
        float rootX, rootY, scaleX, scaleY, shearX, shearY;
        const char* handAttachment;
        float alpha;
    };
    // The arm's rotate timeline runs from 0 to 90 between times 0 and 1 along the curve (0.25, 0,
    // 0.75, 1); at 0.25 its share is the curve's y where x is 0.25, found by sampling.
    const float quarter = 90 * SampledBezier(0.25f, 0, 0.75f, 1, 0.25f);
    // Root translate runs linearly to (8, -4) at time 4 on top of the setup (10, 20): at 1.5 that
    // is (13, 18.5), and from 4 on it is (18, 16). Scale runs from 1 to 3 in x and 1 to 2 in y by
    // time 2, then holds. Shear has a lone key at 1, so the setup 0 shows before it. hand2
    // replaces hand from 0.5, and alpha falls from 1 to 0 over the first second. Arm rotations add
    // the setup 30.
    const Row rows[] = {
        {-1, 30, 10, 20, 1, 1, 0, 0, "hand", 1},          // before every key: the setup pose
        {0.25f, 30 + quarter, 10.5f, 19.75f, 1.25f, 1.125f, 0, 0, "hand", 0.75f},
        {0.5f, 30 + 45, 11, 19.5f, 1.5f, 1.25f, 0, 0, "hand2", 0.5f},  // the curve's middle
        {1.5f, 30 + 90, 13, 18.5f, 2.5f, 1.75f, 10, 20, "hand2", 0},   // stepped: held
        {3, 30, 16, 17, 3, 2, 10, 20, "hand2", 0},
        {9, 30, 18, 16, 3, 2, 10, 20, "hand2", 0},                     // past the end: the last keys
    };
    for (const Row& row : rows) {
        s.Pose("wave", row.time);
        const spBone* arm = s.Bone("arm");
        const spBone* root = s.Bone("root");
        EXPECT_NEAR(arm->rotation, row.armRotation, 1e-3f) << row.time;
        EXPECT_NEAR(root->x, row.rootX, 1e-4f) << row.time;
        EXPECT_NEAR(root->y, row.rootY, 1e-4f) << row.time;
        EXPECT_NEAR(root->scaleX, row.scaleX, 1e-4f) << row.time;
        EXPECT_NEAR(root->scaleY, row.scaleY, 1e-4f) << row.time;
        EXPECT_NEAR(root->shearX, row.shearX, 1e-4f) << row.time;
        EXPECT_NEAR(root->shearY, row.shearY, 1e-4f) << row.time;
        const spSlot* hand = s.Slot("hand");
        ASSERT_NE(hand->attachment, nullptr) << row.time;
        EXPECT_STREQ(hand->attachment->name, row.handAttachment) << row.time;
        // Time -1 is before the colour timeline's first key, so the slot keeps its setup colour of
        // ff000080.
        if (row.time >= 0)
            EXPECT_NEAR(hand->color.a, row.alpha, 1e-5f) << row.time;
        else
            EXPECT_NEAR(hand->color.a, 128 / 255.0f, 1e-5f);  // the slot's setup colour
    }
}

// Each row pairs a JSON text with the prefix its error must start with; rfind(prefix, 0) == 0 is a
// starts-with test. The live-block count is checked after each Loaded is gone, so a failed read
// must give back whatever it made before failing.
TEST(SpineLayer, MalformedSkeletonsGiveNullAndAnError)
{
    const int before = SpineHookLiveBlocks();
    struct Row {
        const char* json;
        const char* error;
    };
    // The mesh rows give a triangle index of 3 with only three vertices, a weight on bone 7 with
    // only one bone, bone counts that are huge, 1e30 or nan, and a nan bone index. Each must be
    // refused as malformed.
    const Row rows[] = {
        {"{\"bones\": [", "Invalid skeleton JSON at: "},
        {"[1, 2]", "Invalid skeleton JSON at: "},
        {R"({"bones": [{"name": "a", "parent": "b"}]})", "Parent bone not found: b"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "x"}]})", "Slot bone not found: x"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
             "skins": [{"name": "default", "attachments": {"s": {"nowhere": {}}}}]})",
         "Region not found: nowhere"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
             "skins": [{"name": "default", "attachments": {"q": {"body": {}}}}]})",
         "Skin slot not found: q"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
             "skins": [{"name": "default", "attachments": {"s": {"m": {"type": "mesh", "path": "body",
               "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 3], "vertices": [0, 0, 1, 0, 1, 1]}}}}]})",
         "Malformed mesh: m"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
             "skins": [{"name": "default", "attachments": {"s": {"m": {"type": "mesh", "path": "body",
               "uvs": [0, 0, 1, 0], "triangles": [], "vertices": [1, 7, 0, 0, 1, 1, 0, 0, 0, 1]}}}}]})",
         "Malformed mesh: m"},
        // Bone counts of a weighted vertex past what the values hold, however large.
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
             "skins": [{"name": "default", "attachments": {"s": {"m": {"type": "mesh", "path": "body",
               "uvs": [0, 0, 1, 0], "triangles": [], "vertices": [536870912, 0]}}}}]})",
         "Malformed mesh: m"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
             "skins": [{"name": "default", "attachments": {"s": {"m": {"type": "mesh", "path": "body",
               "uvs": [0, 0, 1, 0], "triangles": [], "vertices": [1e30, 0, 0, 0, 1, 1, 0, 0, 0, 1]}}}}]})",
         "Malformed mesh: m"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
             "skins": [{"name": "default", "attachments": {"s": {"m": {"type": "mesh", "path": "body",
               "uvs": [0, 0, 1, 0], "triangles": [], "vertices": [nan, 0, 0, 0, 1, 1, 0, 0, 0, 1]}}}}]})",
         "Malformed mesh: m"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
             "skins": [{"name": "default", "attachments": {"s": {"m": {"type": "mesh", "path": "body",
               "uvs": [0, 0, 1, 0], "triangles": [], "vertices": [1, nan, 0, 0, 1, 1, 0, 0, 0, 1]}}}}]})",
         "Malformed mesh: m"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
             "skins": [{"name": "default", "attachments": {"s": {"l": {"type": "linkedmesh",
               "path": "body", "parent": "gone"}}}}]})",
         "Parent mesh not found: gone"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"q": {"rotate": []}}}}})",
         "Bone not found: q"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate":
             [{"time": 1}, {"time": 0.5}]}}}}})",
         "Keys out of order in animation: x"},
    };
    for (const Row& row : rows) {
        {
            Loaded s(row.json);
            EXPECT_EQ(s.data, nullptr) << row.json;
            EXPECT_EQ(s.Error().rfind(row.error, 0), 0u) << s.Error();
        }
        EXPECT_EQ(SpineHookLiveBlocks(), before) << row.json;
    }
}

// Writes the data in the binary form, reads it back over the same atlas, writes it again and
// compares the bytes. It then poses both skeletons alike and checks that cut and re-headed input
// is refused.
TEST(SpineLayer, BinaryFormCarriesTheSameSkeleton)
{
    const int before = SpineHookLiveBlocks();
    {
        Loaded s(spinetest::SkeletonJson());
        ASSERT_NE(s.data, nullptr) << s.Error();
        int length = 0;
        unsigned char* bytes = spSkeletonBinary_write(s.data, &length);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), "KSKB");

        spSkeletonBinary* reader = spSkeletonBinary_createWithLoader(spAtlasAttachmentLoader_create(s.atlas));
        spSkeletonData* data = spSkeletonBinary_readSkeletonData(reader, bytes, length);
        ASSERT_NE(data, nullptr) << (reader->error ? reader->error : "");
        // Written again, the data gives the same bytes.
        int again = 0;
        unsigned char* second = spSkeletonBinary_write(data, &again);
        // Equal bytes on the second write show that the read kept everything the writer records.
        ASSERT_EQ(again, length);
        EXPECT_EQ(std::memcmp(bytes, second, static_cast<size_t>(length)), 0);
        _spFree(second);

        spSkeleton* skeleton = spSkeleton_create(data);
        // The JSON skeleton is posed at 0.25 through Loaded, and the binary one gets the same
        // steps inline. Bones are compared index by index, so both must keep the same bone order.
        s.Pose("wave", 0.25f);
        const spAnimation* wave = spSkeletonData_findAnimation(data, "wave");
        for (int i = 0; i < wave->timelinesCount; ++i)
            spTimeline_apply(wave->timelines[i], skeleton, 0, 0.25f, nullptr, nullptr, 1, SP_MIX_BLEND_SETUP,
                             SP_MIX_DIRECTION_IN);
        spSkeleton_updateWorldTransform(skeleton);
        for (int b = 0; b < skeleton->bonesCount; ++b) {
            EXPECT_FLOAT_EQ(skeleton->bones[b]->a, s.skeleton->bones[b]->a) << b;
            EXPECT_FLOAT_EQ(skeleton->bones[b]->worldY, s.skeleton->bones[b]->worldY) << b;
        }

        // Cut short or with another head, the bytes are refused with a reason.
        for (int cut : {length - 1, length / 2, 9}) {
            // The same reader is reused; each failed read leaves its own message in reader->error.
            EXPECT_EQ(spSkeletonBinary_readSkeletonData(reader, bytes, cut), nullptr) << cut;
            ASSERT_NE(reader->error, nullptr);
            EXPECT_STREQ(reader->error, "Truncated or malformed binary skeleton") << cut;
        }
        // A wrong first byte gives a reason of its own, distinct from the one for cut input.
        bytes[0] = 'X';
        EXPECT_EQ(spSkeletonBinary_readSkeletonData(reader, bytes, length), nullptr);
        EXPECT_STREQ(reader->error, "Not a binary skeleton");

        spSkeleton_dispose(skeleton);
        spSkeletonData_dispose(data);
        spSkeletonBinary_dispose(reader);
        _spFree(bytes);
    }
    EXPECT_EQ(SpineHookLiveBlocks(), before);
}

// Reads with the reader's scale set to 2 before reading: positions and keyed translations double,
// and angles do not.
TEST(SpineLayer, ScaleAppliesToLengthsAndPositions)
{
    const std::string atlasText = spinetest::AtlasText();
    spAtlas* atlas = spAtlas_create(atlasText.c_str(), static_cast<int>(atlasText.size()), "", nullptr);
    spSkeletonJson* reader = spSkeletonJson_createWithLoader(spAtlasAttachmentLoader_create(atlas));
    reader->scale = 2;
    spSkeletonData* data = spSkeletonJson_readSkeletonData(reader, spinetest::SkeletonJson().c_str());
    ASSERT_NE(data, nullptr);
    // Root x of 10 in the JSON becomes 20, while its rotation stays 90.
    EXPECT_FLOAT_EQ(data->bones[0]->x, 20);
    EXPECT_FLOAT_EQ(data->bones[0]->rotation, 90);
    const spTimeline* translate = nullptr;
    const spAnimation* wave = spSkeletonData_findAnimation(data, "wave");
    // Finds the translate timeline by type. Its frames hold time, x and y for each key, so
    // frames[4] falls on the second key's x.
    for (int i = 0; i < wave->timelinesCount; ++i)
        if (wave->timelines[i]->type == SP_TIMELINE_TRANSLATE)
            translate = wave->timelines[i];
    ASSERT_NE(translate, nullptr);
    EXPECT_FLOAT_EQ(translate->frames[4], 16);  // key 1: x 8 doubled
    spSkeletonData_dispose(data);
    spSkeletonJson_dispose(reader);
    spAtlas_dispose(atlas);
}
