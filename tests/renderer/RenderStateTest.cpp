// Render-state records, the code maps, the scratch record's blend and texture-environment
// changes, and materials.
#include "renderer/KS_Material.h"
#include "renderer/KS_MaterialManager.h"

#include "support/PipelineTest.h"
#include "support/GLCallCounter.h"
#include "support/LogCapture.h"

using kstest::GLCall;
using kstest::CurrentProgramName;
using kstest::GLCallCounter;
using kstest::LogCapture;
using namespace ks::renderer;

namespace {

// Dereferences the singleton without a check, so it needs a built table; the fixture's setup
// provides one, as the Build test below asserts.
KS_RenderState& States() { return *KS_RenderState::Get(); }

// Reads a single integer of GL state; the value starts at 0, so a query that writes nothing reads
// as 0.
GLint Integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

}  // namespace

// Codes 1 to 11 each name one GL blend factor, and any code outside that range falls back to
// GL_SRC_COLOR.
TEST(RenderStateCodes, BlendCodesMapToTheirFactors)
{
    const struct {
        int32_t code;
        GLenum factor;
    } cases[] = {
        {1, GL_ZERO},           {2, GL_ONE},           {3, GL_SRC_COLOR},           {4, GL_ONE_MINUS_SRC_COLOR},
        {5, GL_SRC_ALPHA},      {6, GL_ONE_MINUS_SRC_ALPHA}, {7, GL_DST_ALPHA},     {8, GL_ONE_MINUS_DST_ALPHA},
        {9, GL_DST_COLOR},      {10, GL_ONE_MINUS_DST_COLOR}, {11, GL_SRC_ALPHA_SATURATE},
        // Every other value, 12 (blending off elsewhere) included, is SRC_COLOR.
        {0, GL_SRC_COLOR},      {12, GL_SRC_COLOR},    {-1, GL_SRC_COLOR},          {99, GL_SRC_COLOR},
    };
    // The code goes into the failure message, so a failing row can be found without counting.
    for (const auto& c : cases)
        EXPECT_EQ(BlendFactorOf(c.code), c.factor) << "code " << c.code;
}

// Codes 1 to 8 name the eight GL compare functions; 0 and 9, just outside that range, both give
// GL_GREATER.
TEST(RenderStateCodes, CompareCodesMapToTheirFunctions)
{
    const struct {
        int32_t code;
        GLenum function;
    } cases[] = {
        {1, GL_NEVER}, {2, GL_LESS},     {3, GL_EQUAL},   {4, GL_LEQUAL},  {5, GL_GREATER},
        {6, GL_NOTEQUAL}, {7, GL_GEQUAL}, {8, GL_ALWAYS}, {0, GL_GREATER}, {9, GL_GREATER},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareFuncOf(c.code), c.function) << "code " << c.code;
}

// Types 0 to 4 each select a built-in program by name, and other types give a null name.
TEST(RenderStateCodes, TexEnvTypesSelectTheirPrograms)
{
    EXPECT_STREQ(ProgramOfTexEnv(0), "DefaultUI");
    EXPECT_STREQ(ProgramOfTexEnv(1), "Interpolate");
    EXPECT_STREQ(ProgramOfTexEnv(2), "Live2D");
    EXPECT_STREQ(ProgramOfTexEnv(3), "Live2DInterpolate");
    EXPECT_STREQ(ProgramOfTexEnv(4), "Live2DADD");
    EXPECT_EQ(ProgramOfTexEnv(5), nullptr);
    EXPECT_EQ(ProgramOfTexEnv(-1), nullptr);
}

// Records 0, 1, 2 and 20 share blend 5/6, alpha test off with function 5, and type 0, and differ
// only in depth settings. Record 20 is readable even though applying index 20 is rejected further
// down.
TEST(RenderStateTable, InitialRecords)
{
    KS_RenderState table;
    EXPECT_EQ(table.Current(), nullptr);
    struct Row {
        int index;
        bool depth;
        int depthFunc;
        bool blend;
    } rows[] = {{0, false, 2, true}, {1, true, 4, true}, {2, true, 2, true}, {20, true, 2, true}};
    for (const Row& row : rows) {
        const KSS_RenderStateRecord& r = table.Record(row.index);
        EXPECT_EQ(r.m_DepthTest, row.depth) << row.index;
        EXPECT_EQ(r.m_DepthFunc, row.depthFunc) << row.index;
        EXPECT_EQ(r.m_Blend, row.blend) << row.index;
        EXPECT_EQ(r.m_BlendSrc, 5) << row.index;
        EXPECT_EQ(r.m_BlendDst, 6) << row.index;
        EXPECT_FALSE(r.m_AlphaTest) << row.index;
        EXPECT_EQ(r.m_AlphaFunc, 5) << row.index;
        EXPECT_EQ(r.m_TexEnvType, 0) << row.index;
    }
    // Records 3 to 19 have all flags false, and their codes sum to 0.
    for (int i = 3; i < 20; ++i) {
        const KSS_RenderStateRecord& r = table.Record(i);
        EXPECT_FALSE(r.m_DepthTest || r.m_Blend || r.m_AlphaTest) << i;
        EXPECT_EQ(r.m_DepthFunc + r.m_BlendSrc + r.m_BlendDst + r.m_AlphaFunc + r.m_TexEnvType, 0) << i;
    }

    // With no record current the first application only makes it current.
    GLCallCounter calls;
    table.ApplyRenderState(1);
    EXPECT_EQ(calls.Total(), 0);
    EXPECT_EQ(table.Current(), &table.Record(1));
}

// PipelineTest's setup builds the shared table and makes record 0 current, so every test here
// begins from record 0 and switches back to it at the end.
class RenderStates : public kstest::PipelineTest {};

TEST_F(RenderStates, MakeCurrentBuiltTheTableWithRecordZero)
{
    ASSERT_NE(KS_RenderState::Get(), nullptr);
    // A second Build hands back the table that already exists rather than making another.
    EXPECT_EQ(KS_RenderState::Build(), KS_RenderState::Get()) << "built once";
    EXPECT_EQ(States().Current(), &States().Record(0));
}

// Record 0 is already current after setup, so applying it again costs no GL call.
TEST_F(RenderStates, ApplyingTheCurrentRecordAgainIssuesNothing)
{
    GLCallCounter calls;
    States().ApplyRenderState(0);
    EXPECT_EQ(calls.Total(), 0);
}

TEST_F(RenderStates, IndexTwentyIsLoggedAndChangesNothing)
{
    KSS_RenderStateRecord* before = States().Current();
    GLCallCounter calls;
    LogCapture log;
    // Both 20 and -1 are out of range. Each logs one index error, issues nothing and keeps the
    // current record.
    States().ApplyRenderState(20);
    States().ApplyRenderState(-1);
    EXPECT_EQ(log.Take(), "[ks::renderer::KS_RenderState::ApplyRenderState] ### ApplyRenderState Index Error\n"
                          "[ks::renderer::KS_RenderState::ApplyRenderState] ### ApplyRenderState Index Error\n");
    EXPECT_EQ(calls.Total(), 0);
    EXPECT_EQ(States().Current(), before);
}

TEST_F(RenderStates, EverySwitchIssuesDepthBlendAndProgram)
{
    // Record 19 is all zero: depth off, blending off, type 0 ("DefaultUI").
    m_System->GetShaderList()->UseShader("NoTexture");
    // NoTexture and type 3 both differ from what record 19 asks for, which makes the switch's
    // reset of the program and the type visible.
    RenderGlobals().m_TexEnvType = 3;
    GLCallCounter calls;
    States().ApplyRenderState(19);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), GL_FALSE);
    EXPECT_STREQ(CurrentProgramName(), "DefaultUI");
    EXPECT_EQ(RenderGlobals().m_TexEnvType, 0);
    // With blending off in record 19, no blend function is issued.
    EXPECT_EQ(calls[GLCall::BlendFunc], 0);

    // Record 1: depth on with LEQUAL and writes, blending 5/6, the colour reset.
    m_System->m_Colour[0] = 0.25f;
    calls.Clear();
    States().ApplyRenderState(1);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    // Every switch resets the first colour to 1, overwriting the 0.25 written above.
    EXPECT_EQ(m_System->m_Colour[0], 1.0f);
    EXPECT_EQ(calls[GLCall::BlendFunc], 1);

    // No field is compared: a record equal to the current one is still issued whole.
    calls.Clear();
    // Record 2 has the same blend pair 5/6 as record 1 and differs only in depth function (2
    // against 4), yet BlendFunc is issued again.
    States().ApplyRenderState(2);
    EXPECT_EQ(calls[GLCall::BlendFunc], 1);
    EXPECT_EQ(calls[GLCall::DepthFunc], 1);
    States().ApplyRenderState(0);
}

TEST_F(RenderStates, ScratchTakesACopyOnlyWhenItWasCurrent)
{
    // Record 0 current: the scratch keeps its own values across a switch.
    States().Scratch().m_BlendSrc = 2;
    // The scratch's BlendSrc of 2 survives this switch because the scratch was not current.
    States().ApplyRenderState(1);
    EXPECT_EQ(States().Scratch().m_BlendSrc, 2);
    States().ApplyRenderState(0);

    // The scratch current: applying a record copies that record into it.
    KS_WinGL::GL_SetBlend(2, 2);
    // GL_SetBlend moves the current record to the scratch.
    EXPECT_EQ(States().Current(), &States().Scratch());
    // Leaving the scratch copies record 1 into it: depth on, depth code 4 and blend source 5
    // replace the scratch's values.
    States().ApplyRenderState(1);
    EXPECT_EQ(States().Current(), &States().Record(1));
    EXPECT_TRUE(States().Scratch().m_DepthTest);
    EXPECT_EQ(States().Scratch().m_DepthFunc, 4);
    EXPECT_EQ(States().Scratch().m_BlendSrc, 5);
    States().ApplyRenderState(0);
}

TEST_F(RenderStates, SetBlendChangesGLOnlyWhenTheScratchDiffers)
{
    // Moving to the scratch copies record 0 (blend 5/6 on): nothing to change.
    GLCallCounter calls;
    // The move to the scratch copies record 0, whose blend is on with 5/6, so the same pair
    // changes nothing.
    KS_WinGL::GL_SetBlend(5, 6);
    EXPECT_EQ(States().Current(), &States().Scratch());
    EXPECT_EQ(calls.Total(), 0);

    // The first 2/1 issues one BlendFunc; the repeated 2/1 matches the scratch and issues none, so
    // the count stays at 1.
    KS_WinGL::GL_SetBlend(2, 1);
    KS_WinGL::GL_SetBlend(2, 1);
    EXPECT_EQ(calls[GLCall::BlendFunc], 1);
    // Code 2 maps to GL_ONE and code 1 to GL_ZERO.
    EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(Integer(GL_BLEND_DST_RGB), GL_ZERO);

    // After blending was switched off in the scratch, the same codes turn it on again.
    States().Scratch().m_Blend = false;
    // Turning blending off in GL as well keeps GL in step with the scratch's cleared flag.
    glDisable(GL_BLEND);
    // The codes match, but the cleared blend flag still makes GL_SetBlend enable blending and
    // issue BlendFunc again, which brings the count to 2.
    KS_WinGL::GL_SetBlend(2, 1);
    EXPECT_EQ(calls[GLCall::BlendFunc], 2);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    States().ApplyRenderState(0);
}

TEST_F(RenderStates, SetTexEnvSelectsTheProgramAndSecondColour)
{
    GLCallCounter calls;
    // The second colour's RGB becomes 1 minus the value (1 - 0.25 = 0.75) and its alpha becomes 1.
    KS_WinGL::GL_SetTexEnv(1, 0.25f);
    EXPECT_STREQ(CurrentProgramName(), "Interpolate");
    EXPECT_EQ(RenderGlobals().m_TexEnvType, 1);
    const float grey[4] = {0.75f, 0.75f, 0.75f, 1.0f};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(m_System->m_Colour2[c], grey[c]) << c;
    KShader_GL* program = m_System->CurrentProgram();
    // The Color2 uniform points at the system's m_Colour2 array itself.
    EXPECT_EQ(program->Uniform(SLOT_COLOR2).m_Value.m_Pointer, m_System->m_Colour2);

    // Within the float epsilon it is the same setting: nothing at all.
    m_System->m_Colour2[0] = 0.5f;
    calls.Clear();
    // The type is the same and the value differs by only 1e-8, so m_Colour2 is not recomputed and
    // keeps the hand-written 0.5.
    KS_WinGL::GL_SetTexEnv(1, 0.25f + 1e-8f);
    EXPECT_EQ(calls.Total(), 0);
    EXPECT_EQ(m_System->m_Colour2[0], 0.5f);

    // Type 4 is "Live2DADD" and leaves the second colour; an unknown type keeps the program.
    KS_WinGL::GL_SetTexEnv(4, 0.25f);
    EXPECT_STREQ(CurrentProgramName(), "Live2DADD");
    EXPECT_EQ(m_System->m_Colour2[0], 0.5f);
    // An unknown type is still stored as the current type, while the program stays as it was.
    KS_WinGL::GL_SetTexEnv(7, 0.0f);
    EXPECT_STREQ(CurrentProgramName(), "Live2DADD");
    EXPECT_EQ(RenderGlobals().m_TexEnvType, 7);
    States().ApplyRenderState(0);
}

TEST_F(RenderStates, ShaderLockKeepsTheProgramButNotTheSecondColour)
{
    m_System->GetShaderList()->UseShader("NoTexture");
    m_System->SetShaderLock(true);
    // ApplyTexEnv takes the value first and the type second. The lock keeps NoTexture in place of
    // Live2DInterpolate, but the second colour is still set to 1 - 0.5.
    m_System->ApplyTexEnv(0.5f, 3);
    EXPECT_STREQ(CurrentProgramName(), "NoTexture");
    EXPECT_EQ(m_System->m_Colour2[0], 0.5f);
    m_System->m_Colour[1] = 0.0f;
    m_System->SetShaderLock(false);
    EXPECT_EQ(m_System->m_Colour[1], 1.0f) << "clearing the lock resets the colour";
}

TEST_F(RenderStates, WithoutATableNothingHappens)
{
    KS_RenderState* table = RenderGlobals().m_RenderStates;
    RenderGlobals().m_RenderStates = nullptr;
    GLCallCounter calls;
    KS_WinGL::GL_SetBlend(1, 1);
    KS_WinGL::GL_SetTexEnv(1, 0.5f);
    // The table pointer is put back right after the calls so the rest of the fixture sees it
    // again.
    RenderGlobals().m_RenderStates = table;
    EXPECT_EQ(calls.Total(), 0);
}

TEST_F(RenderStates, MaterialsApplyTheirBlendPair)
{
    // A new material has no texture and the blend pair 5/6.
    KS_Material* material = KS_MaterialManager::GetInstance()->New();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->m_Texture, nullptr);
    EXPECT_EQ(material->m_BlendSrc, 5);
    EXPECT_EQ(material->m_BlendDst, 6);

    material->m_BlendSrc = 2;
    material->m_BlendDst = 2;
    // Apply enables blending and maps 2/2 to GL_ONE/GL_ONE.
    material->Apply();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(Integer(GL_BLEND_DST_RGB), GL_ONE);

    // 12 in either code switches blending off and issues nothing else.
    const int32_t offPairs[2][2] = {{12, 6}, {5, 12}};
    for (const auto& pair : offPairs) {
        // Blending is enabled before each pair so that the disable can be observed.
        glEnable(GL_BLEND);
        material->m_BlendSrc = pair[0];
        material->m_BlendDst = pair[1];
        GLCallCounter calls;
        material->Apply();
        EXPECT_FALSE(glIsEnabled(GL_BLEND)) << pair[0] << "/" << pair[1];
        // The only call issued is the disable.
        EXPECT_EQ(calls.Total(), 1);
    }

    // A released material comes back from the pool as new.
    material->m_Texture = reinterpret_cast<KS_Texture*>(material);
    // The pool hands the same object back with its fields reset, including the texture pointer
    // that was set on purpose.
    KS_MaterialManager::GetInstance()->Release(material);
    KS_Material* again = KS_MaterialManager::GetInstance()->New();
    EXPECT_EQ(again, material);
    EXPECT_EQ(again->m_Texture, nullptr);
    EXPECT_EQ(again->m_BlendSrc, 5);
    EXPECT_EQ(again->m_BlendDst, 6);
    KS_MaterialManager::GetInstance()->Release(again);
    // The last Apply left blending off, so it is switched back on for the following tests.
    glEnable(GL_BLEND);
}
