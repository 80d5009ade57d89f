// The frame and 2D-state operations (frame start and end, viewports and their stack, the
// modelview push and pop, the 2D camera, forced programs), the perspective camera and the
// screen record.
#include "renderer/KS_Camera.h"
#include "renderer/KS_CameraManager.h"
#include "renderer/KS_Screen.h"
#include "renderer/KS_VertexMergerManager.h"

#include "support/PipelineTest.h"
#include "support/GLCallCounter.h"
#include "support/MatrixTools.h"
#include "support/LogCapture.h"

#include <windows.h>

using kstest::GLCall;
using kstest::GLCallCounter;
using kstest::LogCapture;
using kstest::Transform;
using ks::math::KSS_Matrix4;
using namespace ks::renderer;

namespace {

// Reads the viewport GL actually holds (x, y, width, height), so the tests check what reached GL
// and not only the view's own record of it.
std::vector<GLint> GLViewport()
{
    std::vector<GLint> v(4);
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

// Copies the system's current modelview into a local matrix, so later pushes and pops cannot
// change the value being checked.
KSS_Matrix4 Modelview()
{
    KSS_Matrix4 m;
    KSystem::GetInstance()->GetModelviewMatrix(&m);
    return m;
}

// Depth of the modelview matrix stack; push and pop tests compare it before and after.
size_t ModelviewDepth()
{
    return KSystem::GetInstance()->GetShaderList()->m_MatrixStacks->m_Lists[KSystem::MODELVIEW].size();
}

}  // namespace

// The viewport stack, its count and its overflow live in the render globals rather than on the
// view, so TearDown empties them. Otherwise one test's leftover pushes would shift the next test's
// counts; pixel height and the rotation stack go back to the fixture's state for the same reason.
class FrameOps : public kstest::PipelineTest {
protected:
    void TearDown() override
    {
        RenderGlobals().m_ViewportStack.clear();
        RenderGlobals().m_ViewportCount = 0;
        RenderGlobals().m_ViewportOverflow = 0;
        m_View->m_PixelSize[1] = kSize;
        m_View->m_RotationStack.clear();
        m_View->m_RotationDepth = 0;
    }
};

TEST_F(FrameOps, SetViewportFlipsOnlyBelowTheTopPixel)
{
    // Each case gives the rectangle and the view's pixel height, the viewport GL should receive,
    // and what the view records.
    const struct {
        float left, top, right, bottom, pixelHeight;
        GLint x, y, w, h;
        float recorded[4];
    } cases[] = {
        {0, 0, 64, 32, 128, 0, 0, 64, 32, {0, 0, 64, 32}},
        {0, 2, 100, 102, 480, 0, 378, 100, 100, {0, 2, 100, 102}},
        // A top of exactly 1 is a render target's: no flip. Sizes are cut to whole pixels.
        {10.5f, 1.0f, 50.9f, 41, 128, 10, 1, 40, 40, {10.5f, 1, 50.5f, 41}},
        {8, 1.5f, 24, 17.5f, 128, 8, 111, 16, 16, {8, 1.5f, 24, 17.5f}},
    };
    for (const auto& c : cases) {
        // The pixel height is what a flipped viewport is measured from. Case two gives y = 480 -
        // 102 = 378.
        m_View->m_PixelSize[1] = c.pixelHeight;
        KS_WinGL::GL_SetViewport(c.left, c.top, c.right, c.bottom);
        // Tops 0 and 1 keep y equal to the top. Tops 2 and 1.5 are flipped: 480 - 102 = 378, and
        // 128 - 17.5 comes out as 111.
        EXPECT_EQ(GLViewport(), std::vector<GLint>({c.x, c.y, c.w, c.h})) << c.top;
        // The record keeps the fractional left and top, but its right is left plus the cut width:
        // 10.5 + 40 = 50.5, not the 50.9 asked for.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(m_View->m_Viewport[i], c.recorded[i]) << c.top << " " << i;
    }
}

// Twelve pushes are made, and the stack takes eleven records. The twelfth only counts as overflow,
// and restores must unwind the overflow before any record.
TEST_F(FrameOps, ViewportPushesAndRestoresBalanceBeyondTheCap)
{
    KS_WinGL::GL_SetViewport(0, 0, 128, 128);
    for (int i = 0; i < 12; ++i) {
        // Each push is tagged with its own ortho width, 100 + i, so each restore can be matched to
        // the push that saved it.
        m_View->m_OrthoSize[0] = float(100 + i);
        KS_WinGL::GL_PushViewport();
        KS_WinGL::GL_SetViewport(float(i), 0, float(i + 10), 10);
    }
    EXPECT_EQ(RenderGlobals().m_ViewportStack.size(), 11u);
    EXPECT_EQ(RenderGlobals().m_ViewportCount, 11);
    EXPECT_EQ(RenderGlobals().m_ViewportOverflow, 1);

    // The twelfth push saved nothing: its restore leaves the eleven records alone.
    KS_WinGL::GL_RestoreViewport();
    EXPECT_EQ(RenderGlobals().m_ViewportStack.size(), 11u);
    EXPECT_EQ(RenderGlobals().m_ViewportOverflow, 0);
    // Each further restore takes its own push's record back.
    for (int i = 10; i >= 0; --i) {
        KS_WinGL::GL_RestoreViewport();
        EXPECT_EQ(m_View->m_OrthoSize[0], float(100 + i)) << i;
        const float left = i == 0 ? 0.0f : float(i - 1);
        EXPECT_EQ(m_View->m_Viewport[0], left) << i;
    }
    EXPECT_TRUE(RenderGlobals().m_ViewportStack.empty());
    EXPECT_EQ(RenderGlobals().m_ViewportCount, 0);
    EXPECT_EQ(GLViewport(), std::vector<GLint>({0, 0, 128, 128}));
    // The projection is the orthographic one of the restored size.
    const KSS_Matrix4& projection = m_System->GetShaderList()->m_MatrixStacks->m_Products[KSystem::PROJECTION];
    // An orthographic projection's m[0] is 2 / width, and the last restore brings back width 100.
    EXPECT_FLOAT_EQ(projection.m[0], 2.0f / 100);

    // With an empty stack, a restore must not touch GL at all.
    GLCallCounter calls;
    KS_WinGL::GL_RestoreViewport();
    EXPECT_EQ(calls.Total(), 0) << "nothing pushed: nothing done";
}

TEST_F(FrameOps, PushAndPopCarryTheRotation)
{
    const size_t depth = ModelviewDepth();
    // This rotation is the one saved by the push, so the pop must bring it back even though it is
    // changed in between.
    m_View->m_Rotation2D = {1, 2, 3, 4};
    KS_WinGL::GL_PushMatrix();
    EXPECT_EQ(ModelviewDepth(), depth + 1);
    EXPECT_EQ(m_View->m_RotationDepth, 1);
    m_View->m_Rotation2D = {5, 6, 7, 8};
    KS_WinGL::GL_Translate({3, 4, 0});
    // The translate by (3, 4) moves the point (1, 1) to x = 4. After the pop, the same point is
    // back at x = 1.
    EXPECT_EQ(Transform(Modelview(), 1, 1, 0)[0], 4.0f);
    // m[12] is the x translation of a column-major GL matrix, so it shows the translate reached
    // the base matrix.
    EXPECT_EQ(m_View->m_BaseMatrix.m[12], 3.0f) << "a translate copies the modelview";
    KS_WinGL::GL_PopMatrix();
    EXPECT_EQ(m_View->m_Rotation2D.x, 1.0f);
    EXPECT_EQ(m_View->m_RotationDepth, 0);
    EXPECT_EQ(ModelviewDepth(), depth);
    EXPECT_EQ(Transform(Modelview(), 1, 1, 0)[0], 1.0f);

    // With no rotation saved the rotation stays, but the modelview is still popped.
    m_System->PushMatrix();
    // The system's own PushMatrix saves no rotation, so the pop below finds a rotation depth of 0.
    // It leaves 9 in place while still popping the modelview.
    m_View->m_Rotation2D = {9, 9, 9, 9};
    KS_WinGL::GL_PopMatrix();
    EXPECT_EQ(m_View->m_Rotation2D.x, 9.0f);
    EXPECT_EQ(ModelviewDepth(), depth);
}

TEST_F(FrameOps, Camera2DScalesAroundThePivot)
{
    m_View->m_OrthoSize[0] = 800;
    m_View->m_OrthoSize[1] = 480;
    // With an 800 x 480 view, scale 2 and pivot (400, 240), half the view stays visible, centred
    // on the pivot: x runs 400 ± 200 = 200 to 600, and y runs 240 ± 120 = 120 to 360.
    KS_WinGL::GL_SetCamera2D({0, 0}, {400, 240}, 2);
    // r points into the globals, so it shows the rectangle from the second camera call below as
    // well.
    const float* r = RenderGlobals().m_VisibleRect;
    EXPECT_FLOAT_EQ(r[0], 200);
    EXPECT_FLOAT_EQ(r[1], 120);
    EXPECT_FLOAT_EQ(r[2], 600);
    EXPECT_FLOAT_EQ(r[3], 360);

    KS_WinGL::GL_SetCamera2D({30, -10}, {400, 240}, 0.5f);
    const KSS_Camera2D& c = RenderGlobals().m_Camera2D;
    EXPECT_EQ(c.m_PivotX, 400);
    EXPECT_EQ(c.m_PositionY, -10);
    EXPECT_EQ(c.m_Scale, 0.5f);
    // The visible rectangle's corners land on the view's corners, and baseMatrix holds the
    // whole camera.
    const float left = r[0], top = r[1], right = r[2], bottom = r[3];
    // The modelview and the base matrix must agree: both map the visible rectangle's corners to
    // (0, 0) and (800, 480).
    for (const KSS_Matrix4& m : {Modelview(), m_View->m_BaseMatrix}) {
        std::array<float, 4> p = Transform(m, left, top, 0);
        EXPECT_NEAR(p[0], 0, 1e-3);
        EXPECT_NEAR(p[1], 0, 1e-3);
        p = Transform(m, right, bottom, 0);
        EXPECT_NEAR(p[0], 800, 1e-3);
        EXPECT_NEAR(p[1], 480, 1e-3);
    }

    // On screen: a 4-pixel square at the pivot, scaled by 2 around it and moved by the position.
    // The cameras above changed the only modelview entry; a 2D start resets the stack, and the
    // camera goes on a pushed entry as the frame's draw does it.
    m_View->m_OrthoSize[0] = m_View->m_OrthoSize[1] = kSize;
    // Begin2D leaves a single identity entry, so the camera below is applied to a fresh pushed
    // entry and is undone by the pop.
    KS_WinGL::GL_Begin2D();
    KS_WinGL::GL_PushMatrix();
    KS_WinGL::GL_SetCamera2D({2, 0}, {64, 64}, 2);
    const float colour[4] = {1, 1, 0, 1};
    KS_WinGL::GL_DrawColorRect(64, 64, 68, 68, colour);
    KS_WinGL::GL_PopMatrix();
    // x: (64 - 2 - 64) * 2 + 64 = 60 to 68; y: 64 to 72.
    EXPECT_TRUE(kstest::NearColour(PixelAt(60, 64).data(), {1, 1, 0, 1}));
    EXPECT_TRUE(kstest::NearColour(PixelAt(67, 71).data(), {1, 1, 0, 1}));
    // Pixels just outside the expected 60..68 by 64..72 square must still show the black clear.
    EXPECT_TRUE(kstest::NearColour(PixelAt(59, 64).data(), {0, 0, 0, 1}));
    EXPECT_TRUE(kstest::NearColour(PixelAt(68, 64).data(), {0, 0, 0, 1}));
    EXPECT_TRUE(kstest::NearColour(PixelAt(60, 72).data(), {0, 0, 0, 1}));
}

// A forced program replaces the name asked for, and the parameters are written into its uniforms
// by slot. Vector slots are stored as a pointer into the parameter block, while int and float
// slots are copied by value.
TEST_F(FrameOps, ForcedProgramTakesItsParameters)
{
    KSS_ShaderParams params;
    params[SLOT_COLOR] = {{0, 1, 0, 1}, 0, 0};
    params[SLOT_TYPE1] = {{0, 0, 0, 0}, 2, 0};
    params[SLOT_FTYPE1] = {{0, 0, 0, 0}, 0, 3.5f};
    params[SLOT_COLOR2] = {{9, 9, 9, 9}, 9, 9};  // a slot the program lacks: left alone
    m_View->m_ForcedShader = "MosaicAdd";
    m_View->m_ShaderParams = &params;
    KS_WinGL::GL_SetShader("DefaultUI");
    KShader_GL* program = m_System->CurrentProgram();
    ASSERT_EQ(program, m_System->GetShaderList()->Find("MosaicAdd"));
    // The uniform holds the address of the parameter block's vector, not a copy, so the block has
    // to stay alive while the program draws.
    EXPECT_EQ(program->Uniform(SLOT_COLOR).m_Value.m_Pointer, params[SLOT_COLOR].m_Vector);
    EXPECT_EQ(program->Uniform(SLOT_TYPE1).m_Value.m_Int, 2);
    EXPECT_EQ(program->Uniform(SLOT_FTYPE1).m_Value.m_Float, 3.5f);
    EXPECT_EQ(program->Uniform(SLOT_COLOR2).m_Type, UNIFORM_NONE);
    EXPECT_EQ(m_View->m_ShaderParams, &params);
    m_System->ResetColour();

    // Without a forced program the name asked for is used and the parameters are dropped,
    // every time.
    m_View->m_ForcedShader.clear();
    // The parameters are set again before each call, showing that every unforced SetShader clears
    // them, not just the first.
    for (const char* name : {"NoTexture", "DefaultUI"}) {
        m_View->m_ShaderParams = &params;
        KS_WinGL::GL_SetShader(name);
        EXPECT_EQ(m_View->m_ShaderParams, nullptr);
        EXPECT_EQ(m_System->CurrentProgram(), m_System->GetShaderList()->Find(name));
    }
}

// Every piece of state BeginFrame should reset is dirtied first: a per-frame merger, the
// last-bound textures, a current program, a 100 x 50 pixel size, a clear colour, the base matrix
// translation, and culling.
TEST_F(FrameOps, BeginFrameStartsClean)
{
    KS_VertexMerger* merger = KS_VertexMergerManager::GetInstance()->New();
    KS_VertexMergerManager::GetInstance()->m_MergerList.push_back(merger);
    // The fixture's own address stands in as a non-null texture marker that BeginFrame is expected
    // to clear.
    RenderGlobals().m_LastBound[0] = RenderGlobals().m_LastBound[1] = reinterpret_cast<KS_Texture*>(this);
    m_System->GetShaderList()->UseShader("DefaultUI");
    m_View->m_PixelSize[0] = 100;
    m_View->m_PixelSize[1] = 50;
    const float clear[4] = {0.2f, 0.4f, 0.6f, 1};
    std::copy(clear, clear + 4, m_View->m_ClearColour);
    m_View->m_BaseMatrix.m[12] = 5;
    glDisable(GL_CULL_FACE);

    KS_WinGL::GL_BeginFrame();
    EXPECT_EQ(m_System->GetShaderList()->m_Current, nullptr);
    EXPECT_EQ(GLViewport(), std::vector<GLint>({0, 0, 100, 50}));
    EXPECT_EQ(m_View->m_Viewport[2], 100.0f);
    // glClear is not limited by the viewport, so a pixel 120 rows in, outside the 100 x 50 area,
    // still takes the clear colour.
    EXPECT_TRUE(kstest::NearColour(PixelAt(10, 120).data(), {0.2, 0.4, 0.6, 1}));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    GLint front = 0;
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(front, GL_CCW);
    EXPECT_EQ(m_View->m_BaseMatrix.m[12], 0.0f);
    EXPECT_EQ(RenderGlobals().m_LastBound[0], nullptr);
    EXPECT_EQ(RenderGlobals().m_LastBound[1], nullptr);
    EXPECT_TRUE(KS_VertexMergerManager::GetInstance()->m_MergerList.empty()) << "per-frame mergers released";
    EXPECT_EQ(merger->m_Streams, nullptr) << "back in the pool, reset";

    // 2D: one identity on the modelview stack, no culling, no depth, blending 5/6.
    m_System->PushMatrix();
    // The extra push just before this shows that Begin2D rebuilds the stack to depth 1 rather than
    // pushing onto it.
    KS_WinGL::GL_Begin2D();
    EXPECT_EQ(ModelviewDepth(), 1u);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_FALSE);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint src = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    // Blend code 5 reaches GL as GL_SRC_ALPHA.
    EXPECT_EQ(src, GL_SRC_ALPHA);
}

// A pending merger of three vertices must be drawn before the swap, and the base matrix is reset.
// A failed swap is logged, and the frame still continues.
TEST_F(FrameOps, SwapBuffersFlushesFirstAndLogsAFailure)
{
    KS_VertexMerger* merger = KS_VertexMergerManager::GetInstance()->New();
    merger->AddVertex(0, 0, 0, 0, 0, m_System->m_Colour);
    merger->AddVertex(1, 0, 0, 0, 0, m_System->m_Colour);
    merger->AddVertex(0, 1, 0, 0, 0, m_System->m_Colour);
    KS_VertexMergerManager::GetInstance()->m_MergerList.push_back(merger);
    m_View->m_BaseMatrix.m[12] = 5;
    {
        GLCallCounter calls;
        KS_WinGL::GL_SwapBuffers();
        EXPECT_EQ(calls[GLCall::DrawArrays], 1);
        EXPECT_EQ(calls[GLCall::SwapBuffers], 1);
        EXPECT_EQ(m_View->m_BaseMatrix.m[12], 0.0f);
    }
    GLCallCounter calls;
    // The counter forwards to Outer(), so stubbing it makes the platform swap fail while the calls
    // are still counted.
    GLCallCounter::Outer().SwapBuffers = [](HDC) -> BOOL { return FALSE; };
    LogCapture log;
    m_View->m_BaseMatrix.m[12] = 5;
    KS_WinGL::GL_SwapBuffers();
    // Outer() is restored before the expectations, so a failing check cannot leave the stub in
    // place for later tests.
    GLCallCounter::Outer() = RealGL();
    EXPECT_EQ(log.Take().rfind("[ks::renderer::KS_WinGL::GL_SwapBuffers] # Failed to SwapBuffers : ", 0), 0u);
    EXPECT_EQ(m_View->m_BaseMatrix.m[12], 0.0f) << "the frame goes on";
}

// With no current view, frame start, 2D start, swap and logical sizing must issue no GL calls and
// change nothing.
TEST_F(FrameOps, FrameOperationsNeedACurrentView)
{
    RenderGlobals().m_CurrentView = nullptr;
    GLCallCounter calls;
    KS_WinGL::GL_BeginFrame();
    KS_WinGL::GL_Begin2D();
    KS_WinGL::GL_SwapBuffers();
    KS_WinGL::GL_SetLogicalSize({10, 20});
    RenderGlobals().m_CurrentView = m_View;
    EXPECT_EQ(calls.Total(), 0);
    // 800 is the fixture's logical width, showing that the ignored {10, 20} did not land.
    EXPECT_EQ(m_View->m_LogicalSize[0], 800.0f);

    // The corners come out in the order (0, 0), (w, 0), (0, h), (w, h).
    KS_WinGL::GL_SetLogicalSize({320, 200});
    const float corners[4][2] = {{0, 0}, {320, 0}, {0, 200}, {320, 200}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m_View->m_Corners[i][0], corners[i][0]) << i;
        EXPECT_EQ(m_View->m_Corners[i][1], corners[i][1]) << i;
    }
    EXPECT_EQ(m_View->m_LogicalSize[1], 200.0f);
    // Puts back the 800 x 480 logical size the fixture starts with.
    KS_WinGL::GL_SetLogicalSize({800, 480});
}

TEST_F(FrameOps, FrustumAndCamera)
{
    // With fov 90 and aspect 1, f = 1 / tan 45° = 1. Near 1 and far 3 give m[10] = (3 + 1) / (1 -
    // 3) = -2 and m[14] = 2·3·1 / (1 - 3) = -3, and m[11] is -1.
    KS_WinGL::SetFrustum(90, 1, 1, 3);
    const KSS_Matrix4& p = m_System->GetShaderList()->m_MatrixStacks->m_Products[KSystem::PROJECTION];
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(p.m[i], expected[i], 1e-6) << i;
    EXPECT_EQ(m_View->m_Fov, 90.0f);
    EXPECT_EQ(m_View->m_Far, 3.0f);

    KS_Camera* camera = KS_CameraManager::GetInstance()->New();
    ASSERT_NE(camera, nullptr);
    // Looking down -x from (10, 2, 0): the point 5 ahead is straight in front, 5 deep.
    camera->m_Position = {10, 2, 0};
    camera->m_Forward = {-1, 0, 0};
    camera->m_Up = {0, 1, 0};
    camera->m_Right = {0, 0, -1};
    camera->m_Aspect = 2;
    // Apply loads the camera's view matrix into the modelview and the base matrix. It also copies
    // position, forward, right and aspect onto the view.
    camera->Apply();
    const std::array<float, 4> ahead = Transform(Modelview(), 5, 2, 0);
    EXPECT_NEAR(ahead[0], 0, 1e-5);
    EXPECT_NEAR(ahead[1], 0, 1e-5);
    EXPECT_NEAR(ahead[2], -5, 1e-5);
    // One unit along the camera's right, z = -1 from its position, lands at x = 1 in view space.
    const std::array<float, 4> right = Transform(m_View->m_BaseMatrix, 10, 2, -1);
    EXPECT_NEAR(right[0], 1, 1e-5);
    EXPECT_EQ(m_View->m_CameraPosition.x, 10.0f);
    EXPECT_EQ(m_View->m_CameraForward.x, -1.0f);
    EXPECT_EQ(m_View->m_CameraRight.z, -1.0f);
    EXPECT_EQ(m_View->m_Aspect, 2.0f);
    KS_CameraManager::GetInstance()->Release(camera);
}

TEST(Screen, Defaults)
{
    KS_Screen screen;
    EXPECT_FALSE(screen.m_Flag0);
    EXPECT_TRUE(screen.m_Flag1);
    EXPECT_EQ(screen.m_LogicalSize.x, 480.0f);
    EXPECT_EQ(screen.m_LogicalSize.y, 800.0f);
    EXPECT_EQ(screen.m_Scale.x, 1.0f);
    EXPECT_EQ(screen.m_DesignSize.y, 800.0f);
    EXPECT_EQ(screen.m_BaseSize.x, 480.0f);
    EXPECT_EQ(screen.m_Offset.x, 0.0f);
}
