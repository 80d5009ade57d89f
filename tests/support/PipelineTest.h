// The draw pipeline's tests share one GL view with the built-in programs for the whole run
// (programs and buffers belong to the context that made them); each test starts a 2D frame
// in the callers' order. Pixels are read before any swap, from the back buffer or from a
// bound framebuffer.
#pragma once
#include "renderer/KSS_GLTable.h"
#include "renderer/KSS_RenderGlobals.h"
#include "renderer/KS_RenderState.h"
#include "renderer/KS_RenderView.h"
#include "renderer/KS_WinGL.h"
#include "renderer/KS_WritableTexManager.h"
#include "renderer/KShaderList.h"
#include "renderer/KShader_GL.h"
#include "renderer/KSystem.h"

#include "support/GLTestWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kstest {

// An RGBA colour in 0..1.
struct Rgba {
    double r, g, b, a;
};

inline Rgba Mul(const Rgba& x, const Rgba& y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
inline Rgba Texel(const uint8_t* p) { return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0}; }
inline double Clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// Whether a stored 8-bit pixel is within `tolerance` of the expected colour in every channel.
inline ::testing::AssertionResult NearColour(const uint8_t* actual, const Rgba& expected, int tolerance = 2)
{
    const double e[4] = {expected.r, expected.g, expected.b, expected.a};
    for (int c = 0; c < 4; ++c) {
        const int want = static_cast<int>(std::lround(Clamp01(e[c]) * 255.0));
        if (std::abs(actual[c] - want) > tolerance)
            return ::testing::AssertionFailure()
                   << "got (" << int(actual[0]) << ", " << int(actual[1]) << ", " << int(actual[2]) << ", "
                   << int(actual[3]) << "), want (" << std::lround(Clamp01(e[0]) * 255) << ", "
                   << std::lround(Clamp01(e[1]) * 255) << ", " << std::lround(Clamp01(e[2]) * 255) << ", "
                   << std::lround(Clamp01(e[3]) * 255) << ")";
    }
    return ::testing::AssertionSuccess();
}

// The name of the shader list's current program, "(none)" without one.
inline const char* CurrentProgramName()
{
    ks::renderer::KShaderList* list = ks::renderer::KSystem::GetInstance()->GetShaderList();
    for (auto& entry : list->m_Programs)
        if (entry.second == list->m_Current)
            return entry.first.c_str();
    return "(none)";
}

class PipelineTest : public ::testing::Test {
public:
    static constexpr int kSize = 128;  // the view and its drawable, in pixels

    static GLTestView& SharedView()
    {
        // Made once and kept until the process ends: the renderer's programs live in its context.
        static GLTestView* view = [] {
            GLTestView* made = new GLTestView(kSize, kSize);
            if (made->Created())
                ks::renderer::KSystem::GetInstance()->CreateShaderList();
            return made;
        }();
        return *view;
    }

protected:
    void SetUp() override
    {
        GLTestView& shared = SharedView();
        ASSERT_TRUE(shared.Created());
        ASSERT_TRUE(shared.MakeCurrent());
        m_View = shared.View();
        m_System = ks::renderer::KSystem::GetInstance();
        ASSERT_NE(m_System->GetShaderList(), nullptr);
        m_View->m_Grey = false;
        m_View->m_ForcedShader.clear();
        m_View->m_ShaderParams = nullptr;
        m_View->m_PixelSize[0] = m_View->m_PixelSize[1] = kSize;
        m_System->SetShaderLock(false);
        BeginFrame();
    }

    // The frame steps up to the 2D draws: begin the frame, the 3D pass's state, render state 0,
    // the orthographic projection over the view, GL_Begin2D and face culling.
    void BeginFrame(const float clear[4] = nullptr)
    {
        using namespace ks::renderer;
        m_View->MakeCurrent();
        for (int c = 0; c < 4; ++c)
            m_View->m_ClearColour[c] = clear ? clear[c] : (c == 3 ? 1.0f : 0.0f);
        KS_WinGL::GL_BeginFrame();
        KS_RenderState::Get()->ApplyRenderState(2);
        m_System->EnableBlend(BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA);
        GL().FrontFace(GL_CW);
        GL().CullFace(GL_BACK);
        KS_RenderState::Get()->ApplyRenderState(0);
        m_View->m_OrthoSize[0] = m_View->m_OrthoSize[1] = kSize;
        m_System->SetOrtho(0, kSize, kSize, 0, -10000, 10000);
        KS_WinGL::GL_Begin2D();
        GL().Enable(GL_CULL_FACE);
    }

    // Runs draw under a move to (x, y) on the modelview stack, as a node's matrix places what
    // it draws.
    template <class Draw>
    void DrawMovedTo(float x, float y, Draw draw)
    {
        ks::math::KSS_Matrix4 node;
        node.Identity();
        node.m[12] = x;
        node.m[13] = y;
        m_System->PushMatrix();
        m_System->MultMatrix(node);
        draw();
        m_System->PopMatrix();
    }
    // The pixel at (x, y) counted from the top left, RGBA.
    static std::vector<uint8_t> PixelAt(int x, int y) { return Block(x, y, 1, 1); }
    // A w x h block from (x, y) top left, rows top first, RGBA: from the back buffer, or from
    // the bound framebuffer's colour texture.
    static std::vector<uint8_t> Block(int x, int y, int w, int h)
    {
        GLint framebuffer = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        std::vector<uint8_t> bottomUp(static_cast<size_t>(w) * h * 4);
        glReadBuffer(framebuffer ? GL_COLOR_ATTACHMENT0 : GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, kSize - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        std::vector<uint8_t> rows(bottomUp.size());
        for (int row = 0; row < h; ++row)
            std::copy(bottomUp.begin() + (h - 1 - row) * w * 4, bottomUp.begin() + (h - row) * w * 4,
                      rows.begin() + row * w * 4);
        return rows;
    }

    // 2 x 2 opaque pixels of one colour.
    static std::vector<uint8_t> Solid(uint8_t r, uint8_t g, uint8_t b)
    {
        std::vector<uint8_t> pixels(16, 255);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = r;
            pixels[i + 1] = g;
            pixels[i + 2] = b;
        }
        return pixels;
    }

    // A writable texture holding w x h RGBA pixels (row 0 at texture coordinate 0), linear or
    // nearest filtered.
    static ks::renderer::KS_WritableTexture* MakeTexture(int w, int h, const std::vector<uint8_t>& pixels,
                                                         bool nearest = false, const char* name = "test")
    {
        using namespace ks::renderer;
        KS_WritableTexture* texture = KS_WritableTexManager::GetInstance()->New(name);
        if (!texture || !texture->Create(w, h, 0, false) || !texture->WriteImage(0, 0, w, h, pixels.data()))
            return nullptr;
        if (nearest) {
            glBindTexture(GL_TEXTURE_2D, texture->m_GLName);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        ForgetLastBoundTextures();
        return texture;
    }
    static void Drop(ks::renderer::KS_WritableTexture* texture)
    {
        if (texture)
            ks::renderer::KS_WritableTexManager::GetInstance()->Release(texture);
        ks::renderer::ForgetLastBoundTextures();
    }

    // Two triangles covering (x0, y0)-(x1, y1) in screen pixels, wound as the frame culls.
    struct Quad {
        float positions[18];
        float uvs[12];
        float uvs2[12];
        float colours[24];
    };
    static Quad MakeQuad(float x0, float y0, float x1, float y1, const float* uv = nullptr,
                         const float* colour = nullptr, const float* uv2 = nullptr)
    {
        static const float kFull[4] = {0, 0, 1, 1};
        static const float kWhite[4] = {1, 1, 1, 1};
        const float* t = uv ? uv : kFull;
        const float* m = uv2 ? uv2 : kFull;
        const float* c = colour ? colour : kWhite;
        // Corners (x0, y0), (x1, y0), (x0, y1); (x1, y0), (x1, y1), (x0, y1).
        const int corner[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
        Quad q;
        for (int i = 0; i < 6; ++i) {
            const int cx = corner[i][0], cy = corner[i][1];
            q.positions[i * 3] = cx ? x1 : x0;
            q.positions[i * 3 + 1] = cy ? y1 : y0;
            q.positions[i * 3 + 2] = 0;
            q.uvs[i * 2] = cx ? t[2] : t[0];
            q.uvs[i * 2 + 1] = cy ? t[3] : t[1];
            q.uvs2[i * 2] = cx ? m[2] : m[0];
            q.uvs2[i * 2 + 1] = cy ? m[3] : m[1];
            for (int k = 0; k < 4; ++k)
                q.colours[i * 4 + k] = c[k];
        }
        return q;
    }

    ks::renderer::KS_RenderView* m_View = nullptr;
    ks::renderer::KSystem* m_System = nullptr;
};

}  // namespace kstest
