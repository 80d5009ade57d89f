// The OpenGL context of one window: pixel format, WGL context, GLEW.
#pragma once
#include <windows.h>

namespace ks::renderer {

class KS_WinGL {
public:
    // A record in engine memory without handles (borrowed 0, client DC 1); null without memory.
    static KS_WinGL* Alloc();

    // Device context, pixel format, context, made current, GLEW. False with one log line on
    // any failure (handles obtained before it stay in the record); false at once, silently,
    // when the record already has a window. A window that already holds the chosen pixel
    // format (a second context on it) is accepted; one holding another format is not.
    // With shareWith, the new context shares shareWith's objects from before it is first made
    // current (Wine shares only with a context that has never been current).
    bool Create(HWND window, bool useClientDC, KS_WinGL* shareWith = nullptr);
    // Releases the context and device context (a borrowed record only forgets them), then
    // frees the record.
    void Release();

    bool GL_wglMakeCurrent();
    // Shares textures, buffers and programs of main's context with other's.
    static bool GL_wglShareLists(KS_WinGL* main, KS_WinGL* other);

    HWND m_Window;
    HDC m_DeviceContext;
    HGLRC m_GLContext;
    bool m_Borrowed;
    bool m_UseClientDC;

private:
    KS_WinGL();
};

}  // namespace ks::renderer
