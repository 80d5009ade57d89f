// The built-in programs' results on screen, against their formulas computed here. Blending is
// off, so every pixel holds the program's output, alpha included. Textures are sampled at
// texel centres (drawn one texel to a pixel) unless a case says otherwise.
#include "support/PipelineTest.h"

#include <cmath>
#include <functional>

using kstest::Clamp01;
using kstest::Mul;
using kstest::NearColour;
using kstest::Rgba;
using kstest::Texel;
using namespace ks::renderer;

namespace {

// Texels every channel of which differs from its neighbours', alpha included.
std::vector<uint8_t> Texels(int w, int h, int seed)
{
    // The bytes go in row-major order, four per texel (r, g, b, a), each channel with its own
    // multiplier and offset modulo 256. For example, with seed 1, texel 0 is (31, 57, 95, 139) and
    // texel 1 is (98, 158, 124, 192).
    std::vector<uint8_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = y * w + x;
            pixels.push_back(static_cast<uint8_t>((i * 67 + seed * 31) % 256));
            pixels.push_back(static_cast<uint8_t>((i * 101 + seed * 17 + 40) % 256));
            pixels.push_back(static_cast<uint8_t>((i * 29 + seed * 5 + 90) % 256));
            pixels.push_back(static_cast<uint8_t>((i * 53 + seed * 11 + 128) % 256));
        }
    return pixels;
}

// Coordinates past an edge are clamped to the edge texel, so the expected formulas read the border
// the way the neighbourhood filters are taken to. For example, x = -1 reads texel 0 and x = 9 on
// an 8-wide row reads texel 7.
Rgba At(const std::vector<uint8_t>& pixels, int w, int h, int x, int y)
{
    x = x < 0 ? 0 : x >= w ? w - 1 : x;
    y = y < 0 ? 0 : y >= h ? h - 1 : y;
    // The index is widened to size_t before it is multiplied by 4, giving the byte offset of texel
    // (x, y).
    return Texel(&pixels[(static_cast<size_t>(y) * w + x) * 4]);
}

// Alpha is summed like the colour channels, because the formulas here treat all four channels
// alike.
Rgba Add(const Rgba& a, const Rgba& b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
// Alpha is scaled too, so a weighted sum of texels also weights their alphas.
Rgba Scale(const Rgba& a, double s) { return {a.r * s, a.g * s, a.b * s, a.a * s}; }

}  // namespace

// The window's buffer keeps no alpha: the programs draw into an RGBA texture instead.
class Programs : public kstest::PipelineTest {
protected:
    // The framebuffer is a function-local static, so its RGBA8 colour texture is made once and
    // then reused by every later test. Blending is turned off only after BeginFrame, so every draw
    // in the test writes the program's output unblended.
    void SetUp() override
    {
        PipelineTest::SetUp();
        static GLuint framebuffer = 0;
        if (!framebuffer) {
            GLuint colour = 0;
            glGenTextures(1, &colour);
            glBindTexture(GL_TEXTURE_2D, colour);
            // A null data pointer only allocates the kSize x kSize storage and leaves its contents
            // unset.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glBindTexture(GL_TEXTURE_2D, 0);
            glGenFramebuffers(1, &framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
            ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        }
        // The framebuffer is bound on every SetUp, because TearDown binds the default framebuffer
        // again.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        BeginFrame();
        glDisable(GL_BLEND);
    }
    // Each texture made through Texture is dropped, and the default framebuffer and blending are
    // restored. The colour is reset so the next test does not inherit this one's uniform colour.
    void TearDown() override
    {
        for (KS_WritableTexture* t : m_Textures)
            Drop(t);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glEnable(GL_BLEND);
        m_System->ResetColour();
    }

    // Every result is recorded for TearDown, including a null one, because EXPECT_NE does not stop
    // the test. With nearest left true, each pixel reads exactly one texel; the radial blur case
    // passes false to get linear reads.
    KS_WritableTexture* Texture(int w, int h, const std::vector<uint8_t>& pixels, bool nearest = true)
    {
        KS_WritableTexture* t = MakeTexture(w, h, pixels, nearest);
        EXPECT_NE(t, nullptr);
        m_Textures.push_back(t);
        return t;
    }

    // The program is picked by name through the shader list, and the list's current program is
    // returned. A failed lookup is reported but does not stop the test.
    KShader_GL* Use(const char* name)
    {
        KShaderList* list = m_System->GetShaderList();
        EXPECT_TRUE(list->UseShader(name)) << name;
        return list->m_Current;
    }

    // The current program over (x, y, w, h) with texture 1 and 2 on units 0 and 1, the
    // coordinates spanning `uv` (and `uv2` for the second set), one vertex colour everywhere.
    void Draw(KS_Texture* t1, KS_Texture* t2, int x, int y, int w, int h, const float* colour,
              const float* uv2 = nullptr, const float* colour2 = nullptr)
    {
        // Unit 1 is bound first so that unit 0 is the active unit afterwards. A null texture binds
        // 0.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, t2 ? t2->m_GLName : 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, t1 ? t1->m_GLName : 0);
        // The textures were bound straight through GL, so this is called after binding and before
        // the draw.
        ForgetLastBoundTextures();
        // The quad spans pixels x to x + w and y to y + h, with the same vertex colour at every
        // corner. Its six vertices are two triangles.
        const Quad q = MakeQuad(float(x), float(y), float(x + w), float(y + h), nullptr, colour, uv2);
        // With an outline colour, DrawTrianglesEx is used instead. Only the colours of the second
        // unit quad are passed, as the outline colour of each vertex; its positions are not used.
        if (colour2) {
            const Quad outline = MakeQuad(0, 0, 1, 1, nullptr, colour2);
            m_System->DrawTrianglesEx(q.positions, q.colours, outline.colours, q.uvs, 6);
        } else {
            m_System->DrawTriangles(q.positions, q.uvs, q.colours, 6, q.uvs2);
        }
    }

    // These only store the value in the program's uniform slot. Nothing reaches GL until a draw
    // sends the uniforms.
    void SetFloat(KShader_GL* program, int slot, float value) { program->Uniform(slot).m_Value.m_Float = value; }
    void SetInt(KShader_GL* program, int slot, int value) { program->Uniform(slot).m_Value.m_Int = value; }

    // Every pixel of the w x h block at (x, y) against expected(i, j).
    void Expect(const char* what, int x, int y, int w, int h, const std::function<Rgba(int, int)>& expected,
                const std::function<bool(int, int)>& skip = nullptr)
    {
        // The block is read back row by row, w pixels of 4 bytes each, so pixel (i, j) starts at
        // byte (j * w + i) * 4.
        const std::vector<uint8_t> block = Block(x, y, w, h);
        int failures = 0;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                if (skip && skip(i, j))
                    continue;
                const ::testing::AssertionResult close = NearColour(&block[(static_cast<size_t>(j) * w + i) * 4], expected(i, j));
                // Only the first five mismatches are printed, so a wrong program does not flood
                // the log. Every mismatch is still counted.
                if (!close && ++failures <= 5)
                    ADD_FAILURE() << what << " at (" << i << ", " << j << "): " << close.message();
            }
        // A single failure names the program and gives the total number of wrong pixels.
        EXPECT_EQ(failures, 0) << what;
    }

    std::vector<KS_WritableTexture*> m_Textures;
};

// The installer's programs over a table of texels (8 across) and of vertex and uniform colours.
TEST_F(Programs, InstallerProgramsMatchTheirFormulas)
{
    const std::vector<uint8_t> texels = Texels(8, 1, 1);
    std::vector<uint8_t> maskTexels = Texels(8, 1, 2);
    // Byte 3 is the alpha of mask texel 0 and byte 7 the alpha of mask texel 1.
    maskTexels[3] = 0;      // a mask texel of alpha 0
    maskTexels[7] = 255;    // and one of alpha 1
    KS_WritableTexture* t1 = Texture(8, 1, texels);
    KS_WritableTexture* mask = Texture(8, 1, maskTexels);
    // There is one row of pixels per entry. The last entry has a zero vertex colour and zero
    // second colour, so every term that carries them vanishes.
    const struct {
        Rgba vertex;   // "Diffuse"
        Rgba uniform;  // "Color"
        Rgba second;   // "Color2"
    } colours[] = {
        {{1, 1, 1, 1}, {1, 1, 1, 1}, {0.5, 0.5, 0.5, 1}},
        {{0.2, 0.6, 1.0, 0.8}, {1, 1, 1, 1}, {0.25, 0.75, 0.1, 1}},
        {{1, 0.5, 0.25, 1}, {0.5, 1, 0.8, 0.6}, {0.9, 0.3, 0.6, 0.4}},
        {{0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}},
    };
    // This gives 4 rows.
    const int rows = static_cast<int>(sizeof(colours) / sizeof(colours[0]));
    // Both lookups read the single 8-texel row, clamped at its ends.
    auto t = [&](int i) { return At(texels, 8, 1, i, 0); };
    auto m = [&](int i) { return At(maskTexels, 8, 1, i, 0); };

    const struct Case {
        const char* program;
        std::function<Rgba(int, Rgba vc, Rgba c2)> formula;
    } cases[] = {
        {"DefaultUI", [&](int i, Rgba vc, Rgba) { return Mul(t(i), vc); }},
        {"NoTexture", [&](int, Rgba vc, Rgba) { return vc; }},
        {"Interpolate",
         [&](int i, Rgba vc, Rgba c2) {
             // Each colour channel is a blend from the combined vertex colour toward the texel,
             // weighted by that channel of Color2. The alpha ignores Color2. For example, in row 1
             // the red channel is 0.25 * texel + 0.75 * 0.2.
             const Rgba x = t(i);
             return Rgba{x.r * c2.r + vc.r * (1 - c2.r), x.g * c2.g + vc.g * (1 - c2.g), x.b * c2.b + vc.b * (1 - c2.b),
                         x.a * vc.a};
         }},
        {"MaskAlphaUI",
         [&](int i, Rgba vc, Rgba) {
             // The mask touches only alpha: texel 0 ends with alpha 0, and texel 1 keeps the alpha
             // of texel times colour.
             Rgba c = Mul(t(i), vc);
             c.a *= m(i).a;
             return c;
         }},
        {"GrayUI",
         [&](int i, Rgba vc, Rgba c2) {
             const Rgba x = t(i);
             // Each channel is (texel + colour) times Color2.
             const double c[3] = {x.r * c2.r + vc.r * c2.r, x.g * c2.g + vc.g * c2.g, x.b * c2.b + vc.b * c2.b};
             // Each weight is offset by 0.5, so w - 0.5 is 0.4, 0.5 or 0.1 times Color2. With
             // Color2 at 0.5, that gives 0.2, 0.25 and 0.05.
             const double w[3] = {0.4 * c2.r + 0.5, 0.5 * c2.g + 0.5, 0.1 * c2.b + 0.5};
             double grey = 0;
             for (int k = 0; k < 3; ++k)
                 grey += (c[k] - 0.5) * (w[k] - 0.5);
             // The grey is 4 * Σ (c - 0.5) * (w - 0.5). The alpha also takes the mask alpha, as in
             // MaskAlphaUI.
             grey *= 4;
             return Rgba{grey, grey, grey, x.a * vc.a * m(i).a};
         }},
    };
    for (const Case& c : cases) {
        // Each program starts a new frame, and blending is turned off again after it, as in SetUp.
        BeginFrame();
        glDisable(GL_BLEND);
        KShader_GL* program = Use(c.program);
        for (int row = 0; row < rows; ++row) {
            const Rgba& v = colours[row].vertex;
            const float vertex[4] = {float(v.r), float(v.g), float(v.b), float(v.a)};
            const float uniform[4] = {float(colours[row].uniform.r), float(colours[row].uniform.g),
                                      float(colours[row].uniform.b), float(colours[row].uniform.a)};
            const float second[4] = {float(colours[row].second.r), float(colours[row].second.g),
                                     float(colours[row].second.b), float(colours[row].second.a)};
            // Setting colours and drawing must not switch the program away from the one selected
            // once per case.
            ASSERT_EQ(program, m_System->CurrentProgram());
            // Both uniform colours are set before each row's draw. The row is drawn at y = row,
            // one texel per pixel.
            m_System->SetColour(uniform);
            m_System->SetColour2(second);
            Draw(t1, mask, 0, row, 8, 1, vertex);
        }
        // All rows are checked only after all of them are drawn. The colour the formulas use is
        // vertex times uniform colour; for example, row 2 gives (0.5, 0.5, 0.2, 0.6).
        for (int row = 0; row < rows; ++row) {
            const Rgba vc = Mul(colours[row].vertex, colours[row].uniform);
            Expect(c.program, 0, row, 8, 1, [&](int i, int) { return c.formula(i, vc, colours[row].second); });
        }
    }
}

TEST_F(Programs, DefaultTextMixesTextAndOutlineByCoverage)
{
    // Red: glyph coverage, green: outline coverage.
    const std::vector<uint8_t> texels = {0, 0, 0, 255,   255, 0, 0, 255,   0, 255, 0, 255,   128, 200, 0, 255,
                                         255, 255, 0, 255, 64, 32, 0, 255, 200, 0, 0, 255,   10, 250, 0, 255};
    // The texels are given byte by byte. Texel 3, for example, has glyph coverage 128/255 and
    // outline coverage 200/255.
    KS_WritableTexture* glyphs = Texture(8, 1, texels);
    const struct {
        Rgba text, outline;
    } rows[] = {
        {{1, 0.5, 0.25, 1}, {0, 0, 1, 1}},
        {{0.2, 0.9, 0.4, 1}, {1, 1, 0, 0}},     // no outline: the text colour alone
        {{1, 1, 1, 2.5}, {0.5, 0, 0.5, 0.6}},   // text alpha above 1 thickens the glyph
        {{0, 0.3, 0.6, 0.4}, {0.8, 0.2, 0.1, 1}},
    };
    // No uniform colour is set. The text colour goes in as the vertex colour, and the outline goes
    // through Draw's outline path.
    KShader_GL* program = Use("DefaultText");
    for (int row = 0; row < 4; ++row) {
        const Rgba& a = rows[row].text;
        const Rgba& b = rows[row].outline;
        const float text[4] = {float(a.r), float(a.g), float(a.b), float(a.a)};
        const float outline[4] = {float(b.r), float(b.g), float(b.b), float(b.a)};
        ASSERT_EQ(program, m_System->CurrentProgram());
        // The outline colour makes Draw use DrawTrianglesEx.
        Draw(glyphs, nullptr, 0, row, 8, 1, text, nullptr, outline);
    }
    for (int row = 0; row < 4; ++row) {
        const Rgba text = rows[row].text, outline = rows[row].outline;
        Expect("DefaultText", 0, row, 8, 1, [&](int i, int) {
            const Rgba c = At(texels, 8, 1, i, 0);
            // This is the glyph alpha: coverage times text alpha, clamped to [0, 1].
            const double a = Clamp01(c.r * text.a);
            // k is the text alpha clamped to [1, 5]. It is 2.5 in row 2 and 1 in rows 0 and 1.
            const double k = text.a < 1 ? 1 : text.a > 5 ? 5 : text.a;
            // This is the outline alpha: outline coverage times outline alpha, clamped.
            const double aOut = Clamp01(c.g * outline.a);
            Rgba out;
            // The colour choice is exact: a zero outline alpha gives the text colour, and zero
            // glyph coverage gives the outline colour. Otherwise the two are mixed by glyph
            // coverage. In row 0, texel 3 gives 0.502 * text + 0.498 * outline.
            if (outline.a == 0)
                out = text;
            else if (c.r == 0)
                out = outline;
            else
                out = Add(Scale(text, c.r), Scale(outline, 1 - c.r));
            // The alpha is the larger of the thickened glyph and the outline. For row 0, texel 3,
            // that is max(0.502, 0.784) = 0.784.
            out.a = std::max(a * k, aOut);
            return out;
        });
    }
}

TEST_F(Programs, VertexPTUsesTheColourUniformAlone)
{
    // Seed 3 gives this case its own texel values.
    const std::vector<uint8_t> texels = Texels(8, 1, 3);
    KS_WritableTexture* t1 = Texture(8, 1, texels);
    Use("VertexPT");
    const float colour[4] = {0.5f, 1.0f, 0.25f, 0.8f};
    m_System->SetColour(colour);
    const float black[4] = {0, 0, 0, 0};
    // The vertex colour is all zero, but the expected pixels are texel times the uniform colour,
    // so any use of the vertex colour would show up as a mismatch.
    Draw(t1, nullptr, 0, 0, 8, 1, black);
    Expect("VertexPT", 0, 0, 8, 1, [&](int i, int) { return Mul(At(texels, 8, 1, i, 0), {0.5, 1, 0.25, 0.8}); });
}

TEST_F(Programs, LinesAndPointsUseTheVertexColourAlone)
{
    const float none[4] = {0, 0, 0, 0};
    m_System->SetColour(none);  // ignored by the vertex-colour stage
    const float vertex[4] = {0.25f, 0.5f, 1.0f, 0.75f};
    Use("lines");
    // There is no texture on either unit; every pixel of the 4 x 2 block must be the vertex
    // colour.
    Draw(nullptr, nullptr, 0, 0, 4, 2, vertex);
    Expect("lines", 0, 0, 4, 2, [&](int, int) { return Rgba{0.25, 0.5, 1, 0.75}; });

    // "points" draws 5-pixel points: the vertex stage's size is honoured.
    KShader_GL* points = Use("points");
    // This is a zero-vertex draw, made only so the system sends the program's uniforms before the
    // raw GL draw below.
    m_System->DrawTriangles(nullptr, nullptr, nullptr, 0, nullptr);  // sends its uniforms
    // The point is centred on pixel (20, 20), so a 5-pixel point covers pixels 18 to 22 on each
    // axis.
    const float position[3] = {20.5f, 20.5f, 0};
    const GLint positionAt = points->Location(ATTR_POSITION), colourAt = points->Location(ATTR_DIFFUSE);
    ASSERT_GE(positionAt, 0);
    ASSERT_GE(colourAt, 0);
    // With no array buffer bound, the attribute pointers below are read from client memory, that
    // is, from these local arrays.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(positionAt);
    glVertexAttribPointer(positionAt, 3, GL_FLOAT, GL_FALSE, 0, position);
    glEnableVertexAttribArray(colourAt);
    glVertexAttribPointer(colourAt, 4, GL_FLOAT, GL_FALSE, 0, vertex);
    glDrawArrays(GL_POINTS, 0, 1);
    // The attributes are turned off again so the pointers into these locals are not used by later
    // draws.
    glDisableVertexAttribArray(positionAt);
    glDisableVertexAttribArray(colourAt);
    // A 13 x 13 block around the point is read. A pixel counts as lit if its blue byte is
    // non-zero; the vertex blue is 1.
    const std::vector<uint8_t> block = Block(14, 14, 13, 13);
    int lit = 0;
    for (size_t p = 0; p < block.size(); p += 4)
        lit += block[p + 2] > 0;
    // Twenty-five lit pixels is exactly a 5 x 5 square.
    EXPECT_EQ(lit, 25);
    Expect("points", 18, 18, 5, 5, [&](int, int) { return Rgba{0.25, 0.5, 1, 0.75}; });
}

TEST_F(Programs, MaskOverlayLaysTheMaskOver)
{
    const std::vector<uint8_t> texels = Texels(8, 1, 4), maskTexels = Texels(8, 1, 5);
    KS_WritableTexture* t1 = Texture(8, 1, texels);
    KS_WritableTexture* mask = Texture(8, 1, maskTexels);
    Use("MaskOverlayUI");
    const float vertex[4] = {1.0f, 0.5f, 0.8f, 0.9f};
    Draw(t1, mask, 0, 0, 8, 1, vertex);
    // The textured colour is (texel times vertex colour), and the mask is laid over it by mask
    // alpha. The result keeps the textured alpha; the mask alpha does not multiply it.
    Expect("MaskOverlayUI", 0, 0, 8, 1, [&](int i, int) {
        const Rgba c = Mul(At(texels, 8, 1, i, 0), {1, 0.5, 0.8, 0.9});
        const Rgba m = At(maskTexels, 8, 1, i, 0);
        return Rgba{c.r * (1 - m.a) + m.r * m.a, c.g * (1 - m.a) + m.g * m.a, c.b * (1 - m.a) + m.b * m.a, c.a};
    });
}

TEST_F(Programs, Live2DProgramsPickTheirTextureByTheMaskCoordinate)
{
    const std::vector<uint8_t> first = Texels(8, 1, 6), second = Texels(8, 1, 7);
    KS_WritableTexture* t1 = Texture(8, 1, first);
    KS_WritableTexture* t2 = Texture(8, 1, second);
    const float zero[4] = {0, 0, 0, 0};  // mask coordinate x = 0: "Texture1"
    const float one[4] = {1, 0, 1, 0};   // x = 1: "Texture2" at the texture coordinate
    const float vertex[4] = {0.6f, 0.3f, 0.9f, 0.7f};
    // vc and second2 hold the vertex colour and c2 as doubles for the formulas.
    const Rgba vc = {0.6, 0.3, 0.9, 0.7};
    const float c2[4] = {0.3f, 0.6f, 0.9f, 0.5f};
    const Rgba second2 = {0.3, 0.6, 0.9, 0.5};
    const struct Case {
        const char* program;
        std::function<Rgba(const Rgba& t)> formula;
    } cases[] = {
        {"Live2D", [&](const Rgba& t) { return Mul(t, vc); }},
        {"Live2DGray",
         [&](const Rgba& t) {
             // The channels are as in GrayUI. The grey, however, measures each channel from Color2
             // rather than from 0.5.
             const double c[3] = {t.r * c2[0] + vc.r * c2[0], t.g * c2[1] + vc.g * c2[1], t.b * c2[2] + vc.b * c2[2]};
             const double grey = 4 * ((c[0] - c2[0]) * 0.4 * c2[0] + (c[1] - c2[1]) * 0.5 * c2[1] +
                                      (c[2] - c2[2]) * 0.1 * c2[2]);
             return Rgba{grey, grey, grey, t.a * vc.a};
         }},
        {"Live2DInterpolate",
         [&](const Rgba& t) {
             // The blend is as in Interpolate, but the alpha here is texel alpha times Color2
             // alpha, not times the vertex alpha.
             return Rgba{t.r * second2.r + vc.r * (1 - second2.r), t.g * second2.g + vc.g * (1 - second2.g),
                         t.b * second2.b + vc.b * (1 - second2.b), t.a * second2.a};
         }},
        {"Live2DADD", [&](const Rgba& t) { return Rgba{t.r + vc.r, t.g + vc.g, t.b + vc.b, t.a * vc.a}; }},
    };
    for (const Case& c : cases) {
        BeginFrame();
        glDisable(GL_BLEND);
        Use(c.program);
        // Color2 is set after Use, in each case, before both draws.
        m_System->SetColour2(c2);
        // The two rows differ only in the second coordinate set, so row 0 must show the first
        // texture and row 1 the second, under the same formula.
        Draw(t1, t2, 0, 0, 8, 1, vertex, zero);
        Draw(t1, t2, 0, 1, 8, 1, vertex, one);
        Expect(c.program, 0, 0, 8, 1, [&](int i, int) { return c.formula(At(first, 8, 1, i, 0)); });
        Expect(c.program, 0, 1, 8, 1, [&](int i, int) { return c.formula(At(second, 8, 1, i, 0)); });
    }
}

// The neighbourhood filters on an 8 x 8 texture drawn one texel to a pixel; neighbours past
// the edge are the edge texels (clamped).
TEST_F(Programs, NeighbourhoodFilters)
{
    // The filters run over an 8 x 8 texture drawn one texel to a pixel.
    const int n = 8;
    const std::vector<uint8_t> texels = Texels(n, n, 8);
    KS_WritableTexture* t1 = Texture(n, n, texels);
    // The mask starts fully opaque.
    std::vector<uint8_t> maskTexels(n * n * 4, 255);
    // On an even-width texture every even index is an even column, so mask alpha is 0 where x is
    // even. For example, texel (2, 3) has index 26.
    for (int i = 0; i < n * n; i += 2)
        maskTexels[i * 4 + 3] = 0;  // every other mask texel of alpha 0
    KS_WritableTexture* mask = Texture(n, n, maskTexels);
    const float vertex[4] = {0.9f, 0.8f, 0.7f, 1.0f};
    const Rgba vc = {0.9, 0.8, 0.7, 1.0};
    auto t = [&](int x, int y) { return At(texels, n, n, x, y); };
    // The weights are 1 for the centre, 2 for each edge neighbour and 1 for each corner, so they
    // total 1 + 8 + 4 = 13.
    auto blur = [&](int x, int y) {
        Rgba sum = t(x, y);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy)
                    sum = Add(sum, Scale(t(x + dx, y + dy), dx && dy ? 1 : 2));
        return Mul(Scale(sum, 1.0 / 13), vc);
    };
    // The minimum or maximum is taken per channel over the 3 x 3 square, centre included, so the
    // result may mix channels from different texels. The start value is 0 for the largest and 1
    // for the smallest.
    auto extreme = [&](int x, int y, bool largest) {
        Rgba r = largest ? Rgba{0, 0, 0, 0} : Rgba{1, 1, 1, 1};
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const Rgba s = t(x + dx, y + dy);
                auto pick = [&](double a, double b) { return largest ? std::max(a, b) : std::min(a, b); };
                r = {pick(r.r, s.r), pick(r.g, s.g), pick(r.b, s.b), pick(r.a, s.a)};
            }
        return Mul(r, vc);
    };
    // The 5-tap Gaussian read nearest: taps 1.38 and 3.23 texels away land 1 and 3 texels away.
    auto gauss = [&](int x, int y, int type) {
        auto sides = [&](int ax, int ay, double w1, double w3) {
            return Add(Scale(Add(t(x + ax, y + ay), t(x - ax, y - ay)), w1),
                       Scale(Add(t(x + 3 * ax, y + 3 * ay), t(x - 3 * ax, y - 3 * ay)), w3));
        };
        // The centre and both sides of one axis sum to 0.2270 + 2 * (0.3162 + 0.0703) ≈ 1.
        const Rgba centre = Scale(t(x, y), 0.2270270270);
        Rgba r;
        switch (type) {
        // Type 1 is vertical only (ay = 1) and type 2 horizontal only.
        case 1: r = Add(centre, sides(0, 1, 0.3162162162, 0.0702702703)); break;
        case 2: r = Add(centre, sides(1, 0, 0.3162162162, 0.0702702703)); break;
        // Type 3 halves the side weights on both axes, so the total stays at about 1. Type 4 keeps
        // full weights on both axes, for a total of about 1.77, which brightens the image.
        case 3: r = Add(Add(centre, sides(1, 0, 0.1581081, 0.0351351)), sides(0, 1, 0.1581081, 0.0351351)); break;
        case 4: r = Add(Add(centre, sides(1, 0, 0.3162162162, 0.0702702703)), sides(0, 1, 0.3162162162, 0.0702702703)); break;
        // Any other type, such as 7, is the plain texel times the vertex colour.
        default: r = t(x, y); break;
        }
        return Mul(r, vc);
    };
    const struct Case {
        const char* program;
        int type;
        std::function<Rgba(int, int)> formula;
    } cases[] = {
        {"Blur", 0, blur},
        {"Dilation", 0, [&](int x, int y) { return extreme(x, y, true); }},
        {"Erosion", 0, [&](int x, int y) { return extreme(x, y, false); }},
        {"Gaussblur", 1, [&](int x, int y) { return gauss(x, y, 1); }},
        {"Gaussblur", 2, [&](int x, int y) { return gauss(x, y, 2); }},
        {"Gaussblur", 3, [&](int x, int y) { return gauss(x, y, 3); }},
        {"Gaussblur", 4, [&](int x, int y) { return gauss(x, y, 4); }},
        {"Gaussblur", 7, [&](int x, int y) { return gauss(x, y, 7); }},
        {"Gaussblurmask", 0,
         [&](int x, int y) { return maskTexels[(y * n + x) * 4 + 3] == 0 ? Mul(t(x, y), vc) : gauss(x, y, 3); }},
    };
    for (const Case& c : cases) {
        BeginFrame();
        glDisable(GL_BLEND);
        KShader_GL* program = Use(c.program);
        // The formulas assume that with the screen size set to n and FTYPE1 set to 1, neighbours
        // are one texel apart.
        SetFloat(program, SLOT_SCREENW, float(n));
        SetFloat(program, SLOT_SCREENH, float(n));
        SetFloat(program, SLOT_FTYPE1, 1.0f);
        // Only Gaussblur reads the type here. The other cases pass 0.
        SetInt(program, SLOT_TYPE1, c.type);
        Draw(t1, mask, 0, 0, n, n, vertex);
        // The label carries the type so the five Gaussblur cases are told apart.
        Expect((std::string(c.program) + " type " + std::to_string(c.type)).c_str(), 0, 0, n, n, c.formula);
    }
}

TEST_F(Programs, MosaicCellsAndDots)
{
    // Cells of 3 texels on a 12-texel texture: each cell shows its first texel.
    std::vector<uint8_t> texels = Texels(12, 12, 9);
    // The red byte is 1 and green and blue are 0, so the brightness is 1/255 ≈ 0.004. That is
    // below the 0.01 dark threshold, so this cell's alpha becomes 0.004.
    texels[0] = 1;  // the first cell's first texel is all but black
    texels[1] = texels[2] = 0;
    KS_WritableTexture* cells = Texture(12, 12, texels);
    const float white[4] = {1, 1, 1, 1};
    // Integer division snaps to the cell's first texel. For example, x = 7 reads column 6.
    auto first = [&](int x, int y) { return At(texels, 12, 12, x / 3 * 3, y / 3 * 3); };

    KShader_GL* mosaic = Use("Mosaic");
    SetFloat(mosaic, SLOT_SCREENW, 12);
    SetFloat(mosaic, SLOT_SCREENH, 12);
    SetFloat(mosaic, SLOT_FTYPE1, 3);
    Draw(cells, nullptr, 0, 0, 12, 12, white);
    Expect("Mosaic", 0, 0, 12, 12, [&](int x, int y) {
        Rgba c = first(x, y);
        if (c.r + c.g + c.b < 0.01)
            c.a = c.r + c.g + c.b;  // a dark cell's alpha is its brightness
        return c;
    });

    // MosaicAdd with type 1 shows the same cells but without the dark-cell alpha rule. Each type
    // draws at its own x offset, so all of them fit in one frame.
    KShader_GL* add = Use("MosaicAdd");
    SetFloat(add, SLOT_SCREENW, 12);
    SetFloat(add, SLOT_SCREENH, 12);
    SetFloat(add, SLOT_FTYPE1, 3);
    SetInt(add, SLOT_TYPE1, 1);
    Draw(cells, nullptr, 20, 0, 12, 12, white);
    Expect("MosaicAdd 1", 20, 0, 12, 12, first);
    // Any type other than 1, 2 or 3 passes the texture through unchanged.
    SetInt(add, SLOT_TYPE1, 9);
    Draw(cells, nullptr, 40, 0, 12, 12, white);
    Expect("MosaicAdd other", 40, 0, 12, 12, [&](int x, int y) { return At(texels, 12, 12, x, y); });

    // Dots: cells of 5 texels on 15, radius 2.5 pixels; the cell centre is texel 5k + 2.
    const std::vector<uint8_t> dots = Texels(15, 15, 10);
    KS_WritableTexture* dotTexture = Texture(15, 15, dots);
    // The uniforms are reset for 5-texel cells on the 15-texel dot texture.
    SetFloat(add, SLOT_SCREENW, 15);
    SetFloat(add, SLOT_SCREENH, 15);
    SetFloat(add, SLOT_FTYPE1, 5);
    // This returns the squared distance from the cell centre and the squared radius, 6.25. For
    // example, pixel (0, 0) gives 8, which is outside the dot, and pixel (1, 2) gives 1, which is
    // inside.
    auto lengths = [](int x, int y) {
        const double dx = x % 5 - 2, dy = y % 5 - 2;
        return std::make_pair(dx * dx + dy * dy, 25.0 / 4);
    };
    // The centre is texel 5k + 2 of each cell. For example, x = 13 reads column 12.
    auto centre = [&](int x, int y) { return At(dots, 15, 15, x / 5 * 5 + 2, y / 5 * 5 + 2); };
    SetInt(add, SLOT_TYPE1, 2);
    Draw(dotTexture, nullptr, 0, 20, 15, 15, white);
    Expect("MosaicAdd 2", 0, 20, 15, 15, [&](int x, int y) {
        const auto [len1, len2] = lengths(x, y);
        Rgba c = centre(x, y);
        // Type 2 shows the centre colour, with alpha fading linearly to 0 at the radius. For
        // example, pixel (1, 2) gets (6.25 - 1) / 6.25 = 0.84 of the centre's alpha.
        c.a = len2 < len1 ? 0 : c.a * (len2 - len1) / len2;
        return c;
    });
    SetInt(add, SLOT_TYPE1, 3);
    Draw(dotTexture, nullptr, 20, 20, 15, 15, white);
    Expect("MosaicAdd 3", 20, 20, 15, 15, [&](int x, int y) {
        const auto [len1, len2] = lengths(x, y);
        // Type 3 is the reverse: outside the dot it shows the cell's centre colour, and inside it
        // shows the texture itself.
        return len2 < len1 ? centre(x, y) : At(dots, 15, 15, x, y);
    });
}

TEST_F(Programs, BokehAddsTheSecondTextureInBrightCells)
{
    // Cells of 4 texels; the cell sample is bright (sum 2.4 above 1.5), so k = 0.4 and the
    // highlight covers the middle of each cell.
    const std::vector<uint8_t> bright(16 * 16 * 4, 204), dark(16 * 16 * 4, 80);
    const std::vector<uint8_t> highlight = {51, 102, 153, 128};
    KS_WritableTexture* brightTexture = Texture(16, 16, bright);
    KS_WritableTexture* darkTexture = Texture(16, 16, dark);
    KS_WritableTexture* highlightTexture = Texture(1, 1, highlight);
    KShader_GL* program = Use("bokeh");
    SetFloat(program, SLOT_SCREENW, 16);
    SetFloat(program, SLOT_SCREENH, 16);
    SetFloat(program, SLOT_FTYPE1, 4);
    // FTYPE2 is the brightness threshold of 1.5 that the cell's channel sum is compared against.
    SetFloat(program, SLOT_FTYPE2, 1.5f);
    const float vertex[4] = {1, 1, 1, 1};
    Draw(brightTexture, highlightTexture, 0, 0, 16, 16, vertex);
    Draw(darkTexture, highlightTexture, 20, 0, 16, 16, vertex);
    // With s = 0.8, k = (3 - 2.4) / 1.5 = 0.4, so the highlight covers local positions from 0.2 to
    // 0.8 of each cell.
    const double s = 0.8, k = (3 - 3 * s) / (3 - 1.5);
    const Rgba h = {0.2, 0.4, 0.6, 128 / 255.0};
    Expect("bokeh bright", 0, 0, 16, 16, [&](int x, int y) {
        // local = fraction of (coordinate + half a cell) in cells.
        auto local = [](int i) { return std::fmod((i + 0.5) / 4 + 0.5, 1.0); };
        // Tracing local(x): x = 0 gives 0.625, 1 gives 0.875, 2 gives 0.125 and 3 gives 0.375. So
        // columns (and rows) with x mod 4 equal to 0 or 3 are inside.
        const bool inside = local(x) > k / 2 && local(x) < 1 - k / 2 && local(y) > k / 2 && local(y) < 1 - k / 2;
        Rgba c = {s, s, s, s};
        if (inside)
            c = {s + h.r * h.a * (1 - k), s + h.g * h.a * (1 - k), s + h.b * h.a * (1 - k), s};
        return c;
    });
    // A dark cell is below the threshold, so the texture passes through unchanged.
    Expect("bokeh dark", 20, 0, 16, 16, [&](int, int) { return Rgba{80 / 255.0, 80 / 255.0, 80 / 255.0, 80 / 255.0}; });
}

TEST_F(Programs, RadialBlurAveragesTowardTheCentre)
{
    // A horizontal ramp read linearly: every sample is the ramp's value at its position.
    const int n = 16;
    std::vector<uint8_t> ramp;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Red runs from 4 at x = 0 to 124 at x = 15, and blue falls as x rises. Green and
            // alpha are constant, so each expected pixel depends only on x.
            ramp.push_back(static_cast<uint8_t>(8 * x + 4));
            ramp.push_back(100);
            ramp.push_back(static_cast<uint8_t>(120 - 4 * x));
            ramp.push_back(150);
        }
    // Linear filtering is used so that samples between texel centres interpolate along the ramp.
    KS_WritableTexture* t1 = Texture(n, n, ramp, false);
    auto sample = [&](double u, int channel) {
        // The half-texel shift puts texel centres on whole numbers. For example, u = 0.5 gives
        // 7.5, which averages texels 7 and 8 equally.
        const double x = u * n - 0.5;
        const int i0 = static_cast<int>(std::floor(x));
        const double f = x - i0;
        // Only row 0 is read, which is enough because every row is the same. Indices are clamped
        // to the edge texels.
        auto texel = [&](int i) { return ramp[(std::min(std::max(i, 0), n - 1)) * 4 + channel] / 255.0; };
        return (1 - f) * texel(i0) + f * texel(i0 + 1);
    };
    KShader_GL* program = Use("radialblur");
    SetFloat(program, SLOT_SCREENW, float(n));
    SetFloat(program, SLOT_SCREENH, float(n));
    const float vertex[4] = {0, 0, 0, 0};  // not applied
    Draw(t1, nullptr, 0, 0, n, n, vertex);
    Expect("radialblur", 0, 0, n, n, [&](int x, int) {
        double sum[4] = {};
        for (int i = 0; i < 12; ++i) {
            // Each of the 12 samples scales the offset from the centre 0.5, from 1 at i = 0 down
            // to 0.7 at i = 11. The coordinate is the pixel centre plus a further half texel.
            const double u = ((x + 0.5) / n + 0.5 / n - 0.5) * (1 - 0.3 * i / 11) + 0.5;
            for (int c = 0; c < 4; ++c)
                sum[c] += sample(u, c);
        }
        // The average is multiplied by 1.6 in every channel. For example, the alpha becomes
        // 150/255 * 1.6 ≈ 0.941.
        return Rgba{sum[0] / 12 * 1.6, sum[1] / 12 * 1.6, sum[2] / 12 * 1.6, sum[3] / 12 * 1.6};
    });
}

TEST_F(Programs, DreamVisionSumsSevenSamplesIntoGrey)
{
    // The offsets (at most 0.005) stay inside one texel of 1/8: seven times the texel.
    const std::vector<uint8_t> texels = Texels(8, 8, 11);
    KS_WritableTexture* t1 = Texture(8, 8, texels);
    Use("dreamvision");
    const float vertex[4] = {0, 0, 0, 0};
    Draw(t1, nullptr, 0, 0, 8, 8, vertex);
    Expect("dreamvision", 0, 0, 8, 8, [&](int x, int y) {
        const Rgba t = At(texels, 8, 8, x, y);
        // The grey is 7 times the mean of the colour channels, divided by 5.5. For example, a mean
        // of 0.5 gives about 0.636, and the alpha follows the same 7 / 5.5 factor.
        const double grey = 7 * (t.r + t.g + t.b) / 3 / 5.5;
        return Rgba{grey, grey, grey, 7 * t.a / 5.5};
    });
}

TEST_F(Programs, ShockwaveDisplacesARing)
{
    // A 64-texel texture gives the ring, of radius 0.25 and width 0.06, enough pixels to check.
    const int n = 64;
    const std::vector<uint8_t> texels = Texels(n, n, 12);
    KS_WritableTexture* t1 = Texture(n, n, texels);
    KShader_GL* program = Use("shockwave");
    const float centre[4] = {0.5f, 0.5f, 0, 0};
    // The centre is passed by pointer to a local array, so the slot is cleared after the draw,
    // before the array goes out of scope.
    program->Uniform(SLOT_VECTORDATA1).m_Value.m_Pointer = centre;
    // FTYPE1 is the ring radius, the 0.25 subtracted from d below.
    SetFloat(program, SLOT_FTYPE1, 0.25f);
    const float vertex[4] = {0, 0, 0, 0};
    Draw(t1, nullptr, 0, 0, n, n, vertex);
    program->Uniform(SLOT_VECTORDATA1).m_Value.m_Pointer = nullptr;
    // The coordinate each pixel reads, and whether float rounding could change the texel.
    auto coordinate = [&](int x, int y, double out[2]) {
        double u = (x + 0.5) / n, v = (y + 0.5) / n;
        const double d = std::hypot(u - 0.5, v - 0.5);
        // This flags pixels within 1e-4 of the band limits 0.22 and 0.28, where rounding could put
        // a pixel on either side of the band.
        bool edge = std::fabs(std::fabs(d - 0.25) - 0.03) < 1e-4;
        if (d >= 0.22 && d <= 0.28) {
            // k falls from 1 at the radius itself to 1 - 0.3^0.8 ≈ 0.618 at the band limits. The
            // pixel moves along its radial direction by diff * k: outward beyond the radius and
            // inward inside it.
            const double diff = d - 0.25, k = 1 - std::pow(std::fabs(diff * 10), 0.8);
            u += (u - 0.5) / d * diff * k;
            v += (v - 0.5) / d * diff * k;
        }
        out[0] = u;
        out[1] = v;
        // This also flags read coordinates within 0.02 texel of a texel boundary, where nearest
        // sampling could pick either texel.
        for (double c : {u * n, v * n})
            edge = edge || std::fabs(c - std::round(c)) < 0.02;
        return edge;
    };
    int displaced = 0;
    Expect("shockwave", 0, 0, n, n,
           [&](int x, int y) {
               double c[2];
               coordinate(x, y, c);
               // Nearest sampling reads the texel containing the displaced coordinate.
               const int tx = static_cast<int>(std::floor(c[0] * n)), ty = static_cast<int>(std::floor(c[1] * n));
               // This counts only the pixels that are checked, since skipped pixels never reach
               // the formula.
               displaced += tx != x || ty != y;
               return At(texels, n, n, tx, ty);
           },
           [&](int x, int y) {
               double c[2];
               return coordinate(x, y, c);
           });
    // A count above 100 shows the band displaces a real number of pixels, not only a few, so an
    // undistorted image cannot pass.
    EXPECT_GT(displaced, 100) << "the ring moves texels";
}
