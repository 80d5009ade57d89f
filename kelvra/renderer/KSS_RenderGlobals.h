// Process-wide render state: the current and main views, the render mode, the texture-
// environment type, the last-bound textures and the viewport stack (window thread only).
#pragma once
#include <cstdint>
#include <vector>

namespace ks::renderer {

class KS_RenderView;
class KS_Texture;

// One saved viewport: the rectangle and the orthographic size that went with it.
struct KSS_ViewportRecord {
    float m_Left, m_Top, m_Right, m_Bottom;
    float m_OrthoWidth, m_OrthoHeight;
};

struct KSS_RenderGlobals {
    static constexpr int32_t kRenderModeFixed = 1;
    static constexpr int32_t kRenderModeShader = 2;

    KS_RenderView* m_CurrentView = nullptr;
    KS_RenderView* m_MainView = nullptr;
    int32_t m_RenderMode = kRenderModeShader;
    int32_t m_TexEnvType = 0;
    // What the draw operations last bound to texture units 0 and 1; a draw binds only on a change.
    KS_Texture* m_LastBound[2] = {nullptr, nullptr};
    std::vector<KSS_ViewportRecord> m_ViewportStack;
    int32_t m_ViewportCount = 0;
};

KSS_RenderGlobals& RenderGlobals();

// Texture code that binds or deletes outside the draw operations calls this, so that no later
// draw skips a bind it needs.
void ForgetLastBoundTextures();

}  // namespace ks::renderer
