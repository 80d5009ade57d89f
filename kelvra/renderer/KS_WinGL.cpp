// Window GL contexts through the GL call table.
#include "renderer/KS_WinGL.h"

#include "base/K_MemoryManager.h"
#include "base/Logger.h"
#include "renderer/KSS_GLTable.h"

#include <new>

namespace ks::renderer {

using ks::base::K_MemoryManager;
using ks::base::Logger;

namespace {

const char kCreate[] = "ks::renderer::KS_WinGL::Create";

}  // namespace

KS_WinGL::KS_WinGL()
    : m_Window(nullptr), m_DeviceContext(nullptr), m_GLContext(nullptr), m_Borrowed(false),
      m_UseClientDC(true)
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
    m_DeviceContext = useClientDC ? gl.GetDC(window) : gl.GetWindowDC(window);
    m_Borrowed = false;
    if (!m_DeviceContext) {
        Logger::Report(nullptr, kCreate, "##### GetDC Failed");
        return false;
    }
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
            gl.ReleaseDC(m_Window, m_DeviceContext);
    }
    m_Window = nullptr;
    m_DeviceContext = nullptr;
    m_GLContext = nullptr;
    this->~KS_WinGL();
    K_MemoryManager::GetInstance()->Free(this);
}

bool KS_WinGL::GL_wglMakeCurrent()
{
    if (GL().wglMakeCurrent(m_DeviceContext, m_GLContext))
        return true;
    Logger::Report(nullptr, "ks::renderer::KS_WinGL::GL_wglMakeCurrent", "# Failed to wglMakeCurrent : %d",
                   static_cast<int>(GetLastError()));
    return false;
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
