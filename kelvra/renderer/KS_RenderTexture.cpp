// Render textures: framebuffer set-up, status check, lazy rebuild, drawing target.
#include "renderer/KS_RenderTexture.h"

#include "base/Logger.h"
#include "renderer/KSS_GLTable.h"
#include "renderer/KSS_RenderGlobals.h"
#include "renderer/KS_AtlasManager.h"

namespace ks::renderer {

using ks::base::Logger;

namespace {

// The framebuffer every drawing target returns to: the window's.
constexpr GLuint kDefaultFramebuffer = 0;

}  // namespace

// m_Kind is a KS_Texture member, so it is set in the body rather than in the initialiser list;
// pixel format 2 is RGB bytes in GLPixelFormatOf.
KS_RenderTexture::KS_RenderTexture()
    : m_Framebuffer(0), m_DepthBuffer(0), m_PixelFormat(2), m_NeedsRebuild(false)
{
    m_Kind = KIND_RENDER;
}

// The base destructor then runs KS_Texture::DeleteTexture, which finds m_GLName already 0 and
// returns at once.
KS_RenderTexture::~KS_RenderTexture() { DeleteGLObjects(); }

void KS_RenderTexture::Reset()
{
    // Same defaults as the constructor; DeleteTexture below also drops the framebuffer, the depth
    // buffer and the atlas link.
    m_PixelFormat = 2;
    m_Filter = 1;
    m_NeedsRebuild = false;
    DeleteTexture();
    m_Kind = KIND_NONE;
}

void KS_RenderTexture::DeleteGLObjects()
{
    KSS_GLTable& gl = GL();
    if (m_Framebuffer) {
        gl.DeleteFramebuffers(1, &m_Framebuffer);
        m_Framebuffer = 0;
    }
    if (m_DepthBuffer) {
        gl.DeleteRenderbuffers(1, &m_DepthBuffer);
        m_DepthBuffer = 0;
    }
    // Qualified call: the unqualified virtual would reach KS_RenderTexture::DeleteTexture, which
    // calls DeleteGLObjects again without end.
    KS_Texture::DeleteTexture();
}

void KS_RenderTexture::DeleteTexture()
{
    DeleteGLObjects();
    if (m_Atlas) {
        // When there is no atlas manager the link is still cleared, but without a release.
        if (KS_AtlasManager* atlases = KS_AtlasManager::Get_AtlasManager())
            atlases->ReleaseAtlas(m_Atlas);
        m_Atlas = nullptr;
    }
}

bool KS_RenderTexture::Create(int32_t width, int32_t height, int32_t pixelFormat)
{
    static const char kFunction[] = "ks::renderer::KSystem::CheckFramebufferStatus";
    KSS_GLTable& gl = GL();
    // The framebuffer entry points come with a context; without one they are not there.
    if (!gl.wglGetCurrentContext()) {
        Logger::Report(nullptr, "ks::renderer::KS_RenderTexture::Create",
                       "### KS_RenderTexture::Create : no GL context");
        return false;
    }
    // Reset deletes any old GL objects and sets m_NeedsRebuild to false and m_Filter back to 1,
    // which is why RebuildIfNeeded saves the filter around this call.
    Reset();
    // Image and texture sizes match, so the UV rectangle runs from 0,0 to 1,1; e.g. 256 x 128
    // gives right 256/256 and bottom 128/128.
    SetSizes(static_cast<float>(width), static_cast<float>(height), static_cast<float>(width),
             static_cast<float>(height));
    m_Kind = KIND_RENDER;
    m_PixelFormat = pixelFormat;

    gl.GenFramebuffers(1, &m_Framebuffer);
    gl.GenRenderbuffers(1, &m_DepthBuffer);
    // Binds texture 0 and forgets the last-bound textures before this framebuffer is set up.
    Unbind();
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    // The texture name alone: GenTexture of this kind would delete the framebuffer just made.
    gl.GenTextures(1, &m_GLName);
    BindName();
    SetFilter(m_Filter);
    const KSS_GLPixelFormat format = GLPixelFormatOf(pixelFormat);
    // Null data only allocates width x height storage to render into.
    gl.TexImage2D(GL_TEXTURE_2D, 0, format.m_InternalFormat, width, height, 0, format.m_Format,
                  format.m_Type, nullptr);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_GLName, 0);
    gl.BindRenderbuffer(GL_RENDERBUFFER, m_DepthBuffer);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_DepthBuffer);
    const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    // Back to the window's framebuffer, so that later drawing does not keep landing in this
    // texture.
    gl.BindFramebuffer(GL_FRAMEBUFFER, kDefaultFramebuffer);
    // The new texture is still bound on the active unit, so the draw operations' record of what is
    // bound is dropped.
    ForgetLastBoundTextures();

    switch (status) {
    case GL_FRAMEBUFFER_COMPLETE:
        return true;
    case GL_FRAMEBUFFER_UNDEFINED:
        Logger::Report(nullptr, kFunction, "GL_FRAMEBUFFER_UNDEFINED [%d]", static_cast<int>(status));
        // Logged, but counted as success.
        return true;
    case GL_FRAMEBUFFER_UNSUPPORTED:
        Logger::Report(nullptr, kFunction, "### GL_FRAMEBUFFER_UNSUPPORTED Error");
        // A failed framebuffer leaves nothing behind: m_Framebuffer is 0 afterwards, so BindTarget
        // returns false.
        Reset();
        return false;
    default:
        Logger::Report(nullptr, kFunction, "### GL_FRAMEBUFFER_UNSUPPORTED Error [%d] ",
                       static_cast<int>(status));
        Reset();
        return false;
    }
}

void KS_RenderTexture::RebuildIfNeeded()
{
    if (!m_NeedsRebuild)
        return;
    const int32_t filter = m_Filter;
    // Create's Reset sets m_NeedsRebuild to false, so this runs once per restore; with no context
    // Create returns before Reset and the flag stays set for the next bind.
    Create(static_cast<int32_t>(m_TextureSize[0]), static_cast<int32_t>(m_TextureSize[1]), m_PixelFormat);
    // Create's Reset put the filter back to 1; the saved value is restored here for Bind's
    // SetFilter.
    m_Filter = filter;
}

void KS_RenderTexture::Bind()
{
    RebuildIfNeeded();
    KS_Texture::Bind();
    // Applied on every bind, so a filter restored after a rebuild reaches GL.
    SetFilter(m_Filter);
}

bool KS_RenderTexture::BindTarget()
{
    RebuildIfNeeded();
    if (!m_Framebuffer)
        return false;
    GL().BindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    return true;
}

void KS_RenderTexture::UnbindTarget() { GL().BindFramebuffer(GL_FRAMEBUFFER, kDefaultFramebuffer); }

}  // namespace ks::renderer
