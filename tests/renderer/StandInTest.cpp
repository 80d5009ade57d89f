// Frames of a shown window that clips its children, as the window holds them: under Wine its
// context draws into a hidden stand-in and each present is drawn into the window through GDI.
// Every frame covers the window's present client area, after a resize too.
#include "renderer/KSS_RenderGlobals.h"
#include "renderer/KS_RenderView.h"
#include "renderer/KS_WinGL.h"

#include "base/K_MemoryManager.h"
#include "renderer/KS_RenderState.h"
#include "renderer/KSystem.h"
#include "support/GLTestWindow.h"
#include "support/PipelineTest.h"

#include <windows.h>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace ks::renderer;

namespace {

struct Size {
    int width, height;
};

// A shown, frameless top-level window that clips its children (or with the given style, one
// that does not), not activated.
HWND MakeShownWindow(Size size, DWORD style = WS_CLIPCHILDREN)
{
    static const char kClass[] = "KelvraStandInTestWindow";
    static const bool registered = [] {
        WNDCLASSA windowClass = {};
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kClass;
        return RegisterClassA(&windowClass) != 0;
    }();
    if (!registered)
        return nullptr;
    HWND window = CreateWindowExA(0, kClass, "stand-in test", WS_POPUP | style, 60, 60, size.width,
                                  size.height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // Never active: Wine hands an active window to the window manager, and with none (Xvfb) its
    // hide then waits 2 s for it.
    if (window)
        ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

void Pump()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
}

// The window's client area as its device context holds it, 0x00RRGGBB, top row first.
std::vector<uint32_t> ClientPixels(HWND window, Size size)
{
    std::vector<uint32_t> pixels;
    HDC dc = GetDC(window);
    HDC memory = dc ? CreateCompatibleDC(dc) : nullptr;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = size.width;
    info.bmiHeader.biHeight = -size.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = memory ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    HGDIOBJ old = bitmap ? SelectObject(memory, bitmap) : nullptr;
    if (bitmap && BitBlt(memory, 0, 0, size.width, size.height, dc, 0, 0, SRCCOPY)) {
        GdiFlush();
        const uint32_t* p = static_cast<const uint32_t*>(bits);
        for (size_t i = 0; i < static_cast<size_t>(size.width) * size.height; ++i)
            pixels.push_back(p[i] & 0xFFFFFF);
    }
    if (old)
        SelectObject(memory, old);
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    if (dc)
        ReleaseDC(window, dc);
    return pixels;
}

std::string Hex(uint32_t colour)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%06x", static_cast<unsigned>(colour));
    return text;
}

// Whether every pixel of the client area is the colour; else where the first other one is.
::testing::AssertionResult ClientIs(HWND window, Size size, uint32_t colour)
{
    const std::vector<uint32_t> pixels = ClientPixels(window, size);
    if (pixels.size() != static_cast<size_t>(size.width) * size.height)
        return ::testing::AssertionFailure() << "the window's pixels could not be read";
    size_t others = 0, first = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i] != colour && others++ == 0)
            first = i;
    if (others == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << others << " of " << pixels.size() << " pixels are not " << Hex(colour)
                                         << ", the first at (" << first % size.width << ", " << first / size.width
                                         << "): " << Hex(pixels[first]);
}

Size ClientSize(HWND window)
{
    RECT client = {};
    GetClientRect(window, &client);
    return {client.right, client.bottom};
}

// The main view on a window, as start-up makes it; the process-wide views come back after.
class ClippingWindowView : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_SavedMain = RenderGlobals().m_MainView;
        m_SavedCurrent = RenderGlobals().m_CurrentView;
    }
    void TearDown() override
    {
        if (m_View) {
            m_View->~KS_RenderView();
            ks::base::K_MemoryManager::GetInstance()->Free(m_View);
        }
        if (m_Window)
            DestroyWindow(m_Window);
        RenderGlobals().m_MainView = m_SavedMain;
        RenderGlobals().m_CurrentView = m_SavedCurrent;
        if (m_SavedCurrent && m_SavedCurrent->m_Context)
            m_SavedCurrent->m_Context->GL_wglMakeCurrent();
    }

    // With shareWith the view's context shares its programs, as a UI context's does (its sizes
    // are then set here, as CreateContext sets them).
    bool Start(Size size, DWORD style = WS_CLIPCHILDREN, KS_WinGL* shareWith = nullptr)
    {
        m_Window = MakeShownWindow(size, style);
        m_View = m_Window ? KS_RenderView::AllocMainRenderView() : nullptr;
        if (!m_View)
            return false;
        m_View->Reset();
        bool created = false;
        if (shareWith) {
            m_View->m_Context = KS_WinGL::Alloc();
            created = m_View->m_Context && m_View->m_Context->Create(m_Window, true, shareWith);
            m_View->m_Size[0] = m_View->m_PixelSize[0] = static_cast<float>(size.width);
            m_View->m_Size[1] = m_View->m_PixelSize[1] = static_cast<float>(size.height);
        } else {
            created = m_View->CreateContext(size.width, size.height, size.width, size.height, m_Window, true);
        }
        m_View->MakeCurrent();
        Pump();
        return created && m_View->m_Context && m_View->m_Context->m_DeviceContext;
    }

    void Resize(Size size)
    {
        SetWindowPos(m_Window, nullptr, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Pump();
    }

    // One frame in the callers' order, cleared to the colour (0xRRGGBB).
    void Frame(uint32_t colour)
    {
        ASSERT_TRUE(m_View->m_Context->GL_wglMakeCurrent());
        m_View->MakeCurrent();
        m_View->m_ClearColour[0] = ((colour >> 16) & 0xFF) / 255.0f;
        m_View->m_ClearColour[1] = ((colour >> 8) & 0xFF) / 255.0f;
        m_View->m_ClearColour[2] = (colour & 0xFF) / 255.0f;
        m_View->m_ClearColour[3] = 1.0f;
        KS_WinGL::GL_BeginFrame();
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        const Size now = ClientSize(m_Window);
        EXPECT_EQ(viewport[2], now.width);
        EXPECT_EQ(viewport[3], now.height);
        EXPECT_EQ(m_View->m_PixelSize[0], static_cast<float>(now.width));
        EXPECT_EQ(m_View->m_PixelSize[1], static_cast<float>(now.height));
        KS_WinGL::GL_SwapBuffers();
        Pump();
    }

    HWND m_Window = nullptr;
    KS_RenderView* m_View = nullptr;

private:
    KS_RenderView* m_SavedMain = nullptr;
    KS_RenderView* m_SavedCurrent = nullptr;
};

struct ResizeCase {
    const char* name;
    Size created;
    bool frameBefore;  // a frame drawn at the created size before the resize
    Size resized;
};

class ResizedClippingWindow : public ClippingWindowView, public ::testing::WithParamInterface<ResizeCase> {};

const ResizeCase kResizeCases[] = {
    {"GrownBeforeTheFirstFrame", {160, 120}, false, {256, 200}},
    {"WiderBeforeTheFirstFrame", {160, 120}, false, {300, 120}},
    {"ShrunkBeforeTheFirstFrame", {256, 200}, false, {160, 120}},
    {"GrownBetweenFrames", {160, 120}, true, {256, 200}},
    {"ShrunkBetweenFrames", {256, 200}, true, {160, 120}},
};

TEST_P(ResizedClippingWindow, FrameCoversThePresentClientArea)
{
    const ResizeCase& c = GetParam();
    ASSERT_TRUE(Start(c.created));
    if (c.frameBefore) {
        Frame(0x2060A0);
        EXPECT_TRUE(ClientIs(m_Window, ClientSize(m_Window), 0x2060A0)) << "the frame before the resize";
    }
    Resize(c.resized);
    const Size now = ClientSize(m_Window);
    ASSERT_EQ(now.width, c.resized.width);
    ASSERT_EQ(now.height, c.resized.height);
    Frame(0xE04010);
    EXPECT_TRUE(ClientIs(m_Window, now, 0xE04010)) << "the first frame after the resize";
    // Unchanged from now on: a second frame shows the same.
    Frame(0xE04010);
    EXPECT_TRUE(ClientIs(m_Window, now, 0xE04010)) << "the second frame after the resize";
}

INSTANTIATE_TEST_SUITE_P(StandIn, ResizedClippingWindow, ::testing::ValuesIn(kResizeCases),
                         [](const ::testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.name); });

// A UI whose screen is smaller than the window its view's context draws on: the size set for it
// (KS_UIMain::Resize_Screen) holds over frames, whatever context was current between them, until
// the window is resized.
struct ScreenCase {
    const char* name;
    DWORD style;  // the window's: one that clips its children draws through a stand-in
};

// Whether the frame drew over the covered size from the bottom-left corner (GL's viewport
// origin) and left the rest of the drawable clear; else where the first other pixel is, counted
// from the top left.
::testing::AssertionResult Covers(const std::vector<uint32_t>& pixels, Size drawable, Size covered, uint32_t drawn,
                                  uint32_t clear)
{
    if (pixels.size() != static_cast<size_t>(drawable.width) * drawable.height)
        return ::testing::AssertionFailure() << "the drawable's pixels could not be read";
    size_t others = 0, first = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const int x = static_cast<int>(i % drawable.width), y = static_cast<int>(i / drawable.width);
        const uint32_t wanted = x < covered.width && y < covered.height ? drawn : clear;
        if (pixels[i] != wanted && others++ == 0)
            first = i;
    }
    if (others == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << others << " of " << pixels.size() << " pixels are not as a frame of "
                                         << covered.width << "x" << covered.height << " draws them, the first at ("
                                         << first % drawable.width << ", "
                                         << drawable.height - 1 - first / drawable.width << "): "
                                         << Hex(pixels[first]);
}

class ScreenSmallerThanTheWindow : public ClippingWindowView, public ::testing::WithParamInterface<ScreenCase> {
protected:
    static constexpr uint32_t kClear = 0x0000FF, kDrawn = 0xFFFF00;

    void SetUp() override
    {
        // The programs' context first: making it may change the process-wide views.
        m_Programs = &kstest::PipelineTest::SharedView();
        ClippingWindowView::SetUp();
    }

    // As the UI's Resize_Screen sets the current view: logical and orthographic size, pixel size.
    void SetScreen(Size size)
    {
        const float w = static_cast<float>(size.width), h = static_cast<float>(size.height);
        m_View->m_Size[0] = m_View->m_OrthoSize[0] = m_View->m_PixelSize[0] = w;
        m_View->m_Size[1] = m_View->m_OrthoSize[1] = m_View->m_PixelSize[1] = h;
        KS_WinGL::GL_SetLogicalSize({w, h});
    }

    struct Drawn {
        GLint viewport[4];
        float pixelSize[2];
        std::vector<uint32_t> pixels;  // the drawable's, 0x00RRGGBB, bottom row first
    };

    // One UI frame in the callers' order: the context made current, the frame begun, the 2D
    // projection over the logical size and a rectangle over all of it. The drawable is read
    // before the present.
    Drawn UIFrame(Size drawable)
    {
        Drawn drawn = {};
        EXPECT_TRUE(m_View->m_Context->GL_wglMakeCurrent());
        m_View->MakeCurrent();
        for (int c = 0; c < 4; ++c)
            m_View->m_ClearColour[c] = Channel(kClear, c);
        KS_WinGL::GL_BeginFrame();
        glGetIntegerv(GL_VIEWPORT, drawn.viewport);
        drawn.pixelSize[0] = m_View->m_PixelSize[0];
        drawn.pixelSize[1] = m_View->m_PixelSize[1];
        KS_RenderState::Get()->ApplyRenderState(0);
        const float w = m_View->m_LogicalSize[0], h = m_View->m_LogicalSize[1];
        m_View->m_OrthoSize[0] = w;
        m_View->m_OrthoSize[1] = h;
        KSystem::GetInstance()->SetOrtho(0, w, h, 0, -10000, 10000);
        KS_WinGL::GL_Begin2D();
        const float colour[4] = {Channel(kDrawn, 0), Channel(kDrawn, 1), Channel(kDrawn, 2), 1.0f};
        KS_WinGL::GL_DrawColorRect(0, 0, w, h, colour);
        const std::vector<uint8_t> rgba = kstest::ReadBackBuffer(0, 0, drawable.width, drawable.height);
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            drawn.pixels.push_back(rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
        KS_WinGL::GL_SwapBuffers();
        Pump();
        return drawn;
    }

    // A frame over a drawable of that size draws at the screen's size: viewport, pixel size and
    // the pixels drawn.
    void ExpectFrame(const char* which, Size drawable, Size screen)
    {
        SCOPED_TRACE(which);
        const Drawn drawn = UIFrame(drawable);
        EXPECT_EQ(drawn.viewport[2], screen.width);
        EXPECT_EQ(drawn.viewport[3], screen.height);
        EXPECT_EQ(drawn.pixelSize[0], static_cast<float>(screen.width));
        EXPECT_EQ(drawn.pixelSize[1], static_cast<float>(screen.height));
        EXPECT_TRUE(Covers(drawn.pixels, drawable, screen, kDrawn, kClear));
    }

    static float Channel(uint32_t colour, int c) { return c == 3 ? 1.0f : ((colour >> (16 - 8 * c)) & 0xFF) / 255.0f; }

    kstest::GLTestView* m_Programs = nullptr;
};

const ScreenCase kScreenCases[] = {
    {"ClippingWindow", WS_CLIPCHILDREN},
    {"PlainWindow", 0},
};

TEST_P(ScreenSmallerThanTheWindow, KeepsItsSizeUntilTheWindowIsResized)
{
    const Size window = {800, 480}, screen = {480, 160}, resized = {640, 360};
    ASSERT_TRUE(m_Programs->Created());
    ASSERT_TRUE(Start(window, GetParam().style, m_Programs->View()->m_Context));
    SetScreen(screen);
    ExpectFrame("frame 1", window, screen);
    // Another context is made current before each of the later frames.
    ASSERT_TRUE(m_Programs->MakeCurrent());
    ExpectFrame("frame 2", window, screen);
    ASSERT_TRUE(m_Programs->MakeCurrent());
    ExpectFrame("frame 3", window, screen);
    // A resize gives the view the window's new size, over which the screen is stretched.
    Resize(resized);
    ASSERT_EQ(ClientSize(m_Window).width, resized.width);
    ASSERT_EQ(ClientSize(m_Window).height, resized.height);
    ASSERT_TRUE(m_Programs->MakeCurrent());
    ExpectFrame("the first frame after the resize", resized, resized);
    ASSERT_TRUE(m_Programs->MakeCurrent());
    ExpectFrame("the second frame after the resize", resized, resized);
    // The resize is taken once: a size set after it holds in the same way.
    SetScreen(screen);
    ASSERT_TRUE(m_Programs->MakeCurrent());
    ExpectFrame("a frame after the size was set again", resized, screen);
}

INSTANTIATE_TEST_SUITE_P(StandIn, ScreenSmallerThanTheWindow, ::testing::ValuesIn(kScreenCases),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

}  // namespace
