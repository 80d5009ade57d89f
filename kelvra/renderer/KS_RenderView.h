// The main render view: drawable sizes, clear colour, viewport, camera copy and base matrix.
#pragma once
#include "math/KSS_Matrix4.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ks::renderer {

class KS_WinGL;

// One uniform override of the forced program: the four floats serve a vec4 slot, m_Int an int
// slot and m_Float a float slot.
struct KSS_ShaderParam {
    float m_Vector[4];
    int32_t m_Int;
    float m_Float;
};
// Overrides by uniform slot (KS_UniformSlot), applied in slot order.
typedef std::map<int32_t, KSS_ShaderParam> KSS_ShaderParams;

class KS_RenderView {
public:
    // A view in engine memory, context null and rotation identity; it becomes the main view.
    // Null when memory runs out.
    static KS_RenderView* AllocMainRenderView();
    static KS_RenderView* GetMainRenderView();
    static KS_RenderView* GetCurrent();

    // Forgets the process-wide pointers to this view and releases its context.
    ~KS_RenderView();

    // Every default; releases the context; empties the rotation stack; texture-environment
    // type 0.
    void Reset();
    // Stores both size pairs (copied into m_Size and m_PixelSize), makes the context record on
    // first use and creates the context on the window: Create's result.
    bool CreateContext(int32_t width, int32_t height, int32_t pixelWidth, int32_t pixelHeight,
                       HWND window, bool useClientDC);
    // The current view from now on; the viewport stack is emptied. The first call also makes
    // the render-state table (record 0 current). Always true.
    bool MakeCurrent();
    // baseMatrix = identity, rotation2D = identity, then LoadModelview.
    void ResetModelview();
    // baseMatrix replaces the top of the modelview stack.
    void LoadModelview();

    KS_WinGL* m_Context;
    float m_Size[2];
    float m_PixelSize[2];
    float m_CreateSize[2];
    float m_CreatePixelSize[2];
    float m_ScreenSize[2];
    float m_OrthoSize[2];
    float m_Scale;
    float m_LogicalSize[2];
    float m_Corners[4][2];  // (0,0), (w,0), (0,h), (w,h) of the logical size
    float m_ClearColour[4];
    bool m_Grey;
    int32_t m_DrawCalls;
    float m_Fov;
    float m_Aspect;
    float m_Near;
    float m_Far;
    ks::math::KSS_Vector3 m_CameraPosition;
    ks::math::KSS_Vector3 m_CameraUp;
    ks::math::KSS_Vector3 m_CameraRight;
    ks::math::KSS_Vector3 m_CameraForward;
    ks::math::KSS_Matrix4 m_BaseMatrix;
    ks::math::KSS_Matrix4 m_SavedMatrix;
    float m_Viewport[4];  // left, top, right, bottom
    std::string m_ForcedShader;  // when set, GL_SetShader uses it instead of the name asked for
    KSS_ShaderParams* m_ShaderParams;  // overrides for the forced program, not owned
    ks::math::KSS_Vector4 m_Rotation2D;
    std::vector<ks::math::KSS_Vector4> m_RotationStack;
    int32_t m_RotationDepth;

private:
    KS_RenderView();
};

}  // namespace ks::renderer
