// Writable textures: zeroed creation, rectangle writes, refresh and restore.
#include "renderer/KS_WritableTexture.h"

#include "base/K_MemoryManager.h"
#include "base/Logger.h"
#include "renderer/KSS_GLTable.h"
#include "renderer/KSS_RenderGlobals.h"

#include <cstring>

namespace ks::renderer {

using ks::base::K_MemoryManager;
using ks::base::Logger;

namespace {

// Errors left by earlier calls must not be taken for this operation's. Bounded: without a
// current context some drivers report an error on every call.
void DiscardGLErrors()
{
    // At most 16 errors are read; the loop stops early at the first GL_NO_ERROR.
    for (int i = 0; i < 16 && GL().GetError() != GL_NO_ERROR; ++i) {
    }
}

// A size of zero gives null without allocating anything; Create treats null as failure.
uint8_t* ZeroedBlock(uint32_t size)
{
    uint8_t* block = size ? K_MemoryManager::GetInstance()->Alloc(size) : nullptr;
    if (block)
        std::memset(block, 0, size);
    return block;
}

}  // namespace

// The defaults are a 1024 x 1024 texture with 4 bytes per pixel, pixel format 1, and no copy.
KS_WritableTexture::KS_WritableTexture()
    : m_Pixels(nullptr), m_PixelsSize(0), m_BytesPerPixel(4), m_KeepCopy(false), m_Width(1024),
      m_Height(1024), m_MipLevel(0), m_NeedsRestore(false), m_PixelFormat(1)
{
    m_Kind = KIND_WRITABLE;
}

KS_WritableTexture::~KS_WritableTexture() { FreePixels(); }

// The block alone: m_PixelsSize stays, a restore without a copy uploads that many zeros.
void KS_WritableTexture::FreePixels()
{
    if (m_Pixels)
        K_MemoryManager::GetInstance()->Free(m_Pixels);
    m_Pixels = nullptr;
}

// The pixel block and its size are cleared before the base reset runs.
void KS_WritableTexture::Reset()
{
    FreePixels();
    m_PixelsSize = 0;
    m_KeepCopy = false;
    // A restore mark must not outlive the texture: the next user's Bind would re-create it blank.
    m_NeedsRestore = false;
    KS_Texture::Reset();
}

void KS_WritableTexture::Bind()
{
    // The restore runs before the base bind, so the name that gets bound is the re-created
    // texture.
    if (m_NeedsRestore)
        Doing_Restore();
    KS_Texture::Bind();
}

bool KS_WritableTexture::Create(int32_t width, int32_t height, int32_t wrap, bool dropCopy)
{
    static const char kFunction[] = "ks::renderer::KS_WritableTexture::Create";
    // The size is computed in 64 bits, with negative sides clamped to 0. A 32768 x 32768 texture
    // needs exactly 2^32 bytes, one more than 0xFFFFFFFF, so it is refused.
    const uint64_t bytes = static_cast<uint64_t>(width > 0 ? width : 0) * static_cast<uint64_t>(height > 0 ? height : 0) * 4;
    if (width <= 0 || height <= 0 || bytes > 0xFFFFFFFFu) {
        Logger::Report(nullptr, kFunction, "# Invalid Texture Size [%d, %d]", width, height);
        return false;
    }
    DiscardGLErrors();
    SetSizes(static_cast<float>(width), static_cast<float>(height), static_cast<float>(width),
             static_cast<float>(height));
    m_Kind = KIND_WRITABLE;
    m_BytesPerPixel = 4;
    m_Wrap = wrap;
    m_PixelFormat = 1;
    m_Width = width;
    m_Height = height;
    m_Filter = 1;
    m_MipLevel = 0;
    m_NeedsRestore = false;
    m_PixelsSize = static_cast<uint32_t>(bytes);
    // The old copy is freed before the new allocation. If the allocation fails, m_Pixels is null
    // while m_PixelsSize keeps the new byte count.
    FreePixels();
    m_Pixels = ZeroedBlock(m_PixelsSize);
    if (!m_Pixels) {
        Logger::Report(nullptr, kFunction, "# Invalid Texture Size [%d, %d]", width, height);
        return false;
    }

    // The zeroed block is uploaded first and only freed afterwards when dropCopy is set. Earlier
    // errors were discarded, so the check below sees only this upload's errors.
    Upload(m_Pixels);
    if (dropCopy) {
        FreePixels();
        m_KeepCopy = false;
    } else {
        m_KeepCopy = true;
    }
    const GLenum error = GL().GetError();
    if (error != GL_NO_ERROR) {
        Logger::Report(nullptr, kFunction, "glTexImage2D Error: %d [%d, %d]... m_nTexID=%d, pf=%d",
                       static_cast<int>(error), width, height, static_cast<int>(m_GLName), m_PixelFormat);
        return false;
    }
    return true;
}

// A new GL texture of the whole texture size from the block.
void KS_WritableTexture::Upload(const uint8_t* block)
{
    Unbind();
    GenTexture();
    BindName();
    SetFilter(m_Filter);
    SetWrap(m_Wrap);
    const KSS_GLPixelFormat format = GLPixelFormatOf(m_PixelFormat);
    SetPackedRows();
    GL().TexImage2D(GL_TEXTURE_2D, m_MipLevel, format.m_InternalFormat, static_cast<GLsizei>(m_TextureSize[0]),
                    static_cast<GLsizei>(m_TextureSize[1]), 0, format.m_Format, format.m_Type, block);
    ForgetLastBoundTextures();
}

bool KS_WritableTexture::WriteImage(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* pixels)
{
    static const char kFunction[] = "ks::renderer::KS_WritableTexture::WriteImage";
    // Checked in 64 bits: the copy below must stay inside the texture.
    const bool inside = x >= 0 && y >= 0 && w > 0 && h > 0 &&
                        static_cast<int64_t>(x) + w <= m_Width && static_cast<int64_t>(y) + h <= m_Height;
    // For example, in a texture 1024 wide, x 1000 with w 30 ends at 1030 and is refused.
    if (!pixels || !inside) {
        Logger::Report(nullptr, kFunction, "# WriteImage Rect Error [%d, %d, %d, %d]", x, y, w, h);
        return false;
    }
    DiscardGLErrors();
    // Unbinding first makes the following Bind reach GL, and that Bind also performs any pending
    // restore before the sub-image write.
    Unbind();
    Bind();
    const KSS_GLPixelFormat format = GLPixelFormatOf(m_PixelFormat);
    SetPackedRows();
    GL().TexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, format.m_Format, format.m_Type, pixels);
    ForgetLastBoundTextures();
    if (m_KeepCopy && m_Pixels) {
        const size_t rowBytes = static_cast<size_t>(w) * m_BytesPerPixel;
        for (int32_t i = 0; i < h; ++i) {
            // Each row is written at its place in the full-width copy. With width 1024, x 10 and y
            // 2, the first row starts at (2 x 1024 + 10) x 4 = 8232 bytes.
            const size_t offset = (static_cast<size_t>(y + i) * m_Width + x) * m_BytesPerPixel;
            std::memcpy(m_Pixels + offset, pixels + rowBytes * i, rowBytes);
        }
    }
    const GLenum error = GL().GetError();
    if (error != GL_NO_ERROR) {
        Logger::Report(nullptr, kFunction, "glTexSubImage2D Error: %d [%d, %d, %d, %d]... m_nTexID=%d, pf=%d",
                       static_cast<int>(error), x, y, w, h, static_cast<int>(m_GLName), m_PixelFormat);
        return false;
    }
    return true;
}

// The whole texture size is uploaded from the kept copy over the existing GL texture.
bool KS_WritableTexture::RefreshTexture()
{
    if (!m_KeepCopy || !m_Pixels) {
        Logger::Report(nullptr, "ks::renderer::KS_WritableTexture::RefreshTexture", "# Failed to Refresh Texture.");
        return false;
    }
    Unbind();
    Bind();
    const KSS_GLPixelFormat format = GLPixelFormatOf(m_PixelFormat);
    SetPackedRows();
    GL().TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(m_TextureSize[0]),
                       static_cast<GLsizei>(m_TextureSize[1]), format.m_Format, format.m_Type, m_Pixels);
    ForgetLastBoundTextures();
    return true;
}

void KS_WritableTexture::Doing_Restore()
{
    // The flag is cleared first. Without a kept copy, a temporary zeroed block of m_PixelsSize
    // bytes is uploaded and freed again, and up to 16 pending GL errors are logged.
    m_NeedsRestore = false;
    uint8_t* block = m_KeepCopy && m_Pixels ? m_Pixels : ZeroedBlock(m_PixelsSize);
    Upload(block);
    if (block != m_Pixels)
        K_MemoryManager::GetInstance()->Free(block);
    for (int i = 0; i < 16; ++i) {
        const GLenum error = GL().GetError();
        if (error == GL_NO_ERROR)
            break;
        Logger::Report(nullptr, "ks::renderer::KS_WritableTexture::Doing_Restore",
                       "glTexImage2D Error: %d [%d, %d]... m_nTexID=%d, pf=%d", static_cast<int>(error),
                       static_cast<int>(m_TextureSize[0]), static_cast<int>(m_TextureSize[1]),
                       static_cast<int>(m_GLName), m_PixelFormat);
    }
}

}  // namespace ks::renderer
