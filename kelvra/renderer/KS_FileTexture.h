// A texture decoded from a PNG or JPEG file, shared by path.
#pragma once
#include "renderer/KS_Texture.h"

namespace ks::renderer {

class KS_FileTexture : public KS_Texture {
public:
    // RGBA rows of m_Stride pixels, m_Rows of them, the picture (m_Width x m_Height) in their
    // top-left corner.
    struct KSS_Pixels {
        uint8_t* m_Data = nullptr;
        uint32_t m_Width = 0;
        uint32_t m_Height = 0;
        uint32_t m_Stride = 0;
        uint32_t m_Rows = 0;
    };

    KS_FileTexture();
    ~KS_FileTexture() override;
    void Reset() override;
    // Re-creates the texture from its file first when a restore or an atlas re-link asked for it.
    void Bind() override;

    // Reads the file through the pack front (an MKZ container is inflated), decodes it and
    // uploads it at its power-of-two size. A grey PNG becomes an ALPHA texture (format 4).
    bool Create(const char* path, int32_t filter, int32_t wrap, int32_t pixelFormat, bool premultiply);
    // The decoded pixels of the file (the decoder's buffer, valid until the next decode), or null.
    uint8_t* LoadPng_RGBA(const char* path);
    // The texture's picture in memory, decoded from its file once and kept while the texture
    // lives (a grey picture as black with its grey as alpha, as GL samples it); null data when
    // the file cannot be decoded or the process budget has no room (tried once).
    const KSS_Pixels& Pixels();

    int32_t m_PixelFormat;
    bool m_Premultiply;
    bool m_NeedsRecreate;
    // What the texture holds, weighed in the process budget: its GL texture and kept pixels.
    int64_t m_Weight;

private:
    // The GL texture, the kept pixels and their weight go.
    void Forget();

    KSS_Pixels m_Kept;
    bool m_KeptTried;
};

}  // namespace ks::renderer
