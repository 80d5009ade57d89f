// Frames of a shown window that clips its children, as the window holds them: under Wine its
// context draws into a hidden stand-in and each present is drawn into the window through GDI.
// Every frame covers the window's present client area, after a resize too.
#include "renderer/KSS_RenderGlobals.h"
#include "renderer/KS_RenderView.h"
#include "renderer/KS_WinGL.h"

#include "base/K_MemoryManager.h"

#include <windows.h>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace ks::renderer;

namespace {

struct Size {
    int width, height;
};

// A shown, frameless top-level window that clips its children, not activated.
HWND MakeClippingWindow(Size size)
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
    HWND window = CreateWindowExA(0, kClass, "stand-in test", WS_POPUP | WS_CLIPCHILDREN, 60, 60, size.width,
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
    return ::testing::AssertionFailure() << others << " of " << pixels.size() << " pixels are not " << std::hex
                                         << colour << ", the first at (" << std::dec << first % size.width << ", "
                                         << first / size.width << "): " << std::hex << pixels[first];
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

    bool Start(Size size)
    {
        m_Window = MakeClippingWindow(size);
        m_View = m_Window ? KS_RenderView::AllocMainRenderView() : nullptr;
        if (!m_View)
            return false;
        m_View->Reset();
        const bool created = m_View->CreateContext(size.width, size.height, size.width, size.height, m_Window, true);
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

}  // namespace
