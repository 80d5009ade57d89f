// A hidden window with the renderer's GL context on it, as start-up makes one, and pixel checks
// that read the back buffer (a hidden window's front buffer reads back black) and textures.
#pragma once
#include "base/K_MemoryManager.h"
#include "img/KSLoadIMG.h"
#include "renderer/KS_RenderView.h"
#include "renderer/KS_WinGL.h"
#include "support/HiddenWindow.h"

#include <windows.h>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kstest {

// Start-up's render sequence on a hidden window: AllocMainRenderView, Reset, CreateContext
// (client DC), MakeCurrent. The view and its context go with this object.
class GLTestView {
public:
    explicit GLTestView(int width = 64, int height = 64) : m_Window(width, height)
    {
        using ks::renderer::KS_RenderView;
        m_View = KS_RenderView::AllocMainRenderView();
        if (!m_View)
            return;
        m_View->Reset();
        m_Created = m_View->CreateContext(width, height, width, height, m_Window.Handle(), true);
        m_View->MakeCurrent();
    }
    ~GLTestView()
    {
        if (m_View) {
            m_View->~KS_RenderView();
            ks::base::K_MemoryManager::GetInstance()->Free(m_View);
        }
    }
    GLTestView(const GLTestView&) = delete;
    GLTestView& operator=(const GLTestView&) = delete;

    bool Created() const { return m_Created; }
    ks::renderer::KS_RenderView* View() const { return m_View; }
    HiddenWindow& Window() { return m_Window; }
    // Makes this view's context current again (another test may have switched).
    bool MakeCurrent() const { return m_View && m_View->m_Context && m_View->m_Context->GL_wglMakeCurrent(); }

private:
    HiddenWindow m_Window;
    ks::renderer::KS_RenderView* m_View = nullptr;
    bool m_Created = false;
};

// The back buffer's pixels, RGBA, bottom row first (GL's order). Read before any swap.
inline std::vector<uint8_t> ReadBackBuffer(int x, int y, int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// A texture's level 0 in the given format (GL_RGBA: 4 bytes a pixel, GL_ALPHA: 1).
inline std::vector<uint8_t> ReadTexture(GLuint name, int width, int height, GLenum format = GL_RGBA)
{
    const size_t channels = format == GL_RGBA ? 4 : 1;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

inline std::string ExeFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    const size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? "." : folder.substr(0, slash);
}

// Exact comparison of two images of `channels` bytes a pixel. On a difference both are saved
// beside the test executable as "<name>.actual.png" and "<name>.expected.png".
inline ::testing::AssertionResult SameImage(const std::string& name, const std::vector<uint8_t>& actual,
                                            const std::vector<uint8_t>& expected, int width, int height,
                                            int channels = 4)
{
    const size_t size = static_cast<size_t>(width) * height * channels;
    if (actual.size() == size && actual == expected)
        return ::testing::AssertionSuccess();
    auto save = [&](const std::vector<uint8_t>& pixels, const std::string& file) {
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0);
        for (size_t i = 0; i < rgba.size() / 4 && i * channels < pixels.size(); ++i)
            for (int c = 0; c < 4; ++c)
                rgba[i * 4 + c] = channels == 4 ? pixels[i * 4 + c] : c == 3 ? 255 : pixels[i];
        ks::img::KSLoadIMG::SavePng(file.c_str(), width, height, rgba.data());
    };
    const std::string base = ExeFolder() + "\\" + name;
    save(actual, base + ".actual.png");
    save(expected, base + ".expected.png");
    size_t first = 0;
    while (first < size && first < actual.size() && actual[first] == expected[first])
        ++first;
    return ::testing::AssertionFailure() << name << ": images differ first at byte " << first
                                         << "; saved as " << base << ".actual.png and .expected.png";
}

}  // namespace kstest
