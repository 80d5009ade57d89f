// Animated nodes drawn by the node pass of a whole frame and compared with reference pictures:
// a sprite moved by its timeline, a particle effect whose blending is put back for the nodes
// after it, and one skeleton drawn at its node both merged and straight.
#include "KSSpine/SpineRuntime.h"
#include "renderer/KS_RenderState.h"
#include "ui/KS_UIMesh.h"
#include "ui/KS_UIMeshDraw.h"
#include "ui/KS_UI_Units.h"

#include "UIFrameFixture.h"
#include "effect/EffectFixture.h"
#include "support/ImageEncoders.h"
#include "support/ReferenceImage.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace ks::ui;
using uiframe::kHeight;
using uiframe::kWidth;

namespace {

const int kTimelineReference = 402;
const int kEffectReference = 403;
const int kSkeletonReference = 404;

class AnimationFrame : public uiframe::UIFrame {
protected:
    void SetUp() override
    {
        UIFrame::SetUp();
        StartGL();
        m_Root = Page();
    }
    void TearDown() override
    {
        ks::effect::SetEffectRand(nullptr);
        if (m_UI)
            m_UI->m_Event = nullptr;
        UIFrame::TearDown();
    }
    // One frame after `elapsed` ms, compared with the reference.
    void Frame(uint64_t elapsed, const char* name, int reference)
    {
        ASSERT_TRUE(m_UI->Render(elapsed, kWidth, kHeight));
        m_Rows = PresentedRows();
        ASSERT_EQ(m_Rows.size(), static_cast<size_t>(kWidth) * kHeight * 4);
        EXPECT_TRUE(kstest::MatchesReference(name, m_Rows, reference, kWidth, kHeight));
    }
    // The frame's pixel at (x, y), y from the top.
    std::vector<int> Pixel(int x, int y) const
    {
        const uint8_t* p = &m_Rows[(static_cast<size_t>(y) * kWidth + x) * 4];
        return {p[0], p[1], p[2]};
    }
    static bool Near(const std::vector<int>& got, const std::vector<int>& want, int slack = 3)
    {
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(got[c] - want[c]) > slack)
                return false;
        return true;
    }

    ks::test::TempFolder m_Folder;
    KS_UIModelDraw* m_Root = nullptr;
    std::vector<uint8_t> m_Rows;
};

const std::vector<int> kBackground = {26, 26, 31};

// A skeleton of a body on the root and a tip on a turned child bone, on a page of four colours.
struct SkeletonFiles {
    std::string atlas, skeleton;
};

SkeletonFiles WriteSkeleton(const ks::test::TempFolder& folder)
{
    std::vector<uint8_t> page;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool right = x % 8 >= 4, low = y % 4 >= 2;
            page.insert(page.end(), {static_cast<uint8_t>(right ? 230 : 60), static_cast<uint8_t>(low ? 200 : 90),
                                     static_cast<uint8_t>(x < 16 ? 70 : 220), 255});
        }
    folder.Write("page.png", kstest::EncodeRgbaPng(64, 32, page));
    const std::string atlas = folder.Write(
        "figure.atlas", "page.png\nsize: 64,32\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
                        "body\n  rotate: false\n  xy: 0, 0\n  size: 8, 4\n  orig: 8, 4\n  offset: 0, 0\n  index: -1\n"
                        "tip\n  rotate: false\n  xy: 16, 8\n  size: 8, 4\n  orig: 8, 4\n  offset: 0, 0\n  index: -1\n");
    const std::string skeleton = folder.Write(
        "figure.json",
        R"({"bones": [{"name": "root"}, {"name": "tilt", "parent": "root", "x": 20, "y": 10, "rotation": 45}],
            "slots": [{"name": "body", "bone": "root", "attachment": "body"},
                      {"name": "tip", "bone": "tilt", "attachment": "tip"}],
            "skins": [{"name": "default", "attachments": {"body": {"body": {"width": 40, "height": 20}},
                                                          "tip": {"tip": {"x": 8, "width": 16, "height": 8}}}}],
            "animations": {"idle": {}}})");
    return {atlas, skeleton};
}

}  // namespace

// The sprite's "Position" track runs from (-80, 0) to (80, 0) in 2 s: after 1 s of playing it
// sits at the middle; a sprite without timeline marks where the track starts.
TEST_F(AnimationFrame, ASpriteMovedByItsTimeline)
{
    const std::string sprites = kstest::WriteSpritePage(m_Folder, "sprite");
    ASSERT_FALSE(sprites.empty());
    const std::string track = m_Folder.Write(
        "slide.json",
        "{\"Timeline\":{\"Count\":1,\"TrackList\":{\"Track_0\":{\"Name\":\"Position\",\"Type\":2,\"Count\":2,"
        "\"Key\":{\"Index_0\":{\"Time\":0,\"X\":-80,\"Y\":-40,\"Z\":0},\"Index_1\":{\"Time\":2,\"X\":80,\"Y\":40,"
        "\"Z\":0}}}}}}");
    KS_UIModelDraw* still = Node("still", 48, 56, 24, 24, m_Root);
    KS_UI_Unit_Tex* stillTex = Unit<KS_UI_Unit_Tex>(still);
    stillTex->Set_Atlas(sprites.c_str());
    stillTex->Add("sprite9");
    KS_UIModelDraw* mover = Node("mover", 48, 56, 32, 32, m_Root);
    KS_UI_Unit_Tex* moverTex = Unit<KS_UI_Unit_Tex>(mover);
    moverTex->Set_Atlas(sprites.c_str());
    moverTex->Add("sprite40");
    KS_UI_Unit_Timeline* timeline = Unit<KS_UI_Unit_Timeline>(mover);
    timeline->LoadTimeline(track.c_str());
    ASSERT_NE(timeline->m_Timeline, nullptr);
    mover->Bind_Timeline();
    mover->Control_Timeline(0);

    Frame(1000, "anim_timeline", kTimelineReference);
    EXPECT_FLOAT_EQ(mover->m_Model->m_Pos[0], 0.0f);
    EXPECT_FLOAT_EQ(mover->m_Model->m_Pos[1], 0.0f);
    // Position (0, 0) centres the sprite on the page; the still one stays put.
    const std::vector<int> moved = Pixel(128, 96);
    EXPECT_TRUE(Near(moved, {160, 135, 200})) << moved[0] << "," << moved[1] << "," << moved[2];
    EXPECT_TRUE(Near(Pixel(128 - 20, 96), kBackground));
    EXPECT_TRUE(Near(Pixel(48, 56), {36, 228, 77}));
}

// Four particles added onto the page by their own blend pair; the half-clear rectangle drawn
// after them is blended the usual way, so the effect put the page's blending back.
TEST_F(AnimationFrame, AnEffectPutsTheBlendingBack)
{
    effecttest::Queue().assign({5, 5, 50, 10, 20, 30, 44, 34});
    ks::effect::SetEffectRand(effecttest::Scripted);
    const std::vector<uint8_t> white(8 * 8 * 4, 255);
    const std::string spark = m_Folder.Write("spark.png", kstest::EncodeRgbaPng(8, 8, white));
    const std::string file = m_Folder.Write(
        "sparks.json", effecttest::ParticleText({{"EmitterShape", "0"},
                                                 {"EmitterSizeWidth", "60"},
                                                 {"EmitterSizeHeight", "40"},
                                                 {"EmittingRate", "10"},
                                                 {"ParticleLimit", "4"},
                                                 {"ParticleSizeWidth", "5"},
                                                 {"ParticleSizeHeight", "5"},
                                                 {"ParticleColorR", "0.9"},
                                                 {"ParticleColorG", "0.5"},
                                                 {"ParticleColorB", "0.2"},
                                                 {"ParticleSrcBlend", "2"},
                                                 {"ParticleDstBlend", "2"},
                                                 {"Texture", "\"" + spark + "\""}}));
    // The emitter's node draws its own quad too: all but clear, so that only the sparks show.
    KS_UIModelDraw* sparks = Node("sparks", 80, 90, 64, 48, m_Root);
    Unit<KS_UI_Unit_Color>(sparks)->Set_Color(0, 0, 0, 0.001f);
    KS_UI_Unit_UIEffect* effect = Unit<KS_UI_Unit_UIEffect>(sparks);
    effect->m_File = file;
    effect->Rebuild();
    ASSERT_NE(effect->m_Emitter, nullptr);
    KS_UIModelDraw* veil = Node("veil", 170, 90, 80, 60, m_Root);
    Unit<KS_UI_Unit_Color>(veil)->Set_Color(1, 1, 1, 0.5f);

    Frame(450, "anim_effect", kEffectReference);
    EXPECT_EQ(effect->m_Emitter->m_ParticleCount, 4);
    // A spark where the first pair of values placed it, added to the page.
    const std::vector<int> lit = Pixel(55, 75);
    EXPECT_TRUE(Near(lit, {255, 26 + 128, 31 + 51})) << lit[0] << "," << lit[1] << "," << lit[2];
    // White at half over the page: (26 + 255) / 2, not 26 + 128 as an added draw would give.
    EXPECT_TRUE(Near(Pixel(170, 90), {140, 140, 143}));
    const ks::renderer::KSS_RenderStateRecord* state = ks::renderer::KS_RenderState::Get()->Current();
    EXPECT_EQ(state->m_BlendSrc, 5);
    EXPECT_EQ(state->m_BlendDst, 6);
}

// The same skeleton on a node drawn straight and on a node under a "Vertex Merged" parent: both
// sit at their nodes and look alike.
TEST_F(AnimationFrame, ASkeletonSitsAtItsNodeMergedOrNot)
{
    const SkeletonFiles files = WriteSkeleton(m_Folder);
    KS_UIModelDraw* merged = Node("merged", 180, 96, 96, 96, m_Root);
    merged->m_Model->SetShow(0);
    merged->m_Model->Set_Vertex_Merged(true);
    KS_UIModelDraw* figures[2] = {Node("straight", 70, 96, 60, 60, m_Root), Node("in merged", 180, 96, 60, 60, merged)};
    for (KS_UIModelDraw* figure : figures) {
        KS_UI_Unit_2DSpine* spine = Unit<KS_UI_Unit_2DSpine>(figure);
        spine->Set_SpineFilename(files.skeleton.c_str());
        spine->Set_AtlasFilename(files.atlas.c_str());
        spine->Set_Spine();
        ASSERT_NE(spine->m_Instance, nullptr);
        ASSERT_TRUE(spine->SetAnimation(0, true));
    }

    Frame(0, "anim_skeleton", kSkeletonReference);
    // The body's middle at each node, and the two figures alike pixel for pixel (+/-2).
    EXPECT_FALSE(Near(Pixel(70, 96), kBackground));
    EXPECT_FALSE(Near(Pixel(180, 96), kBackground));
    int off = 0;
    for (int y = 56; y < 136; ++y)
        for (int x = -40; x < 40; ++x)
            off += Near(Pixel(70 + x, y), Pixel(180 + x, y), 2) ? 0 : 1;
    EXPECT_EQ(off, 0);
}
