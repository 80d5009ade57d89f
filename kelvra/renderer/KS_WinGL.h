// The OpenGL context of one window (pixel format, WGL context, GLEW), and the renderer's frame,
// 2D-state and sprite-draw operations on the current render view.
#pragma once
#include "math/KSS_Matrix4.h"

#include <windows.h>

#include <cstdint>

namespace ks::renderer {

class KS_Texture;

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
    // Under Wine a window that clips its children (WS_CLIPCHILDREN) gets its context on a hidden
    // stand-in window of its client size instead, and each swap copies the picture into the
    // window through GDI: Wine gives a window with a pixel format no window surface, and child
    // controls, which paint through their top-level window's surface, then show nothing.
    bool Create(HWND window, bool useClientDC, KS_WinGL* shareWith = nullptr);
    // The pixel format Create asks for: double-buffered RGBA (24 colour and 8 alpha bits),
    // 24 depth and 8 stencil bits.
    static PIXELFORMATDESCRIPTOR PixelFormatWanted()
    {
        PIXELFORMATDESCRIPTOR pfd = {};
        pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cColorBits = 24;
        pfd.cAlphaBits = 8;
        pfd.cDepthBits = 24;
        pfd.cStencilBits = 8;
        pfd.iLayerType = PFD_MAIN_PLANE;
        return pfd;
    }
    // Releases the context and device context (a borrowed record only forgets them), then
    // frees the record.
    void Release();

    // Makes the context current. When the window's client size changed since the last time
    // (a resize), the frame is drawn at the new size: a stand-in takes it first, and the view whose
    // context this is (main or current) takes it as its pixel size; otherwise the view's pixel size
    // stays as it was set. False with one log line when the context cannot be made current.
    bool GL_wglMakeCurrent();
    // Shares textures, buffers and programs of main's context with other's.
    static bool GL_wglShareLists(KS_WinGL* main, KS_WinGL* other);

    // Render states (KS_RenderState): both move to the scratch record and change GL only when
    // the scratch differs. Nothing before the first MakeCurrent.
    // Blending on with these engine codes.
    static void GL_SetBlend(int32_t src, int32_t dst);
    // Blending off, the codes recorded back to 5/6; nothing when it is off already.
    static void GL_BlendOff();
    // Texture-environment type and value (the program of the type; the interpolation amount).
    static void GL_SetTexEnv(int32_t type, float value);

    // The frame, in the order callers run it: make the context current; GL_BeginFrame; for a
    // 3D pass render state 2, KS_VertexMergerManager::Flush, blending 5/6, front faces
    // clockwise, back faces culled; render state 0; the view's orthoSize = logical size and
    // KSystem::SetOrtho(0, w, h, 0, -10000, 10000); GL_Begin2D; face culling on; the draws
    // (GL_PushMatrix, GL_SetCamera2D, GL_SetShader, draws, GL_PopMatrix); GL_SwapBuffers.
    // The first four do nothing without a current view; the rest need one.
    // No program current, viewport over the whole drawable, colour and depth cleared, stencil
    // test off, program point sizes on, back faces culled, modelview reset, nothing remembered
    // as bound, the merger manager's per-frame mergers released.
    static void GL_BeginFrame();
    // The modelview stack reset to one identity, culling and depth test and writes off,
    // blending 5/6 (source alpha, one minus source alpha).
    static void GL_Begin2D();
    // Draws the mergers' collected batches (KS_VertexMergerManager::Flush), swaps the view's
    // buffers (a failure is logged, the frame goes on), resets and reloads the modelview.
    static void GL_SwapBuffers();
    static void GL_SetLogicalSize(const ks::math::KSS_Vector2& size);
    // glViewport for a rectangle in view pixels; the GL y origin is flipped against the view's
    // pixel height only when top > 1 (render targets pass 0 or 1 and rely on it).
    static void GL_SetViewport(float left, float top, float right, float bottom);
    // Saves the view's viewport and orthographic size (at most 11 records; a push beyond them is
    // only counted, and its restore only uncounts it).
    static void GL_PushViewport();
    // Undoes the last GL_PushViewport: its viewport, orthographic size and projection back.
    // Nothing with nothing pushed.
    static void GL_RestoreViewport();
    // Modelview push and pop, with the view's 2D rotation.
    static void GL_PushMatrix();
    static void GL_PopMatrix();
    // The modelview times a translation (applied first); the view's baseMatrix becomes it.
    static void GL_Translate(const ks::math::KSS_Vector3& offset);
    // The 2D camera: world point position + pivot shows at the pivot, scaled around it. Keeps
    // the values and the visible world rectangle in RenderGlobals() for culling.
    static void GL_SetCamera2D(const ks::math::KSS_Vector2& position, const ks::math::KSS_Vector2& pivot,
                               float scale);
    // Makes the named program current, or the view's forced program with its parameter set.
    static void GL_SetShader(const char* name);
    // Points the current program's slots at the view's parameter set (vec4, int, float slots).
    static void ApplyShaderParams();
    // Projection = the perspective of glFrustum for this field of view (degrees), kept in the
    // current view.
    static void SetFrustum(float fov, float aspect, float nearZ, float farZ);

    // The texture on unit 0 or 1 for the current program: the unit made active, the program's
    // "Texture1" or "Texture2" sampler slot given it, texturing on, and a bind only when it is
    // not the unit's last bound texture (a new unit-1 texture is clamped to its edge). Null
    // binds texture 0 and forgets the unit's texture. The unit stays active.
    static void GL_BindTextureUnit(int32_t unit, KS_Texture* texture);
    // Binds the texture on unit 0 unless it is the unit's last bound texture, and makes its
    // filter linear: how mergers prepare their draws.
    static void GL_BindTexture(KS_Texture* texture);

    // Sprite draws (positions 3 floats a vertex, coordinates 2, colours 4). Each chooses its
    // program (unless KSystem's shader lock is set), binds textures on units 0 and 1 only when
    // they differ from the last bound, and leaves unit 0 active.
    // "GrayUI" on a grey view, else "DefaultUI", or "NoTexture" without a texture. Nothing
    // without a current view.
    static void GL_DrawTexturedArrays(KS_Texture* texture, const float* positions, const float* uvs,
                                      const float* colours, int32_t count);
    static void GL_DrawTexturedElements(KS_Texture* texture, const float* positions, const float* uvs,
                                        const float* colours, int32_t count, const uint16_t* indices,
                                        int32_t indexCount);
    // A strip of 4 through "MaskAlphaUI": the texture's alpha times the mask's, in `colour`.
    static void GL_DrawMaskedSprite(KS_Texture* texture, KS_Texture* mask, const float* positions,
                                    const float* uvs, const float* maskUVs, const float* colour);
    // The rectangle (x0, y0, x1, y1) with 4 texture coordinates (corner order (x0, y0), (x1, y0),
    // (x0, y1), (x1, y1)) and the mask's rectangle (left, top, right, bottom).
    static void GL_DrawMaskedRect(KS_Texture* texture, const float* uvs, const float* rect, KS_Texture* mask,
                                  const float* maskRect, const float* colour);
    // Indexed (or plain) triangles in `colour`: "MaskAlphaUI" with a mask, else "DefaultUI",
    // else "NoTexture". Nothing for 0 vertices.
    static void GL_DrawMaskedMesh(KS_Texture* texture, KS_Texture* mask, const float* positions,
                                  const float* colours, const float* uvs, const float* maskUVs,
                                  const uint16_t* indices, int32_t vertexCount, int32_t indexCount,
                                  const float* colour);
    // An untextured rectangle through "NoTexture", the colour at every corner.
    static void GL_DrawColorRect(float x0, float y0, float x1, float y1, const float* colour);
    // Triangles of one texture through "GrayUI" at the given alpha.
    static void GL_DrawGrayMerger(KS_Texture* texture, const float* positions, const float* uvs,
                                  int32_t count, float alpha);
    // The grey path's set-up (on) and end (off) around a draw through "GrayUI".
    static void GL_BeginGray(bool on, KS_Texture* texture, const float* positions, const float* uvs);

    HWND m_Window;
    HWND m_StandIn;  // the hidden window the context draws into, or null (see Create)
    HDC m_DeviceContext;
    HGLRC m_GLContext;
    bool m_Borrowed;
    bool m_UseClientDC;
    SIZE m_ClientSize;  // the window's client size when it was last taken (at Create, after a resize)

private:
    KS_WinGL();
};

}  // namespace ks::renderer
