// The engine's side: shared atlases and skeleton data, ".mad" conversion, the instance's draw
// through the draw hook (modes 0 to 2, quads and eight-point polygons), JSON against ".skel".
#include "KSSpine/KS_SpineAtlasManager.h"
#include "KSSpine/KS_SpineData.h"
#include "KSSpine/KS_SpineDataManager.h"
#include "KSSpine/KS_SpineInstance.h"
#include "KSSpine/KS_SpineManager.h"
#include "KSSpine/SpineDrawHook.h"
#include "KSSpine/SpineHooks.h"
#include "KSSpine/SpineRuntime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SpineFixture.h"
#include "math/KSS_Matrix4.h"
#include "renderer/KS_AtlasManager.h"
#include "support/RendererTest.h"

namespace {

// One recorded hook call. The vectors copy the arrays the hook was given, so they stay valid after
// the draw returns; an empty vector means the pointer was null.
struct Call {
    int mode;
    void* texture;
    std::vector<float> positions, uvs, colour, matrix;
    std::vector<uint16_t> indices;
    int vertexCount;
};

// Every hook call since the last clear, in call order. SetUp clears it, and tests that compare one
// draw clear it again first.
std::vector<Call> g_Calls;

// Copies three floats (x, y, z) per vertex for positions, two per vertex for uvs, four colour
// floats, indexCount indices and the sixteen matrix floats, then returns true.
bool Record(int32_t mode, ks::renderer::KS_Texture* texture, const float* positions, const float* uvs,
            int32_t vertexCount, const float* colour, const uint16_t* indices, int32_t indexCount,
            const ks::math::KSS_Matrix4* matrix)
{
    // The five empty braces fill positions, uvs, colour, matrix and indices in field order, so
    // vertexCount lands in the last field.
    Call call{mode, texture, {}, {}, {}, {}, {}, vertexCount};
    if (positions)
        call.positions.assign(positions, positions + vertexCount * 3);
    if (uvs)
        call.uvs.assign(uvs, uvs + vertexCount * 2);
    if (colour)
        call.colour.assign(colour, colour + 4);
    if (indices)
        call.indices.assign(indices, indices + indexCount);
    if (matrix)
        call.matrix.assign(matrix->m, matrix->m + 16);
    g_Calls.push_back(call);
    return true;
}

class SpineWrapperTest : public kstest::RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        g_Calls.clear();
        // Routes every instance draw into Record; TearDown sets the hook back to nullptr so
        // nothing outside this suite writes into g_Calls.
        SpineDrawHook = Record;
        // The 64 x 32 page image; the uv expectations below divide by these two sizes.
        WritePng("page.png", 64, 32, kstest::Pattern(64, 32));
        m_Atlas = Write("skeleton.atlas", spinetest::AtlasText());
        m_Json = Write("skeleton.json", spinetest::SkeletonJson());
    }
    void TearDown() override { SpineDrawHook = nullptr; }

    std::string Write(const std::string& name, const std::string& text) const
    {
        return m_Folder.Write(name, text);
    }

    // An instance as the 2D Spine unit makes it, on the named animation at time 0.
    KS_SpineInstance* Instance(const std::string& skeleton, const char* animation, const char* skin = nullptr)
    {
        // Returns null if the skeleton or atlas fails to load, and Instance passes that null on.
        KS_SpineData* data = KS_SpineDataManager::GetInstance()->Get(skeleton.c_str(), m_Atlas.c_str());
        if (!data)
            return nullptr;
        // The instance comes from the manager's pool and goes back with Give; InstancesGoBackEmpty
        // shows the same object returns cleared.
        KS_SpineInstance* instance = KS_SpineManager::GetInstance()->Take();
        instance->m_Data = data;
        instance->m_Skeleton = spSkeleton_create(data->m_SkeletonData);
        if (skin)
            instance->m_Skeleton->skin = spSkeletonData_findSkin(data->m_SkeletonData, skin);
        spSkeleton_setToSetupPose(instance->m_Skeleton);
        // FindAnimation gives null for an unknown name, which leaves the duration at 0.
        instance->m_Animation = data->FindAnimation(animation);
        instance->m_AnimationName = animation;
        instance->m_Duration = instance->m_Animation ? instance->m_Animation->duration : 0.0f;
        return instance;
    }

    std::string m_Atlas, m_Json;
};

// On a size mismatch ASSERT_EQ leaves only this helper, so the calling test goes on. Elements are
// compared within 1e-4.
void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4f) << what << " " << i;
}

}  // namespace

TEST_F(SpineWrapperTest, AtlasesAreSharedAndAFailedPathStaysNone)
{
    KS_SpineAtlasManager* atlases = KS_SpineAtlasManager::GetInstance();
    spAtlas* a = atlases->Get(m_Atlas.c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->pages->rendererObject, nullptr);  // the page image as a file texture
    EXPECT_EQ(atlases->Get(m_Atlas.c_str()), a);
    // The second member of each m_Counts entry is the reference count, which the two Gets raised
    // to 2.
    EXPECT_EQ(atlases->m_Counts[a].second, 2);
    atlases->Release(a);
    EXPECT_EQ(atlases->m_Counts[a].second, 1);
    // The live block count is taken before the last Release, so its fall shows the atlas was
    // freed.
    const int blocks = SpineHookLiveBlocks();
    atlases->Release(a);
    EXPECT_EQ(atlases->m_Counts.count(a), 0u);
    EXPECT_LT(SpineHookLiveBlocks(), blocks);  // disposed

    // A path that fails once stays failed: writing the file afterwards still gives null from Get.
    const std::string late = m_Folder.File("late.atlas");
    EXPECT_EQ(atlases->Get(late.c_str()), nullptr);
    Write("late.atlas", spinetest::AtlasText());
    EXPECT_EQ(atlases->Get(late.c_str()), nullptr);  // remembered as none
    EXPECT_EQ(atlases->Get(nullptr), nullptr);

    // An atlas the cache did not make is not its to dispose.
    const std::string text = spinetest::AtlasText("none.png");
    // Made directly with the runtime, so it is absent from m_Counts; Release must leave its blocks
    // alone, and the test disposes it itself.
    spAtlas* own = spAtlas_create(text.c_str(), static_cast<int>(text.size()), "", nullptr);
    const int before = SpineHookLiveBlocks();
    atlases->Release(own);
    EXPECT_EQ(SpineHookLiveBlocks(), before);
    spAtlas_dispose(own);
}

TEST_F(SpineWrapperTest, EngineAtlasesConvertToRegions)
{
    using kstest::MadSprite;
    WritePng("sheet.png", 64, 64, kstest::Pattern(64, 64));
    const std::string image = m_Folder.File("sheet.png");
    // The region names keep only the file stem: "img/hero.png" is found as "hero" and "plain.tga"
    // as "plain".
    const std::string mad = Write(
        "sheet.mad", kstest::MadText(64, 64, {image},
                                     {{MadSprite{"img/hero.png", 0, 0, 16, 8, 1, 2, 16, 8},
                                       MadSprite{"frame", 16, 0, 48, 16, 0, 0, 32, 16, {2, 30, 1, 15, 3, 3, 2, 2}},
                                       MadSprite{"plain.tga", 0, 16, 8, 24}}}));
    ks::renderer::KS_AtlasManager* engine = ks::renderer::KS_AtlasManager::GetInstance();
    KS_SpineAtlasManager* atlases = KS_SpineAtlasManager::GetInstance();
    spAtlas* atlas = atlases->ConvertEngineAtlas(mad.c_str());
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(engine->m_Descriptions.count(mad), 0u);  // loaded for the conversion only
    EXPECT_STREQ(atlas->pages->name, "sheet.png");
    EXPECT_EQ(atlas->pages->width, 64);
    EXPECT_EQ(atlas->pages->minFilter, SP_ATLAS_LINEAR);
    EXPECT_NE(atlas->pages->rendererObject, nullptr);
    const spAtlasRegion* hero = spAtlas_findRegion(atlas, "hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->width, 16);
    EXPECT_EQ(hero->height, 8);
    EXPECT_EQ(hero->offsetX, 1);
    EXPECT_EQ(hero->offsetY, 2);
    EXPECT_EQ(hero->index, -1);
    // The region's right and bottom edges over the 64 x 64 sheet: 16 / 64 and 8 / 64.
    EXPECT_FLOAT_EQ(hero->u2, 16 / 64.0f);
    EXPECT_FLOAT_EQ(hero->v2, 8 / 64.0f);
    EXPECT_EQ(hero->splits, nullptr);
    const spAtlasRegion* frame = spAtlas_findRegion(atlas, "frame");
    ASSERT_NE(frame, nullptr);
    // Only the sprite given the extra eight values has splits and pads; hero's stay null.
    ASSERT_NE(frame->splits, nullptr);
    EXPECT_EQ(frame->splits[1], 30);
    EXPECT_EQ(frame->pads[0], 3);
    EXPECT_NE(spAtlas_findRegion(atlas, "plain"), nullptr);
    spAtlas_dispose(atlas);

    // A description a texture unit loaded first stays loaded.
    ASSERT_TRUE(engine->LoadAtlas(mad.c_str()));
    spAtlas* again = atlases->ConvertEngineAtlas(mad.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(engine->m_Descriptions.count(mad), 1u);
    spAtlas_dispose(again);
    engine->UnloadAtlas(engine->GetAtlas(mad.c_str()));
    // A .mad path that does not exist gives null.
    EXPECT_EQ(atlases->ConvertEngineAtlas(m_Folder.File("none.mad").c_str()), nullptr);
}

// Two Gets of one skeleton share one data object with a count of 2, yet the atlas is referenced
// once. After both Releases the atlas leaves m_Counts.
TEST_F(SpineWrapperTest, SkeletonDataIsSharedWithOneAtlasReference)
{
    KS_SpineDataManager* datas = KS_SpineDataManager::GetInstance();
    KS_SpineData* a = datas->Get(m_Json.c_str(), m_Atlas.c_str());
    KS_SpineData* b = datas->Get(m_Json.c_str(), m_Atlas.c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->m_RefCount, 2);
    EXPECT_TRUE(a->m_IsJson);
    EXPECT_EQ(KS_SpineAtlasManager::GetInstance()->m_Counts[a->m_Atlas].second, 1);
    // The name maps hold an index per name; in the fixture "still" and "other" are at index 1.
    EXPECT_EQ(a->m_AnimationNames.at("still"), 1);
    EXPECT_EQ(a->m_SkinNames.at("other"), 1);
    EXPECT_NE(a->FindAnimation("wave"), nullptr);
    EXPECT_EQ(a->FindAnimation("nope"), nullptr);
    spAtlas* atlas = a->m_Atlas;
    datas->Release(a);
    datas->Release(b);
    EXPECT_EQ(KS_SpineAtlasManager::GetInstance()->m_Counts.count(atlas), 0u);
}

// Load returns false and keeps the reason for GetError. A missing skeleton file fails before any
// atlas is taken: m_Atlas stays null and m_Counts keeps its size. The broken JSON names a parent
// bone that does not exist, and its message comes from the runtime's reader.
TEST_F(SpineWrapperTest, FailedLoadsGiveNullWithTheReason)
{
    const size_t held = KS_SpineAtlasManager::GetInstance()->m_Counts.size();
    KS_SpineData data;
    const std::string missing = m_Folder.File("missing.json");
    EXPECT_FALSE(data.Load(missing.c_str(), m_Atlas.c_str()));
    EXPECT_EQ(data.GetError(), "Unable to read skeleton file: " + missing);
    EXPECT_EQ(data.m_Atlas, nullptr);
    EXPECT_EQ(KS_SpineAtlasManager::GetInstance()->m_Counts.size(), held);
    EXPECT_FALSE(data.Load(m_Json.c_str(), m_Folder.File("none.atlas").c_str()));
    const std::string broken = Write("broken.json", "{\"bones\": [{\"name\": \"a\", \"parent\": \"z\"}]}");
    EXPECT_FALSE(data.Load(broken.c_str(), m_Atlas.c_str()));
    EXPECT_EQ(data.GetError(), "Parent bone not found: z");
    EXPECT_EQ(KS_SpineDataManager::GetInstance()->Get(broken.c_str(), m_Atlas.c_str()), nullptr);
    EXPECT_EQ(KS_SpineDataManager::GetInstance()->Get("", m_Atlas.c_str()), nullptr);
}

// A draw starts with a mode 0 call and ends with a mode 2 call, with one mode 1 call per
// attachment between them: body, then hand.
TEST_F(SpineWrapperTest, DrawHandsEachAttachmentToTheHook)
{
    KS_SpineInstance* instance = Instance(m_Json, "still");
    ASSERT_NE(instance, nullptr);
    instance->Draw();
    ASSERT_EQ(g_Calls.size(), 4u);
    EXPECT_EQ(g_Calls[0].mode, 0);
    EXPECT_EQ(g_Calls[3].mode, 2);
    const Call& body = g_Calls[1];
    EXPECT_EQ(body.mode, 1);
    EXPECT_NE(body.texture, nullptr);
    EXPECT_EQ(body.vertexCount, 4);
    // The body quad in skeleton space, four vertices of x, y, z with z always 0.
    ExpectNear(body.positions, {12, 17, 0, 8, 17, 0, 8, 25, 0, 12, 25, 0}, "body");
    // Uvs are in page units: 8 / 64 across and 4 / 32 down.
    ExpectNear(body.uvs, {0, 4 / 32.0f, 0, 0, 8 / 64.0f, 0, 8 / 64.0f, 4 / 32.0f}, "body uv");
    // A quad is drawn as two triangles sharing vertices 0 and 2.
    EXPECT_EQ(body.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    ExpectNear(body.colour, {1, 1, 1, 1}, "body colour");
    // The draw matrix: y mirrored, no placement.
    std::vector<float> mirror(16, 0.0f);
    mirror[0] = 1, mirror[5] = -1, mirror[10] = 1, mirror[15] = 1;
    // The same matrix reaches the hook: identity with y negated and no translation.
    ExpectNear(body.matrix, mirror, "matrix");

    const Call& hand = g_Calls[2];
    EXPECT_EQ(hand.vertexCount, 3);
    // The hand triangle's first vertex sits on a bone turned 30 degrees, so its y is 23 + cos 30°.
    const float c30 = std::cos(30 * 3.14159265f / 180);
    ExpectNear(hand.positions, {9.5f, 23 + c30, 0, 8, 20, 0, 10, 25, 0}, "hand");
    EXPECT_EQ(hand.indices, (std::vector<uint16_t>{0, 1, 2}));
    KS_SpineManager::GetInstance()->Give(instance);

    // Without an animation nothing is drawn.
    KS_SpineInstance* idle = Instance(m_Json, "none");
    g_Calls.clear();
    idle->Draw();
    EXPECT_TRUE(g_Calls.empty());
    KS_SpineManager::GetInstance()->Give(idle);
}

// With the "other" skin the frame attachment has splits, and it is drawn as eight points fanned
// from vertex 0 into six triangles.
TEST_F(SpineWrapperTest, SplitRegionsDrawAsEightPointPolygons)
{
    KS_SpineInstance* instance = Instance(m_Json, "still", "other");
    ASSERT_NE(instance, nullptr);
    instance->Draw();
    ASSERT_GE(g_Calls.size(), 3u);
    const Call& frame = g_Calls[1];
    ASSERT_EQ(frame.vertexCount, 8);
    EXPECT_EQ(frame.indices,
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 6, 0, 6, 7}));
    // Frame 16 x 8 on the root: corners BL (14, 12), TL (6, 12), TR (6, 28), BR (14, 28); page
    // rectangle (32, 0)-(48, 8) of 64 x 32. Splits 2, 4, 1, 3 and pads 1, 1, 1, 1.
    const float corner[4][2] = {{14, 12}, {6, 12}, {6, 28}, {14, 28}};
    const float uv[4][2] = {{0.5f, 0.25f}, {0.5f, 0}, {0.75f, 0}, {0.75f, 0.25f}};
    const float values[8] = {2, 4, 1, 3, 1, 1, 1, 1};
    const float sizes[8] = {16, 16, 8, 8, 16, 16, 8, 8};
    std::vector<float> positions, uvs;
    // Vertex i lies on the edge from corner (i / 2 + 1) % 4 to (i / 2 + 2) % 4, at the fraction
    // values[i] / sizes[i] of that edge. Each edge carries two points: edges of length 16 (TL to
    // TR, BR to BL) alternate with edges of length 8. For example, i = 0 runs from TL (6, 12) to
    // TR (6, 28) at 2 / 16 = 0.125, giving (6, 14). Its uv runs from (0.5, 0) to (0.75, 0), giving
    // (0.53125, 0).
    for (int i = 0; i < 8; ++i) {
        const int from = (i / 2 + 1) % 4, to = (i / 2 + 2) % 4;
        const float f = values[i] / sizes[i];
        positions.insert(positions.end(), {corner[from][0] + (corner[to][0] - corner[from][0]) * f,
                                           corner[from][1] + (corner[to][1] - corner[from][1]) * f, 0});
        uvs.insert(uvs.end(), {uv[from][0] + (uv[to][0] - uv[from][0]) * f, uv[from][1] + (uv[to][1] - uv[from][1]) * f});
    }
    ExpectNear(frame.positions, positions, "frame");
    ExpectNear(frame.uvs, uvs, "frame uv");
    KS_SpineManager::GetInstance()->Give(instance);
}

// Builds a binary copy of the fixture skeleton and expects its draw to match the JSON draw call
// for call.
TEST_F(SpineWrapperTest, JsonAndSkelGiveEqualHookCalls)
{
    // The binary form of the same skeleton, under a path that names ".skel" in its middle.
    std::string skel;
    {
        const std::string text = spinetest::AtlasText();
        // A private atlas and reader are used only to produce the binary bytes, and all of them
        // are disposed before the comparison.
        spAtlas* atlas = spAtlas_create(text.c_str(), static_cast<int>(text.size()), "", nullptr);
        spSkeletonJson* reader = spSkeletonJson_createWithLoader(spAtlasAttachmentLoader_create(atlas));
        spSkeletonData* data = spSkeletonJson_readSkeletonData(reader, spinetest::SkeletonJson().c_str());
        ASSERT_NE(data, nullptr);
        int length = 0;
        unsigned char* bytes = spSkeletonBinary_write(data, &length);
        // The name "skeleton.skel.bin" puts ".skel" before the last extension, yet m_IsJson must
        // still be false for it.
        skel = m_Folder.Write("skeleton.skel.bin", std::string(reinterpret_cast<char*>(bytes), length));
        _spFree(bytes);
        spSkeletonData_dispose(data);
        spSkeletonJson_dispose(reader);
        spAtlas_dispose(atlas);
    }
    std::vector<std::vector<Call>> runs;
    for (const std::string& path : {m_Json, skel}) {
        KS_SpineInstance* instance = Instance(path, "wave");
        ASSERT_NE(instance, nullptr) << path;
        EXPECT_EQ(instance->m_Data->m_IsJson, path == m_Json);
        // At 0.75 the wave animation has moved the bones away from the setup pose, so the two
        // loaders' animation data is compared, not only their setup values.
        instance->m_Time = 0.75f;
        g_Calls.clear();
        instance->Draw();
        runs.push_back(g_Calls);
        KS_SpineManager::GetInstance()->Give(instance);
    }
    // Positions, uvs and indices must match exactly, not within a tolerance; colour and matrix are
    // not compared.
    ASSERT_EQ(runs[0].size(), runs[1].size());
    ASSERT_EQ(runs[0].size(), 4u);
    for (size_t i = 0; i < runs[0].size(); ++i) {
        EXPECT_EQ(runs[0][i].mode, runs[1][i].mode) << i;
        EXPECT_EQ(runs[0][i].positions, runs[1][i].positions) << i;
        EXPECT_EQ(runs[0][i].uvs, runs[1][i].uvs) << i;
        EXPECT_EQ(runs[0][i].indices, runs[1][i].indices) << i;
    }
}

// Giving back the only instance releases its data: Find by m_ID then gives null. Take then returns
// the same object reset: no data or skeleton, time 0, y scale 1 and an empty animation name.
TEST_F(SpineWrapperTest, InstancesGoBackEmpty)
{
    KS_SpineInstance* instance = Instance(m_Json, "wave");
    ASSERT_NE(instance, nullptr);
    KS_SpineData* data = instance->m_Data;
    instance->m_Time = 2;
    KS_SpineManager::GetInstance()->Give(instance);
    EXPECT_EQ(KS_SpineDataManager::GetInstance()->Find(data->m_ID), nullptr);
    KS_SpineInstance* again = KS_SpineManager::GetInstance()->Take();
    EXPECT_EQ(again, instance);
    EXPECT_EQ(again->m_Data, nullptr);
    EXPECT_EQ(again->m_Skeleton, nullptr);
    EXPECT_FLOAT_EQ(again->m_Time, 0.0f);
    EXPECT_FLOAT_EQ(again->m_Scale.y, 1.0f);
    EXPECT_TRUE(again->m_AnimationName.empty());
    KS_SpineManager::GetInstance()->Give(again);
}
