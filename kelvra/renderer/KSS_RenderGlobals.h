// Process-wide render state: the current and main views, the render mode, the render-state
// table, the texture-environment type, the last-bound textures, the viewport stack and the 2D
// camera (window thread only).
#pragma once
#include <cstdint>
#include <vector>

namespace ks::renderer {

class KS_RenderState;
class KS_RenderView;
class KS_Texture;

// One saved viewport: the rectangle and the orthographic size that went with it.
struct KSS_ViewportRecord {
    float m_Left, m_Top, m_Right, m_Bottom;
    float m_OrthoWidth, m_OrthoHeight;
};

// The values of the last GL_SetCamera2D.
struct KSS_Camera2D {
    float m_PivotX, m_PivotY;
    float m_PositionX, m_PositionY;
    float m_Scale;
};

struct KSS_RenderGlobals {
    static constexpr int32_t kRenderModeFixed = 1;
    static constexpr int32_t kRenderModeShader = 2;

    KS_RenderView* m_CurrentView = nullptr;
    KS_RenderView* m_MainView = nullptr;
    int32_t m_RenderMode = kRenderModeShader;
    KS_RenderState* m_RenderStates = nullptr;  // made by the first MakeCurrent
    int32_t m_TexEnvType = 0;
    // What the draw operations last bound to texture units 0 and 1; a draw binds only on a change.
    KS_Texture* m_LastBound[2] = {nullptr, nullptr};
    // At most kViewportRecords saved viewports; pushes beyond them are only counted in
    // m_ViewportOverflow, so that each restore still undoes its own push.
    static constexpr int32_t kViewportRecords = 11;
    std::vector<KSS_ViewportRecord> m_ViewportStack;
    int32_t m_ViewportCount = 0;
    int32_t m_ViewportOverflow = 0;
    KSS_Camera2D m_Camera2D = {0, 0, 0, 0, 1};
    // The world rectangle the 2D camera shows (left, top, right, bottom): drawing culls by it.
    float m_VisibleRect[4] = {0, 0, 0, 0};
};

KSS_RenderGlobals& RenderGlobals();

// Texture code that binds or deletes outside the draw operations calls this, so that no later
// draw skips a bind it needs.
void ForgetLastBoundTextures();

}  // namespace ks::renderer
