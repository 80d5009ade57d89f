// Viewports: the unit's Set and Restore on the GL viewport (nesting, pushes past the cap, an
// empty stack) and viewport nodes in the render pass (children in the node's frame, clipped to
// its box, none drawn off the clip rectangle, the viewport put back).
#include "renderer/KSS_RenderGlobals.h"
#include "renderer/KS_RenderView.h"
#include "ui/KS_UI_Units.h"

#include "OffscreenFixture.h"
#include "support/GLCallCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace ks::ui;
using kstest::GLCall;
using kstest::GLCallCounter;
using offscreen::OffscreenTest;

namespace {

std::array<GLint, 4> GLViewport()
{
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    return viewport;
}

class Viewport : public OffscreenTest {};

TEST_F(Viewport, SetTakesTheRectangleAndRestoreGivesTheLastOneBack)
{
    const std::array<GLint, 4> screen = GLViewport();
    KS_UI_Unit_Viewport unit;
    unit.Set(10.7f, 20.0f, 30.0f, 40.0f, 60.0f, 80.0f);
    EXPECT_EQ(GLViewport(), (std::array<GLint, 4>{10, 20, 30, 40}));
    EXPECT_FLOAT_EQ(m_View->m_OrthoSize[0], 60.0f);
    EXPECT_FLOAT_EQ(m_View->m_OrthoSize[1], 80.0f);
    // Nested: the inner one's Restore brings the outer one back where it was.
    unit.Set(50.0f, 5.0f, 20.0f, 10.0f, 20.0f, 10.0f);
    EXPECT_EQ(GLViewport(), (std::array<GLint, 4>{50, 5, 20, 10}));
    unit.Restore();
    EXPECT_EQ(GLViewport(), (std::array<GLint, 4>{10, 20, 30, 40}));
    EXPECT_FLOAT_EQ(m_View->m_OrthoSize[0], 60.0f);
    unit.Restore();
    EXPECT_EQ(GLViewport(), screen);
    EXPECT_FLOAT_EQ(m_View->m_OrthoSize[0], static_cast<float>(kSize));
    EXPECT_TRUE(ks::renderer::RenderGlobals().m_ViewportStack.empty());
}

TEST_F(Viewport, SetsPastTheCapThenAsManyRestoresLeaveTheViewportAsItWas)
{
    for (int sets : {1, 11, 12, 15}) {
        const std::array<GLint, 4> screen = GLViewport();
        KS_UI_Unit_Viewport unit;
        for (int i = 0; i < sets; ++i)
            unit.Set(static_cast<float>(i), static_cast<float>(2 * i), 50.0f, 40.0f, 50.0f, 40.0f);
        EXPECT_LE(ks::renderer::RenderGlobals().m_ViewportStack.size(), 11u) << sets << " sets";
        for (int i = 0; i < sets; ++i)
            unit.Restore();
        EXPECT_EQ(GLViewport(), screen) << sets << " sets";
        EXPECT_TRUE(ks::renderer::RenderGlobals().m_ViewportStack.empty()) << sets << " sets";
        EXPECT_EQ(ks::renderer::RenderGlobals().m_ViewportOverflow, 0) << sets << " sets";
        EXPECT_FLOAT_EQ(m_View->m_OrthoSize[0], static_cast<float>(kSize)) << sets << " sets";
    }
}

TEST_F(Viewport, RestoreWithNothingSavedChangesNothing)
{
    glViewport(3, 4, 50, 60);
    KS_UI_Unit_Viewport unit;
    unit.Restore();
    EXPECT_EQ(GLViewport(), (std::array<GLint, 4>{3, 4, 50, 60}));
    EXPECT_FLOAT_EQ(m_View->m_OrthoSize[0], static_cast<float>(kSize));
}

TEST_F(Viewport, ChildrenDrawInTheNodesFrameClippedToItsBox)
{
    // A 40 x 40 viewport node centred at (64, 64): its box is (44, 44)-(84, 84).
    KS_UIModelDraw* port = Node("port", 64, 64, 40, 40, nullptr, {UNIT_VIEWPORT, UNIT_COLOR});
    Colour(port, 0, 0, 1);
    KS_UIModelDraw* centre = Child("centre", 0, 0, 10, 10, port);
    Colour(centre, 1, 0, 0);
    // Reaches past the node's right side, which clips it.
    KS_UIModelDraw* wide = Child("wide", 15, -12, 20, 6, port);
    Colour(wide, 0, 1, 0);
    // Wholly right of the box: culled by the clip rectangle though on the screen.
    KS_UIModelDraw* off = Child("off", 40, 0, 10, 10, port);
    Colour(off, 1, 1, 1);
    const std::array<GLint, 4> screen = GLViewport();

    GLCallCounter counter;
    port->Render();
    EXPECT_EQ(counter[GLCall::DrawElements] + counter[GLCall::DrawArrays], 2)
        << "the two children on the clip rectangle; not the node itself, not the third child";
    EXPECT_EQ(GLViewport(), screen);
    EXPECT_EQ(Get_UIModelDrawManager()->Top_Clip(), nullptr);
    EXPECT_FLOAT_EQ(m_View->m_OrthoSize[0], static_cast<float>(kSize));

    EXPECT_EQ(Seen(64, 64), "r--") << "a child at (0, 0) draws at the node's centre";
    EXPECT_EQ(Seen(60, 60), "r--");
    EXPECT_EQ(Seen(80, 52), "-g-");
    EXPECT_EQ(Seen(86, 52), "---") << "clipped at the node's right side";
    EXPECT_EQ(Seen(50, 75), "---") << "the viewport node's own mesh is not drawn";
    EXPECT_EQ(Seen(104, 64), "---");
}

TEST_F(Viewport, TheScreensScaleTakesTheBoxIntoWindowPixels)
{
    // A window of half the logical size: the box (44, 44)-(84, 84) lies at (22, 22)-(42, 42).
    KS_UIModelDraw* port = Node("port", 64, 64, 40, 40, nullptr, {UNIT_VIEWPORT});
    port->Set_Viewport_Scale(0.5f, 0.5f);
    Colour(Child("centre", 0, 0, 8, 8, port), 1, 0, 0);
    Colour(Child("corner", -16, -16, 8, 8, port), 0, 1, 0);
    port->Render();
    EXPECT_EQ(Seen(32, 32), "r--");
    EXPECT_EQ(Seen(25, 25), "-g-");
    EXPECT_EQ(Seen(64, 64), "---");
}

TEST_F(Viewport, ANestedViewportDrawsAtItsOwnScreenBox)
{
    // The outer box is (34, 34)-(94, 94); the inner one (64, 64)-(84, 84).
    KS_UIModelDraw* outer = Node("outer", 64, 64, 60, 60, nullptr, {UNIT_VIEWPORT});
    KS_UIModelDraw* inner = Child("inner", 10, 10, 20, 20, outer, {UNIT_VIEWPORT});
    Colour(Child("centre", 0, 0, 8, 8, inner), 1, 0, 0);
    Colour(Child("edge", 8, 0, 8, 8, inner), 0, 1, 0);
    Colour(Child("beside", -16, -16, 8, 8, outer), 0, 0, 1);
    const std::array<GLint, 4> screen = GLViewport();
    outer->Render();
    EXPECT_EQ(Seen(74, 74), "r--");
    EXPECT_EQ(Seen(82, 74), "-g-");
    EXPECT_EQ(Seen(86, 74), "---") << "cut at the inner box";
    EXPECT_EQ(Seen(48, 48), "--b") << "the outer viewport's own child, after the inner one";
    EXPECT_EQ(GLViewport(), screen);
    EXPECT_EQ(Get_UIModelDrawManager()->Top_Clip(), nullptr);
}

TEST_F(Viewport, AViewportIsAnOrdinaryNodeWithoutAScreenBox)
{
    KS_UIModelDraw* port = Node("port", 64, 64, 40, 40, nullptr, {UNIT_VIEWPORT, UNIT_COLOR});
    Colour(port, 0, 0, 1);
    // A mesh without vertices has no screen box.
    port->m_MeshDraw->m_Mesh = nullptr;
    const std::array<GLint, 4> screen = GLViewport();
    port->Render();
    EXPECT_EQ(GLViewport(), screen);
    EXPECT_TRUE(ks::renderer::RenderGlobals().m_ViewportStack.empty());
    port->m_MeshDraw->m_Mesh = port->m_Model->GetMesh();
}

}  // namespace
