// A texture decoded from a PNG or JPEG file, shared by path.
#pragma once
#include "renderer/KS_Texture.h"

namespace ks::renderer {

class KS_FileTexture : public KS_Texture {
public:
    KS_FileTexture();
    void Reset() override;
    // Re-creates the texture from its file first when a restore or an atlas re-link asked for it.
    void Bind() override;

    // Reads the file through the pack front (an MKZ container is inflated), decodes it and
    // uploads it at its power-of-two size. A grey PNG becomes an ALPHA texture (format 4).
    bool Create(const char* path, int32_t filter, int32_t wrap, int32_t pixelFormat, bool premultiply);
    // The decoded pixels of the file (the decoder's buffer, valid until the next decode), or null.
    uint8_t* LoadPng_RGBA(const char* path);

    int32_t m_PixelFormat;
    bool m_Premultiply;
    bool m_NeedsRecreate;
};

}  // namespace ks::renderer
