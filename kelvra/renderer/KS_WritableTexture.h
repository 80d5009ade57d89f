// A texture that code writes rectangles into, with an optional copy of its pixels in memory.
#pragma once
#include "renderer/KS_Texture.h"

namespace ks::renderer {

class KS_WritableTexture : public KS_Texture {
public:
    KS_WritableTexture();
    ~KS_WritableTexture() override;
    // Frees the copy and deletes the GL texture: the texture goes with its last reference.
    void Reset() override;
    // Re-creates the GL texture first when a restore asked for it (Doing_Restore).
    void Bind() override;

    // A zero-filled width x height RGBA texture; the zeroed copy is kept unless dropCopy.
    // False with a log line for a size that cannot be held or a GL error.
    bool Create(int32_t width, int32_t height, int32_t wrap, bool dropCopy);
    // Uploads w x h packed RGBA pixels at (x, y), and into the kept copy. A rectangle outside
    // the texture is refused (false, log line).
    bool WriteImage(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* pixels);
    // Uploads the whole kept copy again; false without one.
    bool RefreshTexture();
    // A new GL texture from the kept copy (blank without one).
    void Doing_Restore();

    uint8_t* m_Pixels;
    uint32_t m_PixelsSize;
    uint16_t m_BytesPerPixel;
    bool m_KeepCopy;
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_MipLevel;
    bool m_NeedsRestore;
    int32_t m_PixelFormat;

private:
    void FreePixels();
    void Upload(const uint8_t* block);
};

}  // namespace ks::renderer
