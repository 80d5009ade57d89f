// The texture base: GL name, binding, filter and wrap, the pixel-format table.
#include "renderer/KS_Texture.h"

#include "renderer/KSS_GLTable.h"
#include "renderer/KSS_RenderGlobals.h"

namespace ks::renderer {

// Code 1 has no case of its own and takes the default, RGBA bytes.
KSS_GLPixelFormat GLPixelFormatOf(int32_t code)
{
    switch (code) {
    case 2:
        return {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE};
    case 3:
        return {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case 4:
        return {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE};
    case 5:
        return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4};
    case 6:
        return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1};
    default:
        return {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE};
    }
}

void SetPackedRows()
{
    // With alignment 1, a 3-pixel single-channel row is read as 3 bytes instead of being padded to
    // 4.
    GL().PixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

KS_Texture::KS_Texture()
    : m_ImageSize{}, m_TextureSize{}, m_UVRect{}, m_GLName(0), m_Atlas(nullptr), m_Kind(KIND_NONE),
      m_Filter(1), m_Wrap(0)
{
}

KS_Texture::~KS_Texture() { KS_Texture::DeleteTexture(); }

void KS_Texture::Reset()
{
    // Only the base deletion runs: the atlas link is dropped here without being released.
    KS_Texture::DeleteTexture();
    m_Atlas = nullptr;
    m_Kind = KIND_NONE;
}

void KS_Texture::GenTexture()
{
    // Qualified so that a render texture's framebuffer and depth buffer survive; only the old
    // texture name goes.
    KS_Texture::DeleteTexture();
    GL().GenTextures(1, &m_GLName);
}

void KS_Texture::Bind() { BindName(); }

void KS_Texture::Unbind()
{
    GL().BindTexture(GL_TEXTURE_2D, 0);
    // Whatever a draw bound on this unit is gone: its next bind must not be skipped.
    ForgetLastBoundTextures();
}

void KS_Texture::DeleteTexture()
{
    // A texture with no name has nothing to delete, so repeated calls do no GL work.
    if (m_GLName == 0)
        return;
    GL().DeleteTextures(1, &m_GLName);
    m_GLName = 0;
    // A later texture object at this address must not pass for the one a draw bound.
    ForgetLastBoundTextures();
}

void KS_Texture::BindName() const
{
    // Name 0 binds nothing and leaves whatever the unit held.
    if (m_GLName != 0)
        GL().BindTexture(GL_TEXTURE_2D, m_GLName);
}

void KS_Texture::SetFilter(int32_t filter)
{
    // E.g. m_Filter 1 gives GL_LINEAR for both min and mag; 0 or 2 give GL_NEAREST.
    const GLint mode = filter == 1 ? GL_LINEAR : GL_NEAREST;
    GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mode);
    GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mode);
}

void KS_Texture::SetWrap(int32_t wrap)
{
    const GLint mode = wrap == 1 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
    GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
}

void KS_Texture::SetSizes(float imageWidth, float imageHeight, float textureWidth, float textureHeight)
{
    m_ImageSize[0] = imageWidth;
    m_ImageSize[1] = imageHeight;
    m_TextureSize[0] = textureWidth;
    m_TextureSize[1] = textureHeight;
    m_UVRect[0] = m_UVRect[1] = 0.0f;
    // A texture side below one pixel would mean dividing by a value near zero, so the rect
    // collapses to 0,0,0,0.
    if (textureWidth < 1.0f || textureHeight < 1.0f) {
        m_UVRect[2] = m_UVRect[3] = 0.0f;
        return;
    }
    // E.g. a 100 x 50 picture in a 128 x 64 texture gives right 0.78125 and bottom 0.78125.
    m_UVRect[2] = imageWidth / textureWidth;
    m_UVRect[3] = imageHeight / textureHeight;
}

}  // namespace ks::renderer
