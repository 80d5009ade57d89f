// An effect drawn: one draw of the emitter's quads with the data's blend pair under the
// current matrix, and the blending of before restored, on or off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EffectFixture.h"
#include "renderer/KS_RenderState.h"
#include "support/ImageEncoders.h"
#include "support/PipelineTest.h"

using namespace ks::effect;
using ks::renderer::KS_RenderState;
using ks::renderer::KS_WinGL;

namespace {

class EffectDrawTest : public kstest::PipelineTest {
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        SetEffectRand(effecttest::Scripted);
        effecttest::Queue().clear();
        const std::vector<uint8_t> white(8 * 8 * 4, 255);
        const std::vector<uint8_t> png = kstest::EncodeRgbaPng(8, 8, white);
        m_Texture = m_Folder.Write("spark.png", png);
    }
    void TearDown() override { SetEffectRand(nullptr); }

    // One particle of half size 4 at the origin, colour (1, 0.5, 0.25), added to what is there.
    void Build(KS_Emitter& emitter)
    {
        const std::string path = m_Folder.Write(
            "fx.json", effecttest::ParticleText({{"ParticleSizeWidth", "4"},
                                                 {"ParticleSizeHeight", "4"},
                                                 {"ParticleColorG", "0.5"},
                                                 {"ParticleColorB", "0.25"},
                                                 {"ParticleLimit", "1"},
                                                 {"ParticleSrcBlend", "2"},
                                                 {"ParticleDstBlend", "2"},
                                                 {"Texture", "\"" + m_Texture + "\""}}));
        emitter.Build(path.c_str());
        emitter.Update(0.15f);
    }

    // The emitter drawn where a node at (32, 40) would place it.
    void DrawAtNode(KS_Emitter& emitter)
    {
        DrawMovedTo(32, 40, [&] { emitter.Draw(); });
    }

    ks::test::TempFolder m_Folder;
    std::string m_Texture;
};

}  // namespace

TEST_F(EffectDrawTest, DrawsAtTheNodeAddingItsColourAndRestoresBlending)
{
    KS_Emitter emitter;
    Build(emitter);
    ASSERT_NE(emitter.m_Texture, nullptr);
    ASSERT_EQ(emitter.m_ParticleCount, 1);
    DrawAtNode(emitter);
    EXPECT_TRUE(kstest::NearColour(PixelAt(32, 40).data(), {1, 0.5, 0.25, 1}));
    EXPECT_TRUE(kstest::NearColour(PixelAt(29, 37).data(), {1, 0.5, 0.25, 1}));
    EXPECT_TRUE(kstest::NearColour(PixelAt(37, 40).data(), {0, 0, 0, 1}));
    EXPECT_TRUE(kstest::NearColour(PixelAt(10, 10).data(), {0, 0, 0, 1}));
    const ks::renderer::KSS_RenderStateRecord* state = KS_RenderState::Get()->Current();
    EXPECT_TRUE(state->m_Blend);
    EXPECT_EQ(state->m_BlendSrc, 5);
    EXPECT_EQ(state->m_BlendDst, 6);
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);

    // Drawn again over itself: added twice, red saturates.
    emitter.Update(0.01f);
    DrawAtNode(emitter);
    EXPECT_TRUE(kstest::NearColour(PixelAt(32, 40).data(), {1, 1, 0.5, 1}));
}

TEST_F(EffectDrawTest, BlendingOffBeforeIsOffAfter)
{
    KS_Emitter emitter;
    Build(emitter);
    KS_WinGL::GL_BlendOff();
    DrawAtNode(emitter);
    EXPECT_TRUE(kstest::NearColour(PixelAt(32, 40).data(), {1, 0.5, 0.25, 1}));
    EXPECT_FALSE(KS_RenderState::Get()->Current()->m_Blend);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    // Without data nothing is drawn and nothing changes.
    KS_Emitter idle;
    idle.Build("");
    idle.Draw();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}
