// The GL context and the render view on a hidden window: real WGL and GLEW under Wine.
#include "renderer/KSS_GLTable.h"
#include "renderer/KSS_RenderGlobals.h"
#include "renderer/KS_RenderView.h"
#include "renderer/KS_WinGL.h"

#include "support/GLCallCounter.h"
#include "support/GLTestWindow.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

using kstest::GLCall;
using kstest::GLCallCounter;
using kstest::GLTestView;
using kstest::HiddenWindow;
using kstest::LogCapture;
using ks::renderer::KS_RenderView;
using ks::renderer::KS_WinGL;
using ks::renderer::RenderGlobals;

namespace {

// Turns a glGetString result into printable text, putting "(none)" in place of a null pointer so
// the string built from three of these never reads through null.
const char* GLString(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "(none)";
}

// A record created on its own window; released (and the window destroyed) at the end.
struct OwnContext {
    // Members are initialised in declaration order, so the hidden window exists before the record
    // is allocated; Create is left to each test, which passes window.Handle().
    explicit OwnContext(int width = 32, int height = 32) : window(width, height), gl(KS_WinGL::Alloc()) {}
    ~OwnContext()
    {
        // A null record is skipped; the destructor body runs before the members are destroyed, so
        // Release gives the GL handles back while their window still exists.
        if (gl)
            gl->Release();
    }
    HiddenWindow window;
    KS_WinGL* gl;
};

}  // namespace

// A 96 x 48 view must become both the main and the current view, with its context bound to the
// test window through the client device context and every size pair set to the creation size.
TEST(RenderView, StartUpSequenceMakesAWorkingContext)
{
    GLTestView test(96, 48);
    ASSERT_TRUE(test.Created());
    KS_RenderView* view = test.View();
    EXPECT_EQ(KS_RenderView::GetMainRenderView(), view);
    EXPECT_EQ(KS_RenderView::GetCurrent(), view);
    ASSERT_NE(view->m_Context, nullptr);
    EXPECT_EQ(view->m_Context->m_Window, test.Window().Handle());
    EXPECT_NE(view->m_Context->m_DeviceContext, nullptr);
    EXPECT_NE(view->m_Context->m_GLContext, nullptr);
    EXPECT_TRUE(view->m_Context->m_UseClientDC);
    // Each of the four arrays is a width, height pair, so looping over the pointers checks all
    // four against 96 and 48 in one place.
    for (const float* pair : {view->m_Size, view->m_PixelSize, view->m_CreateSize, view->m_CreatePixelSize}) {
        EXPECT_EQ(pair[0], 96.0f);
        EXPECT_EQ(pair[1], 48.0f);
    }

    // The strings of the GL under test: scripts/test shows them after the run.
    const std::string info = std::string("GL_RENDERER ") + GLString(GL_RENDERER) + "; GL_VERSION " +
                             GLString(GL_VERSION) + "; GL_VENDOR " + GLString(GL_VENDOR);
    std::printf("%s\n", info.c_str());
    // The temporary stream writes into the working directory and is flushed and closed at the end
    // of this statement.
    std::ofstream("gl_info.txt") << info << "\n";

    // Drawing reaches the back buffer.
    glViewport(0, 0, 96, 48);
    // Clearing to opaque red and reading the pixel at (10, 10) back from the back buffer shows the
    // context can draw without any swap; the expected RGBA is 255, 0, 0, 255.
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const std::vector<uint8_t> pixel = kstest::ReadBackBuffer(10, 10, 1, 1);
    EXPECT_TRUE(kstest::SameImage("clear_red", pixel, {255, 0, 0, 255}, 1, 1));
}

// Every field set to a non-default value before Reset must come back to its default, and the
// context must be released through exactly one wglDeleteContext and one ReleaseDC.
TEST(RenderView, ResetRestoresEveryDefaultAndReleasesTheContext)
{
    GLTestView test;
    ASSERT_TRUE(test.Created());
    KS_RenderView* view = test.View();
    // Each value written here differs from the default checked below, so a field that Reset left
    // alone would fail its expectation; the global texture environment type is included because
    // Reset also clears it.
    view->m_Size[0] = 1;
    view->m_ClearColour[3] = 1;
    view->m_Grey = true;
    view->m_DrawCalls = 9;
    view->m_Fov = 3;
    view->m_Viewport[2] = 77;
    view->m_ForcedShader = "Forced";
    view->m_Rotation2D = {1, 2, 3, 4};
    view->m_RotationStack.push_back({1, 1, 1, 1});
    view->m_RotationDepth = 1;
    view->m_BaseMatrix.m[0] = 5;
    RenderGlobals().m_TexEnvType = 3;

    // Counting starts after the setup, so the two counts below cover Reset alone.
    GLCallCounter calls;
    view->Reset();
    EXPECT_EQ(view->m_Context, nullptr);
    EXPECT_EQ(calls[GLCall::wglDeleteContext], 1);
    EXPECT_EQ(calls[GLCall::ReleaseDC], 1);
    EXPECT_EQ(RenderGlobals().m_TexEnvType, 0);

    // Each entry names a two-float pair and its expected default, so a failure message says which
    // pair failed; the four-value viewport and clear colour are checked as two pairs by offsetting
    // the pointer by 2.
    struct Pair {
        const char* name;
        const float* value;
        float x, y;
    } pairs[] = {
        {"size", view->m_Size, 800, 480},          {"pixelSize", view->m_PixelSize, 800, 480},
        {"createSize", view->m_CreateSize, 800, 480}, {"createPixelSize", view->m_CreatePixelSize, 800, 480},
        {"screenSize", view->m_ScreenSize, 800, 480}, {"orthoSize", view->m_OrthoSize, 800, 480},
        {"logicalSize", view->m_LogicalSize, 800, 480}, {"corner 0", view->m_Corners[0], 0, 0},
        {"corner 1", view->m_Corners[1], 800, 0},  {"corner 2", view->m_Corners[2], 0, 480},
        {"corner 3", view->m_Corners[3], 800, 480}, {"viewport left, top", view->m_Viewport, 0, 0},
        {"viewport right, bottom", view->m_Viewport + 2, 1, 1},
        {"clear colour red, green", view->m_ClearColour, 0, 0},
        {"clear colour blue, alpha", view->m_ClearColour + 2, 0, 0},
    };
    for (const Pair& p : pairs) {
        EXPECT_EQ(p.value[0], p.x) << p.name;
        EXPECT_EQ(p.value[1], p.y) << p.name;
    }
    EXPECT_EQ(view->m_Scale, 1.0f);
    EXPECT_FALSE(view->m_Grey);
    EXPECT_EQ(view->m_DrawCalls, 0);
    EXPECT_EQ(view->m_Fov, 45.0f);
    EXPECT_EQ(view->m_Aspect, 1.3f);
    EXPECT_EQ(view->m_Near, 1.0f);
    EXPECT_EQ(view->m_Far, 10000.0f);
    EXPECT_EQ(view->m_CameraUp.y, 1.0f);
    EXPECT_EQ(view->m_CameraRight.x, 1.0f);
    EXPECT_EQ(view->m_CameraForward.z, -1.0f);
    // The camera position is checked as the sum of its three coordinates, which is 0 for the
    // origin.
    EXPECT_EQ(view->m_CameraPosition.x + view->m_CameraPosition.y + view->m_CameraPosition.z, 0.0f);
    EXPECT_TRUE(view->m_ForcedShader.empty());
    EXPECT_EQ(view->m_Rotation2D.w, 1.0f);
    EXPECT_EQ(view->m_Rotation2D.x, 0.0f);
    EXPECT_TRUE(view->m_RotationStack.empty());
    EXPECT_EQ(view->m_RotationDepth, 0);
    // The identity built here is the reference for both the base and the saved matrix, compared
    // over all 16 entries.
    ks::math::KSS_Matrix4 identity;
    identity.Identity();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(view->m_BaseMatrix.m[i], identity.m[i]);
        EXPECT_EQ(view->m_SavedMatrix.m[i], identity.m[i]);
    }
}

// A stale viewport entry, a count of 1 and a null current view are planted first, so a successful
// MakeCurrent must set the current view, empty the stack and zero the count.
TEST(RenderView, MakeCurrentEmptiesTheViewportStack)
{
    GLTestView test;
    RenderGlobals().m_ViewportStack.push_back({0, 0, 1, 1, 1, 1});
    RenderGlobals().m_ViewportCount = 1;
    RenderGlobals().m_CurrentView = nullptr;
    EXPECT_TRUE(test.View()->MakeCurrent());
    EXPECT_EQ(KS_RenderView::GetCurrent(), test.View());
    EXPECT_TRUE(RenderGlobals().m_ViewportStack.empty());
    EXPECT_EQ(RenderGlobals().m_ViewportCount, 0);
}

// A second Create on a record that already holds a context must return false before any counted
// call and without logging, leaving window, device context, GL context and client-DC flag
// untouched.
TEST(WinGL, CreateTwiceFailsAndChangesNothing)
{
    OwnContext first;
    ASSERT_TRUE(first.gl->Create(first.window.Handle(), true));
    // The handles are copied so they can be compared after the failed call.
    const HDC dc = first.gl->m_DeviceContext;
    const HGLRC rc = first.gl->m_GLContext;

    HiddenWindow other(16, 16);
    GLCallCounter calls;
    LogCapture log;
    // This call passes false for the DC flag, so m_UseClientDC still being true below shows the
    // argument was not applied either.
    EXPECT_FALSE(first.gl->Create(other.Handle(), false));
    EXPECT_EQ(log.Take(), "");
    EXPECT_EQ(calls.Total(), 0);
    EXPECT_EQ(first.gl->m_Window, first.window.Handle());
    EXPECT_EQ(first.gl->m_DeviceContext, dc);
    EXPECT_EQ(first.gl->m_GLContext, rc);
    EXPECT_TRUE(first.gl->m_UseClientDC);
}

// Passing false as the second argument makes Create take the whole-window device context: one
// GetWindowDC and no GetDC.
TEST(WinGL, WindowDeviceContextWhenAsked)
{
    OwnContext own;
    GLCallCounter calls;
    ASSERT_TRUE(own.gl->Create(own.window.Handle(), false));
    EXPECT_FALSE(own.gl->m_UseClientDC);
    EXPECT_EQ(calls[GLCall::GetWindowDC], 1);
    EXPECT_EQ(calls[GLCall::GetDC], 0);
}

// With m_Borrowed set, Release must not unbind, delete or release anything, so the test gives the
// context and device context back itself, and each real call succeeding shows the handles were
// still live.
TEST(WinGL, BorrowedRecordIsOnlyForgotten)
{
    HiddenWindow window(32, 32);
    KS_WinGL* gl = KS_WinGL::Alloc();
    ASSERT_TRUE(gl->Create(window.Handle(), true));
    const HDC dc = gl->m_DeviceContext;
    const HGLRC rc = gl->m_GLContext;
    gl->m_Borrowed = true;
    {
        GLCallCounter calls;
        gl->Release();
        EXPECT_EQ(calls[GLCall::wglMakeCurrent], 0);
        EXPECT_EQ(calls[GLCall::wglDeleteContext], 0);
        EXPECT_EQ(calls[GLCall::ReleaseDC], 0);
    }
    // The handles are still the owner's to release.
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_TRUE(wglDeleteContext(rc));
    // ReleaseDC returns 1 when the device context was released.
    EXPECT_EQ(ReleaseDC(window.Handle(), dc), 1);
}

// Releasing a created record makes one unbind, one context delete and one ReleaseDC, after which
// no context is current on this thread.
TEST(WinGL, ReleaseGivesEverythingBack)
{
    HiddenWindow window(32, 32);
    KS_WinGL* gl = KS_WinGL::Alloc();
    ASSERT_TRUE(gl->Create(window.Handle(), true));
    GLCallCounter calls;
    gl->Release();
    EXPECT_EQ(calls[GLCall::wglMakeCurrent], 1);
    EXPECT_EQ(calls[GLCall::wglDeleteContext], 1);
    EXPECT_EQ(calls[GLCall::ReleaseDC], 1);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);

    // A record that never got a window makes no call at all.
    calls.Clear();
    // The counter was cleared just before, so Total covers only this freshly allocated record.
    KS_WinGL::Alloc()->Release();
    EXPECT_EQ(calls.Total(), 0);
}

// Create on a handle whose window no longer exists must fail at GetDC, log that single line and
// leave no device context in the record.
TEST(WinGL, DestroyedWindowFails)
{
    OwnContext own;
    own.window.Destroy();
    // A popup STATIC window is created and destroyed at once, giving a handle that names no
    // window.
    HWND gone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    LogCapture log;
    EXPECT_FALSE(own.gl->Create(gone, true));
    EXPECT_EQ(log.Take(), "[ks::renderer::KS_WinGL::Create] ##### GetDC Failed\n");
    EXPECT_EQ(own.gl->m_DeviceContext, nullptr);
}

namespace {

// Faked failures of GLEW and of its version checks.
GLenum GlewFails() { return GLEW_ERROR_NO_GL_VERSION; }
// Runs the real glewInit and then clears GLEW's 2.0 flag, so Create sees a successful init on a GL
// reporting no 2.0.
GLenum GlewWithoutVersion2()
{
    const GLenum result = ks::renderer::RealGL().glewInit();
    __GLEW_VERSION_2_0 = GL_FALSE;
    return result;
}
// Runs the real glewInit and then clears both the 3.0 flag and the ARB framebuffer object flag, so
// neither route to framebuffer objects is reported.
GLenum GlewWithoutFramebuffers()
{
    const GLenum result = ks::renderer::RealGL().glewInit();
    __GLEW_VERSION_3_0 = GL_FALSE;
    __GLEW_ARB_framebuffer_object = GL_FALSE;
    return result;
}

}  // namespace

// For each step of Create in turn, one faked failure must make Create return false and log exactly
// one line, and the record must keep the window and device context it got before that step.
TEST(WinGL, EachFailingStepLogsOneLine)
{
    using Table = ks::renderer::KSS_GLTable;
    // Each case pairs the expected log line with a function that replaces one entry of the outer
    // GL table with a failing version.
    struct Case {
        const char* line;
        std::function<void(Table&)> fake;
    } cases[] = {
        {"# Failed to ChoosePixelFormat", [](Table& t) { t.ChoosePixelFormat = [](HDC, const PIXELFORMATDESCRIPTOR*) { return 0; }; }},
        {"# Failed to SetPixelFormat", [](Table& t) { t.SetPixelFormat = [](HDC, int, const PIXELFORMATDESCRIPTOR*) -> BOOL { return FALSE; }; }},
        {"# Failed to wglCreateContext", [](Table& t) { t.wglCreateContext = [](HDC) -> HGLRC { return nullptr; }; }},
        {"# Failed to wglMakeCurrent", [](Table& t) { t.wglMakeCurrent = [](HDC, HGLRC) -> BOOL { return FALSE; }; }},
        {"# glewInit failed", [](Table& t) { t.glewInit = GlewFails; }},
        {"# OpenGL 2.0 with framebuffer objects is required", [](Table& t) { t.glewInit = GlewWithoutVersion2; }},
        {"# OpenGL 2.0 with framebuffer objects is required", [](Table& t) { t.glewInit = GlewWithoutFramebuffers; }},
    };
    for (const Case& c : cases) {
        OwnContext own;
        {
            GLCallCounter calls;
            // The fake is installed while the counter is alive, and the real table is put back
            // before the counter's scope ends, so the next case starts from real GL.
            c.fake(GLCallCounter::Outer());
            LogCapture log;
            EXPECT_FALSE(own.gl->Create(own.window.Handle(), true)) << c.line;
            EXPECT_EQ(log.Take(), std::string("[ks::renderer::KS_WinGL::Create] ") + c.line + "\n");
            GLCallCounter::Outer() = ks::renderer::RealGL();
        }
        // Whatever was obtained before the failing step stays in the record for Release.
        EXPECT_EQ(own.gl->m_Window, own.window.Handle()) << c.line;
        // The device context is non-null even after the earliest ChoosePixelFormat failure, so
        // GetDC has already run before the pixel format is chosen.
        EXPECT_NE(own.gl->m_DeviceContext, nullptr) << c.line;
    }
}

// A second record on a window whose pixel format is already set must succeed without calling
// SetPixelFormat and get its own GL context; it is released here because OwnContext owns only the
// first.
TEST(WinGL, SecondContextOnAWindowOfTheSameFormat)
{
    OwnContext first;
    ASSERT_TRUE(first.gl->Create(first.window.Handle(), true));
    KS_WinGL* second = KS_WinGL::Alloc();
    GLCallCounter calls;
    EXPECT_TRUE(second->Create(first.window.Handle(), true));
    EXPECT_EQ(calls[GLCall::SetPixelFormat], 0);
    EXPECT_NE(second->m_GLContext, first.gl->m_GLContext);
    second->Release();
}

// A window's pixel format can be set only once, so setting a different OpenGL-capable format first
// makes Create fail at SetPixelFormat.
TEST(WinGL, WindowHoldingAnotherFormatFails)
{
    OwnContext own;
    HDC dc = GetDC(own.window.Handle());
    PIXELFORMATDESCRIPTOR wanted = {};
    wanted.nSize = sizeof(wanted);
    wanted.nVersion = 1;
    wanted.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    wanted.cColorBits = 24;
    wanted.cAlphaBits = 8;
    wanted.cDepthBits = 24;
    wanted.cStencilBits = 8;
    // The format ChoosePixelFormat picks for this double-buffered 24-bit colour, 8-bit alpha,
    // 24-bit depth, 8-bit stencil request is the index the search avoids.
    const int chosen = ChoosePixelFormat(dc, &wanted);
    PIXELFORMATDESCRIPTOR other = {};
    // Describing format 1 returns how many formats the device has, the bound of the search.
    const int count = DescribePixelFormat(dc, 1, sizeof(other), &other);
    int different = 0;
    // Searches upward from index 1 for the first OpenGL-capable format other than the chosen one,
    // stopping once found and leaving its descriptor in other for SetPixelFormat.
    for (int i = 1; i <= count && !different; ++i)
        if (i != chosen && DescribePixelFormat(dc, i, sizeof(other), &other) && (other.dwFlags & PFD_SUPPORT_OPENGL))
            different = i;
    // The test cannot run on a device with only one OpenGL format.
    ASSERT_NE(different, 0) << "only one pixel format";
    ASSERT_TRUE(SetPixelFormat(dc, different, &other));
    ReleaseDC(own.window.Handle(), dc);

    LogCapture log;
    EXPECT_FALSE(own.gl->Create(own.window.Handle(), true));
    EXPECT_EQ(log.Take(), "[ks::renderer::KS_WinGL::Create] # Failed to SetPixelFormat\n");
}

// A texture made in the main view's context must be visible from a second context created with the
// main one as share source, through exactly one wglShareLists call.
TEST(WinGL, SharedListsSeeTheMainContextsTexture)
{
    GLTestView main(32, 32);
    ASSERT_TRUE(main.Created());
    GLuint texture = 0;
    const uint8_t texel[4] = {10, 200, 30, 255};
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);

    OwnContext ui;
    GLCallCounter calls;
    LogCapture log;
    ASSERT_TRUE(ui.gl->Create(ui.window.Handle(), true, main.View()->m_Context));
    EXPECT_EQ(log.Take(), "");
    EXPECT_EQ(calls[GLCall::wglShareLists], 1);
    // The new context is current after Create, so the texture checks below run through it rather
    // than the main context.
    EXPECT_EQ(wglGetCurrentContext(), ui.gl->m_GLContext);
    EXPECT_TRUE(glIsTexture(texture));
    EXPECT_TRUE(kstest::SameImage("shared_texel", kstest::ReadTexture(texture, 1, 1),
                                  {10, 200, 30, 255}, 1, 1));
    // The main context is made current again so the texture is deleted in the context that created
    // it.
    ASSERT_TRUE(main.MakeCurrent());
    glDeleteTextures(1, &texture);
}

// Both wrappers must return false and log a line naming the failing call; find is used because
// each line continues after the colon with text the test does not fix.
TEST(WinGL, FailedMakeCurrentAndShareListsAreLogged)
{
    OwnContext a, b;
    ASSERT_TRUE(a.gl->Create(a.window.Handle(), true));
    ASSERT_TRUE(b.gl->Create(b.window.Handle(), true));
    GLCallCounter calls;
    GLCallCounter::Outer().wglMakeCurrent = [](HDC, HGLRC) -> BOOL { return FALSE; };
    GLCallCounter::Outer().wglShareLists = [](HGLRC, HGLRC) -> BOOL { return FALSE; };
    LogCapture log;
    EXPECT_FALSE(a.gl->GL_wglMakeCurrent());
    EXPECT_FALSE(KS_WinGL::GL_wglShareLists(a.gl, b.gl));
    const std::string lines = log.Take();
    // The real table is restored before the expectations, so a failed expectation leaves no faked
    // entry behind for later tests.
    GLCallCounter::Outer() = ks::renderer::RealGL();
    EXPECT_NE(lines.find("[ks::renderer::KS_WinGL::GL_wglMakeCurrent] # Failed to wglMakeCurrent : "),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("[ks::renderer::KS_WinGL::GL_wglShareLists] # Failed to wglShareLists : "),
              std::string::npos)
        << lines;
}
