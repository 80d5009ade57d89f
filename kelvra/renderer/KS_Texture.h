// Base of every texture: one GL texture, its sizes and texture coordinates, pooled by path key.
#pragma once
#include "base/K_Object.h"

#include <cstdint>

namespace ks::renderer {

class KS_Atlas;

// GL internal format, format and type of a pixel-format code: 1 RGBA bytes, 2 RGB bytes,
// 3 RGB 5-6-5, 4 ALPHA bytes, 5 RGBA 4-4-4-4, 6 RGBA 5-5-5-1, anything else as 1.
struct KSS_GLPixelFormat {
    int32_t m_InternalFormat;
    uint32_t m_Format;
    uint32_t m_Type;
};
KSS_GLPixelFormat GLPixelFormatOf(int32_t code);

class KS_Texture : public ks::base::K_Object {
public:
    enum Kind : int32_t { KIND_NONE = 0, KIND_FILE = 1, KIND_RENDER = 2, KIND_WRITABLE = 3 };

    KS_Texture();
    // Deletes the GL texture.
    ~KS_Texture() override;
    void Reset() override;
    // Deletes the GL texture (only the texture, whatever the kind), then generates a new name.
    virtual void GenTexture();
    // Binds the texture to GL_TEXTURE_2D of the active unit; kinds first re-create GL objects
    // that a restore marked lost.
    virtual void Bind();
    // Binds texture 0 and forgets what the draw operations last bound.
    virtual void Unbind();
    virtual void DeleteTexture();

    // On the bound texture: 1 linear, anything else nearest; 1 repeat, anything else clamp.
    static void SetFilter(int32_t filter);
    static void SetWrap(int32_t wrap);

    // Picture and texture sizes, and the picture's rectangle in texture coordinates.
    void SetSizes(float imageWidth, float imageHeight, float textureWidth, float textureHeight);

    float m_ImageSize[2];
    float m_TextureSize[2];
    float m_UVRect[4];  // left, top, right, bottom
    uint32_t m_GLName;
    KS_Atlas* m_Atlas;
    int32_t m_Kind;
    int32_t m_Filter;
    int32_t m_Wrap;

protected:
    void BindName() const;
};

// Uploads and reads of tightly packed rows (narrow grey rows are not 4-byte aligned).
void SetPackedRows();

}  // namespace ks::renderer
