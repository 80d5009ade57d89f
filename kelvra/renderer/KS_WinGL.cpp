// Window GL contexts through the GL call table.
#include "renderer/KS_WinGL.h"

#include "base/K_MemoryManager.h"
#include "base/Logger.h"
#include "renderer/KSS_GLTable.h"
#include "renderer/KSS_RenderGlobals.h"
#include "renderer/KS_RenderView.h"

#include <algorithm>
#include <map>
#include <new>
#include <vector>

namespace ks::renderer {

using ks::base::K_MemoryManager;
using ks::base::Logger;

namespace {

const char kCreate[] = "ks::renderer::KS_WinGL::Create";
const char kStandInClass[] = "KS_WinGL_StandIn";

// A stand-in's device context -> the window its pictures go to, and the pixels read back.
struct StandIn {
    HWND target;
    bool clientArea;
    std::vector<uint32_t> pixels;
};

std::map<HDC, StandIn>& StandIns()
{
    static std::map<HDC, StandIn> standIns;
    return standIns;
}

bool UnderWine()
{
    static const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

bool NeedsStandIn(HWND window)
{
    return UnderWine() && (GetWindowLongA(window, GWL_STYLE) & WS_CLIPCHILDREN);
}

SIZE ClientSize(HWND window)
{
    RECT client = {0, 0, 0, 0};
    GetClientRect(window, &client);
    return SIZE{std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1)};
}

// A hidden, never activated popup of the window's client size; null on failure.
HWND MakeStandIn(HWND window)
{
    static const ATOM registered = [] {
        WNDCLASSA windowClass = {};
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kStandInClass;
        return RegisterClassA(&windowClass);
    }();
    if (!registered)
        return nullptr;
    const SIZE size = ClientSize(window);
    return CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kStandInClass, "", WS_POPUP, 0, 0, size.cx, size.cy,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// The back buffer of the current context, read before the swap (a hidden window's front buffer
// reads back black), drawn into the target's client area, clipped by its child windows.
void CopyToTarget(HWND standInWindow, StandIn& standIn)
{
    const SIZE drawn = ClientSize(standInWindow);
    standIn.pixels.resize(static_cast<size_t>(drawn.cx) * drawn.cy);
    ::glReadBuffer(GL_BACK);
    ::glPixelStorei(GL_PACK_ALIGNMENT, 4);
    ::glReadPixels(0, 0, drawn.cx, drawn.cy, GL_BGRA, GL_UNSIGNED_BYTE, standIn.pixels.data());
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = drawn.cx;
    info.bmiHeader.biHeight = drawn.cy;  // bottom row first, as GL reads it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = standIn.clientArea ? GetDC(standIn.target) : GetWindowDC(standIn.target);
    if (dc) {
        SetDIBitsToDevice(dc, 0, 0, drawn.cx, drawn.cy, 0, 0, 0, drawn.cy, standIn.pixels.data(), &info,
                          DIB_RGB_COLORS);
        ReleaseDC(standIn.target, dc);
    }
    // Wine puts a window surface on the screen when the thread next waits; a wait of no time
    // shows the picture now, as a swap would.
    MsgWaitForMultipleObjectsEx(0, nullptr, 0, 0, 0);
}

}  // namespace

BOOL PresentBuffers(HDC dc)
{
    auto it = StandIns().find(dc);
    if (it != StandIns().end())
        CopyToTarget(WindowFromDC(dc), it->second);
    return ::SwapBuffers(dc);
}

KS_WinGL::KS_WinGL()
    : m_Window(nullptr), m_StandIn(nullptr), m_DeviceContext(nullptr), m_GLContext(nullptr), m_Borrowed(false),
      m_UseClientDC(true), m_ClientSize{0, 0}
{
}

KS_WinGL* KS_WinGL::Alloc()
{
    void* block = K_MemoryManager::GetInstance()->Alloc(sizeof(KS_WinGL));
    return block ? new (block) KS_WinGL() : nullptr;
}

bool KS_WinGL::Create(HWND window, bool useClientDC, KS_WinGL* shareWith)
{
    if (m_Window)
        return false;
    KSS_GLTable& gl = GL();
    m_Window = window;
    m_UseClientDC = useClientDC;
    m_ClientSize = ClientSize(window);
    m_StandIn = NeedsStandIn(window) ? MakeStandIn(window) : nullptr;
    if (m_StandIn)
        m_DeviceContext = gl.GetDC(m_StandIn);
    else
        m_DeviceContext = useClientDC ? gl.GetDC(window) : gl.GetWindowDC(window);
    m_Borrowed = false;
    if (!m_DeviceContext) {
        Logger::Report(nullptr, kCreate, "##### GetDC Failed");
        return false;
    }
    if (m_StandIn)
        StandIns()[m_DeviceContext] = StandIn{window, useClientDC, {}};
    const PIXELFORMATDESCRIPTOR pfd = PixelFormatWanted();
    const int format = gl.ChoosePixelFormat(m_DeviceContext, &pfd);
    if (format == 0) {
        Logger::Report(nullptr, kCreate, "# Failed to ChoosePixelFormat");
        return false;
    }
    // A window's pixel format is set once for its life: a second context on the same window
    // finds it set already.
    const int held = gl.GetPixelFormat(m_DeviceContext);
    if (held != format && (held != 0 || !gl.SetPixelFormat(m_DeviceContext, format, &pfd))) {
        Logger::Report(nullptr, kCreate, "# Failed to SetPixelFormat");
        return false;
    }
    m_GLContext = gl.wglCreateContext(m_DeviceContext);
    if (!m_GLContext) {
        Logger::Report(nullptr, kCreate, "# Failed to wglCreateContext");
        return false;
    }
    // A context that cannot share still draws: the failure is logged and creation goes on.
    if (shareWith)
        GL_wglShareLists(shareWith, this);
    if (!gl.wglMakeCurrent(m_DeviceContext, m_GLContext)) {
        Logger::Report(nullptr, kCreate, "# Failed to wglMakeCurrent");
        return false;
    }
    if (gl.glewInit() != GLEW_OK) {
        Logger::Report(nullptr, kCreate, "# glewInit failed");
        return false;
    }
    // Shaders and render textures need both; without them every later draw would fail silently.
    if (!GLEW_VERSION_2_0 || !(GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object)) {
        Logger::Report(nullptr, kCreate, "# OpenGL 2.0 with framebuffer objects is required");
        return false;
    }
    return true;
}

void KS_WinGL::Release()
{
    if (!m_Borrowed && m_Window) {
        KSS_GLTable& gl = GL();
        gl.wglMakeCurrent(nullptr, nullptr);
        if (m_GLContext)
            gl.wglDeleteContext(m_GLContext);
        if (m_DeviceContext)
            gl.ReleaseDC(m_StandIn ? m_StandIn : m_Window, m_DeviceContext);
        if (m_StandIn) {
            StandIns().erase(m_DeviceContext);
            DestroyWindow(m_StandIn);
        }
    }
    m_Window = nullptr;
    m_StandIn = nullptr;
    m_DeviceContext = nullptr;
    m_GLContext = nullptr;
    this->~KS_WinGL();
    K_MemoryManager::GetInstance()->Free(this);
}

bool KS_WinGL::GL_wglMakeCurrent()
{
    // A frame after a resize is drawn at the window's new size: the stand-in takes it, and so
    // does the pixel size of the view this context belongs to. Without a resize the view's pixel
    // size is left as it is: a UI may have set another (KS_UIMain::Resize_Screen).
    const SIZE now = ClientSize(m_Window);
    const bool resized = now.cx != m_ClientSize.cx || now.cy != m_ClientSize.cy;
    if (resized && m_StandIn)
        SetWindowPos(m_StandIn, nullptr, 0, 0, now.cx, now.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!GL().wglMakeCurrent(m_DeviceContext, m_GLContext)) {
        Logger::Report(nullptr, "ks::renderer::KS_WinGL::GL_wglMakeCurrent", "# Failed to wglMakeCurrent : %d",
                       static_cast<int>(GetLastError()));
        return false;
    }
    if (!resized)
        return true;
    m_ClientSize = now;
    // Mesa's software GL reads a drawable's size again only after a swap: without one the first
    // frame after the resize kept the old size. The stand-in is never shown, nor is this swap.
    if (m_StandIn)
        ::SwapBuffers(m_DeviceContext);
    const KSS_RenderGlobals& globals = RenderGlobals();
    for (KS_RenderView* view : {globals.m_MainView, globals.m_CurrentView})
        if (view && view->m_Context == this) {
            view->m_PixelSize[0] = static_cast<float>(now.cx);
            view->m_PixelSize[1] = static_cast<float>(now.cy);
        }
    return true;
}

bool KS_WinGL::GL_wglShareLists(KS_WinGL* main, KS_WinGL* other)
{
    if (main && other && GL().wglShareLists(main->m_GLContext, other->m_GLContext))
        return true;
    Logger::Report(nullptr, "ks::renderer::KS_WinGL::GL_wglShareLists", "# Failed to wglShareLists : %d",
                   static_cast<int>(GetLastError()));
    return false;
}

}  // namespace ks::renderer
