// A texture with its own framebuffer and depth buffer, to draw into.
#pragma once
#include "renderer/KS_Texture.h"

namespace ks::renderer {

class KS_RenderTexture : public KS_Texture {
public:
    KS_RenderTexture();
    ~KS_RenderTexture() override;
    void Reset() override;
    // Rebuilds the GL objects first when a restore deleted them.
    void Bind() override;
    // Framebuffer, depth buffer and texture; the atlas link is released too.
    void DeleteTexture() override;

    // A width x height colour texture with a 16-bit depth buffer behind one framebuffer.
    // False (with one log line) when the framebuffer is not complete.
    bool Create(int32_t width, int32_t height, int32_t pixelFormat);
    // Drawing goes to this texture until UnbindTarget binds the default framebuffer again.
    // False when there is no framebuffer to bind.
    bool BindTarget();
    static void UnbindTarget();
    // Deletes the framebuffer, depth buffer and texture, keeping everything else.
    void DeleteGLObjects();

    uint32_t m_Framebuffer;
    uint32_t m_DepthBuffer;
    int32_t m_PixelFormat;
    bool m_NeedsRebuild;

private:
    void RebuildIfNeeded();
};

}  // namespace ks::renderer
