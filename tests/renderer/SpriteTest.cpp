// The sprite draws on screen: coloured rectangles, textured quads, masked sprites and meshes,
// the grey path, texture binding on units 0 and 1, and the colour each draw leaves behind.
// The window's buffer has no alpha: what shows is the draw blended over the black clear.
#include "support/PipelineTest.h"
#include "support/RendererTest.h"
#include "support/GLCallCounter.h"

using kstest::GLCall;
using kstest::CurrentProgramName;
using kstest::GLCallCounter;
using kstest::Mul;
using kstest::NearColour;
using kstest::Rgba;
using kstest::Texel;
using namespace ks::renderer;

namespace {

// Source over the black clear with blending 5/6.
Rgba OverBlack(const Rgba& c) { return {c.r * c.a, c.g * c.a, c.b * c.a, c.a * c.a + (1 - c.a)}; }
// The readback's alpha is always 1, whatever alpha the blend left, so expectations keep only the
// blended colour and set alpha to 1.
Rgba Opaque(const Rgba& c) { return {c.r, c.g, c.b, 1}; }

// GL_TEXTURE_2D enabling is per-unit state, so the query switches to the unit first; it always
// leaves unit 0 active afterwards, whichever unit was active before.
bool TexturingOn(int unit)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    const bool on = glIsEnabled(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    return on;
}

// GL reports the unit as an enum, so GL_TEXTURE1 comes back here as 1.
GLint ActiveUnit()
{
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    return unit - GL_TEXTURE0;
}

// Texels of full alpha (the window cannot show alpha, so colours are compared directly).
std::vector<uint8_t> OpaqueTexels(int w, int h, int seed)
{
    // Pattern's bytes are RGBA, four per texel, so starting at index 3 and stepping by 4 reaches
    // each alpha byte.
    std::vector<uint8_t> pixels = kstest::Pattern(w, h, seed);
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    return pixels;
}

}  // namespace

// Textures made through Texture are kept so that TearDown drops them after every test, whether it
// passed or not.
class Sprites : public kstest::PipelineTest {
protected:
    void TearDown() override
    {
        for (KS_WritableTexture* t : m_Textures)
            Drop(t);
        // The grey test turns this on; resetting it keeps later tests in the fixture drawing in
        // colour.
        m_View->m_Grey = false;
    }
    // EXPECT_NE does not stop the test, so a failed MakeTexture is still recorded and returned;
    // nearest picks point sampling instead of linear filtering.
    KS_WritableTexture* Texture(int w, int h, const std::vector<uint8_t>& pixels, bool nearest = false)
    {
        KS_WritableTexture* t = MakeTexture(w, h, pixels, nearest);
        EXPECT_NE(t, nullptr);
        m_Textures.push_back(t);
        return t;
    }
    std::vector<KS_WritableTexture*> m_Textures;
};

TEST_F(Sprites, ColourRectangleCoversItsPixels)
{
    const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    const float half[4] = {1.0f, 1.0f, 0.0f, 0.5f};
    const int32_t calls = m_View->m_DrawCalls;
    // Any non-null value works here: the check below only sees whether the colour draw sets slot 0
    // back to null.
    RenderGlobals().m_LastBound[0] = reinterpret_cast<KS_Texture*>(this);
    KS_WinGL::GL_DrawColorRect(10, 20, 30, 25, colour);
    // Yellow at alpha 0.5 over the black clear gives (0.5, 0.5, 0) inside 40..44 x 20..24, as the
    // pixel (42, 22) checks.
    KS_WinGL::GL_DrawColorRect(40, 20, 44, 24, half);
    EXPECT_EQ(m_View->m_DrawCalls, calls + 2);
    EXPECT_EQ(RenderGlobals().m_LastBound[0], nullptr) << "binding 0 forgets unit 0's texture";
    EXPECT_STREQ(CurrentProgramName(), "NoTexture");
    EXPECT_FALSE(TexturingOn(0));

    // The rectangle's right and bottom edges are exclusive: (29, 24) is inside, while (30, 24),
    // (29, 25), (9, 20) and (10, 19) lie just outside its four sides.
    const struct {
        int x, y;
        Rgba expected;
    } pixels[] = {
        {10, 20, {0.2, 0.4, 0.6, 1}}, {29, 24, {0.2, 0.4, 0.6, 1}}, {30, 24, {0, 0, 0, 1}}, {29, 25, {0, 0, 0, 1}},
        {9, 20, {0, 0, 0, 1}},        {10, 19, {0, 0, 0, 1}},       {42, 22, {0.5, 0.5, 0, 1}},
    };
    for (const auto& p : pixels)
        EXPECT_TRUE(NearColour(PixelAt(p.x, p.y).data(), p.expected)) << p.x << ", " << p.y;
}

TEST_F(Sprites, TexturedQuadShowsItsTexelsAtTheirCentres)
{
    const std::vector<uint8_t> texels = OpaqueTexels(4, 4, 3);
    // No nearest flag, so the texture is filtered linearly, which the twice-size quad below relies
    // on.
    KS_WritableTexture* texture = Texture(4, 4, texels);
    const float colour[4] = {1.0f, 0.5f, 1.0f, 1.0f};
    // One texel a pixel, then twice the size: linear filtering between the texel centres.
    const Quad exact = MakeQuad(8, 8, 12, 12, nullptr, colour);
    const Quad twice = MakeQuad(20, 8, 28, 16, nullptr, colour);
    // Six vertices make the quad's two triangles.
    KS_WinGL::GL_DrawTexturedArrays(texture, exact.positions, exact.uvs, exact.colours, 6);
    KS_WinGL::GL_DrawTexturedArrays(texture, twice.positions, twice.uvs, twice.colours, 6);
    EXPECT_FALSE(TexturingOn(0)) << "texturing off after the draw";
    const std::vector<uint8_t> a = Block(8, 8, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const Rgba t = Texel(&texels[(y * 4 + x) * 4]);
            // With one texel per pixel, each pixel centre lands on a texel centre, so linear
            // filtering returns that texel unmixed, multiplied by the vertex colour (1, 0.5, 1).
            EXPECT_TRUE(NearColour(&a[(y * 4 + x) * 4], Mul(t, {1, 0.5, 1, 1}))) << x << ", " << y;
        }
    const std::vector<uint8_t> b = Block(20, 8, 8, 8);
    // Indices are clamped to 0..3, so samples beyond the border read the edge texels, as a texture
    // clamped to its edge would.
    auto texel = [&](int x, int y) {
        x = std::min(std::max(x, 0), 3);
        y = std::min(std::max(y, 0), 3);
        return Texel(&texels[(y * 4 + x) * 4]);
    };
    for (int py = 0; py < 8; ++py)
        for (int px = 0; px < 8; ++px) {
            // Pixel centre (p + 0.5) / 2 texels, i.e. a quarter texel either side of a centre.
            const double tx = (px + 0.5) / 2 - 0.5, ty = (py + 0.5) / 2 - 0.5;
            // For px = 0, tx = 0.25 - 0.5 = -0.25, so x0 = -1 and fx = 0.75; both neighbours clamp
            // to texel 0. For px = 1, tx = 0.25, x0 = 0 and fx = 0.25: three quarters of texel 0
            // and one quarter of texel 1.
            const int x0 = static_cast<int>(std::floor(tx)), y0 = static_cast<int>(std::floor(ty));
            const double fx = tx - x0, fy = ty - y0;
            // Alpha is fixed at 1 because every texel was made opaque.
            auto lerp = [](const Rgba& p, const Rgba& q, double f) {
                return Rgba{p.r + (q.r - p.r) * f, p.g + (q.g - p.g) * f, p.b + (q.b - p.b) * f, 1};
            };
            const Rgba top = lerp(texel(x0, y0), texel(x0 + 1, y0), fx);
            const Rgba bottom = lerp(texel(x0, y0 + 1), texel(x0 + 1, y0 + 1), fx);
            // Bilinear mix across x, then y, multiplied by the vertex colour, as the
            // fixed-function texture stage does.
            EXPECT_TRUE(NearColour(&b[(py * 8 + px) * 4], Mul(lerp(top, bottom, fy), {1, 0.5, 1, 1})))
                << px << ", " << py;
        }
    // Nothing outside the quads.
    EXPECT_TRUE(NearColour(PixelAt(12, 8).data(), {0, 0, 0, 1}));
    // (12, 8) is just right of the 8..12 quad and (28, 15) just right of the 20..28 one.
    EXPECT_TRUE(NearColour(PixelAt(28, 15).data(), {0, 0, 0, 1}));
}

TEST_F(Sprites, ATextureIsBoundOnlyWhenItChanges)
{
    KS_WritableTexture* first = Texture(2, 2, OpaqueTexels(2, 2, 1));
    KS_WritableTexture* second = Texture(2, 2, OpaqueTexels(2, 2, 2));
    const Quad q = MakeQuad(0, 0, 2, 2);
    // The counter counts GL calls from its construction until Clear.
    GLCallCounter calls;
    KS_WinGL::GL_DrawTexturedArrays(first, q.positions, q.uvs, q.colours, 6);
    KS_WinGL::GL_DrawTexturedArrays(first, q.positions, q.uvs, q.colours, 6);
    // The second draw of the same texture finds it already recorded in slot 0 and skips the bind.
    EXPECT_EQ(calls[GLCall::BindTexture], 1);
    EXPECT_EQ(RenderGlobals().m_LastBound[0], first);
    KS_WinGL::GL_DrawTexturedArrays(second, q.positions, q.uvs, q.colours, 6);
    KS_WinGL::GL_DrawTexturedArrays(first, q.positions, q.uvs, q.colours, 6);
    // Second, then first again: each differs from the last bound texture, so this adds two binds
    // to the earlier one.
    EXPECT_EQ(calls[GLCall::BindTexture], 3);

    // Without a texture: "NoTexture", unit 0 emptied and forgotten.
    KS_WinGL::GL_DrawTexturedArrays(nullptr, q.positions, q.uvs, q.colours, 6);
    EXPECT_STREQ(CurrentProgramName(), "NoTexture");
    EXPECT_EQ(RenderGlobals().m_LastBound[0], nullptr);
    // The null draw forgot slot 0, so drawing first now needs a fresh bind.
    calls.Clear();
    KS_WinGL::GL_DrawTexturedArrays(first, q.positions, q.uvs, q.colours, 6);
    EXPECT_EQ(calls[GLCall::BindTexture], 1);
    EXPECT_EQ(calls[GLCall::DrawArrays], 1);

    // With indices, the same through an indexed draw.
    const uint16_t indices[6] = {0, 1, 2, 3, 4, 5};
    // First is still recorded in slot 0 from the draw above, so the indexed draw binds nothing.
    calls.Clear();
    KS_WinGL::GL_DrawTexturedElements(first, q.positions, q.uvs, q.colours, 6, indices, 6);
    EXPECT_EQ(calls[GLCall::BindTexture], 0);
    EXPECT_EQ(calls[GLCall::DrawElements], 1);

    // No current view: nothing at all.
    KS_RenderView* view = RenderGlobals().m_CurrentView;
    // The view is put back before the check so that the draws after this test still find it.
    RenderGlobals().m_CurrentView = nullptr;
    calls.Clear();
    KS_WinGL::GL_DrawTexturedArrays(second, q.positions, q.uvs, q.colours, 6);
    KS_WinGL::GL_DrawTexturedElements(second, q.positions, q.uvs, q.colours, 6, indices, 6);
    RenderGlobals().m_CurrentView = view;
    // Without a current view, neither draw reaches GL at all, not even a state change.
    EXPECT_EQ(calls.Total(), 0);
}

TEST_F(Sprites, MaskedSpriteMultipliesTheMasksAlpha)
{
    const std::vector<uint8_t> texels = OpaqueTexels(4, 4, 4);
    std::vector<uint8_t> maskTexels(4 * 4 * 4, 255);
    for (int i = 0; i < 16; ++i)
        maskTexels[i * 4 + 3] = static_cast<uint8_t>(i * 17);
    // Nearest sampling gives each pixel exactly one texel of the sprite and one of the mask.
    KS_WritableTexture* texture = Texture(4, 4, texels, true);
    KS_WritableTexture* mask = Texture(4, 4, maskTexels, true);
    const float colour[4] = {0.5f, 1.0f, 1.0f, 1.0f};
    const float before[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    m_System->GetShaderList()->UseShader("MaskAlphaUI");
    // A known colour set beforehand lets the test see that the masked draw restores it instead of
    // leaving its tint.
    m_System->SetColour(before);
    const int32_t calls = m_View->m_DrawCalls;

    // Texture coordinates in corner order (x0, y0), (x1, y0), (x0, y1), (x1, y1); the mask
    // rectangle left, top, right, bottom.
    const float uvs[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    // 4 x 4 pixels over a 4 x 4 texture: one texel per pixel.
    const float rect[4] = {40, 40, 44, 44};
    const float maskRect[4] = {0, 0, 1, 1};
    KS_WinGL::GL_DrawMaskedRect(texture, uvs, rect, mask, maskRect, colour);
    EXPECT_EQ(m_View->m_DrawCalls, calls + 1);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(m_System->m_Colour[c], before[c]) << "the colour is put back";
    // The mask's unit ends empty and forgotten, while unit 0 keeps the sprite recorded for later
    // draws to skip rebinding.
    EXPECT_EQ(RenderGlobals().m_LastBound[1], nullptr) << "the mask's unit is emptied";
    EXPECT_EQ(RenderGlobals().m_LastBound[0], texture);
    EXPECT_FALSE(TexturingOn(0));
    EXPECT_FALSE(TexturingOn(1));
    EXPECT_EQ(ActiveUnit(), 0);
    const std::vector<uint8_t> block = Block(40, 40, 4, 4);
    for (int i = 0; i < 16; ++i) {
        Rgba c = Mul(Texel(&texels[i * 4]), {0.5, 1, 1, 1});
        // Blended over black, the colour is scaled by the mask's alpha: the first texel (alpha 0)
        // shows black and the last (alpha 255) shows the full colour.
        c.a = maskTexels[i * 4 + 3] / 255.0;
        EXPECT_TRUE(NearColour(&block[i * 4], Opaque(OverBlack(c)))) << i;
    }

    // The mask rectangle picks the mask's part: its right half stretched over the sprite.
    const float rightHalf[4] = {0.5f, 0, 1, 1};
    const float rect2[4] = {50, 40, 54, 44};
    KS_WinGL::GL_DrawMaskedRect(texture, uvs, rect2, mask, rightHalf, colour);
    const std::vector<uint8_t> half = Block(50, 40, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            Rgba c = Mul(Texel(&texels[(y * 4 + x) * 4]), {0.5, 1, 1, 1});
            // Mask columns 2 and 3 stretched over four pixels: x / 2 maps pixel x = 0..3 to
            // columns 2, 2, 3, 3. For x = 3, y = 1 this reads mask texel 7, whose alpha is 119.
            c.a = maskTexels[(y * 4 + 2 + x / 2) * 4 + 3] / 255.0;
            EXPECT_TRUE(NearColour(&half[(y * 4 + x) * 4], Opaque(OverBlack(c)))) << x << ", " << y;
        }
}

TEST_F(Sprites, MaskedMeshesPickTheirProgram)
{
    const std::vector<uint8_t> texels = OpaqueTexels(2, 2, 5);
    std::vector<uint8_t> maskTexels = {255, 255, 255, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0};
    KS_WritableTexture* texture = Texture(2, 2, texels, true);
    KS_WritableTexture* mask = Texture(2, 2, maskTexels, true);
    // Four corners of a 2 x 2 square, two indexed triangles.
    auto corners = [](float x, float y, float* positions) {
        // Corner order (x, y), (x + 2, y), (x, y + 2), (x + 2, y + 2) matches the uvs below.
        const float p[12] = {x, y, 0, x + 2, y, 0, x, y + 2, 0, x + 2, y + 2, 0};
        std::copy(p, p + 12, positions);
    };
    const float uvs[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    const float colours[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Two triangles, 0-1-2 and 1-3-2, sharing the diagonal between corners 1 and 2.
    const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    const float tint[4] = {1.0f, 0.5f, 0.5f, 1.0f};
    float positions[12];

    corners(60, 60, positions);
    // Four vertices and six indices; the mask uses the same coordinates as the sprite.
    KS_WinGL::GL_DrawMaskedMesh(texture, mask, positions, colours, uvs, uvs, indices, 4, 6, tint);
    EXPECT_EQ(RenderGlobals().m_LastBound[1], nullptr);
    EXPECT_FALSE(TexturingOn(1));
    corners(64, 60, positions);
    // Without a mask, the draw uses the plain textured program.
    KS_WinGL::GL_DrawMaskedMesh(texture, nullptr, positions, colours, uvs, nullptr, indices, 4, 6, tint);
    EXPECT_STREQ(CurrentProgramName(), "DefaultUI");
    corners(68, 60, positions);
    // Without a texture, it uses the untextured program and forgets unit 0.
    KS_WinGL::GL_DrawMaskedMesh(nullptr, nullptr, positions, colours, uvs, nullptr, indices, 4, 6, tint);
    EXPECT_STREQ(CurrentProgramName(), "NoTexture");
    EXPECT_EQ(RenderGlobals().m_LastBound[0], nullptr);
    // The tint's green is 0.5, so reading 1 here shows the tint was not left behind.
    EXPECT_EQ(m_System->m_Colour[1], 1.0f) << "the colour is put back";

    // Ten pixels wide, covering the three squares at x offsets 0, 4 and 8.
    const std::vector<uint8_t> block = Block(60, 60, 10, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            const Rgba t = Mul(Texel(&texels[(y * 2 + x) * 4]), {1, 0.5, 0.5, 1});
            const bool hidden = maskTexels[(y * 2 + x) * 4 + 3] == 0;
            // Where the mask's alpha is 0, nothing shows over the black clear.
            EXPECT_TRUE(NearColour(&block[(y * 10 + x) * 4], hidden ? Rgba{0, 0, 0, 1} : t)) << "masked " << x << y;
            EXPECT_TRUE(NearColour(&block[(y * 10 + 4 + x) * 4], t)) << "textured " << x << y;
            EXPECT_TRUE(NearColour(&block[(y * 10 + 8 + x) * 4], {1, 0.5, 0.5, 1})) << "plain " << x << y;
        }

    // No vertices: no state touched at all.
    GLCallCounter calls;
    const float before = m_System->m_Colour[0];
    // A vertex count of 0 returns before touching any state, so the program stays the one from the
    // untextured draw above.
    KS_WinGL::GL_DrawMaskedMesh(texture, mask, positions, colours, uvs, uvs, indices, 0, 6, tint);
    EXPECT_EQ(calls.Total(), 0);
    EXPECT_EQ(m_System->m_Colour[0], before);
    EXPECT_STREQ(CurrentProgramName(), "NoTexture");
}

TEST_F(Sprites, GreyViewDrawsThroughTheGreyProgram)
{
    const std::vector<uint8_t> texels = OpaqueTexels(4, 4, 6);
    KS_WritableTexture* texture = Texture(4, 4, texels);
    // TearDown sets this back to false.
    m_View->m_Grey = true;
    const Quad q = MakeQuad(70, 10, 74, 14);
    KS_WinGL::GL_DrawTexturedArrays(texture, q.positions, q.uvs, q.colours, 6);
    // Units 0 and 1 both off afterwards, unit 0 active, the grey weights left in colour 2, and
    // the texture environment's program current again.
    EXPECT_FALSE(TexturingOn(0));
    EXPECT_FALSE(TexturingOn(1));
    EXPECT_EQ(ActiveUnit(), 0);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(m_System->m_Colour2[c], c == 3 ? 1.0f : 0.5f) << c;
    EXPECT_STREQ(CurrentProgramName(), "DefaultUI");
    const std::vector<uint8_t> block = Block(70, 10, 4, 4);
    for (int i = 0; i < 16; ++i) {
        const Rgba t = Texel(&texels[i * 4]);
        // With white vertices and the weights (0.5, 0.5, 0.5): 0.4 r + 0.5 g + 0.1 b.
        const double grey = 0.4 * t.r + 0.5 * t.g + 0.1 * t.b;
        // For a white texel, 0.4 + 0.5 + 0.1 gives 1: full white stays white.
        EXPECT_TRUE(NearColour(&block[i * 4], {grey, grey, grey, 1})) << i;
    }

    // The grey merger draw at half alpha.
    m_View->m_Grey = false;
    const Quad r = MakeQuad(80, 10, 84, 14);
    KS_WinGL::GL_DrawGrayMerger(texture, r.positions, r.uvs, 6, 0.5f);
    EXPECT_FALSE(TexturingOn(0));
    EXPECT_FALSE(TexturingOn(1));
    EXPECT_EQ(m_System->m_Colour[3], 1.0f) << "the colour is put back";
    const std::vector<uint8_t> merged = Block(80, 10, 4, 4);
    for (int i = 0; i < 16; ++i) {
        const Rgba t = Texel(&texels[i * 4]);
        const double grey = 0.4 * t.r + 0.5 * t.g + 0.1 * t.b;
        // Grey at alpha 0.5 over black shows at half its brightness.
        EXPECT_TRUE(NearColour(&merged[i * 4], Opaque(OverBlack({grey, grey, grey, 0.5})))) << i;
    }
}

TEST_F(Sprites, BindingForTheProgramOnUnitOne)
{
    KS_WritableTexture* texture = Texture(2, 2, OpaqueTexels(2, 2, 7));
    // Setting the texture to repeat lets the check below see that binding it to unit 1 changes its
    // wrap mode.
    glBindTexture(GL_TEXTURE_2D, texture->m_GLName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Forgetting the recorded bindings ensures the first bind below is not skipped.
    ForgetLastBoundTextures();
    // The sampler uniform checked below belongs to this program.
    m_System->GetShaderList()->UseShader("MaskAlphaUI");
    GLCallCounter calls;
    KS_WinGL::GL_BindTextureUnit(1, texture);
    // Repeating the same texture on the same unit does not bind it again.
    KS_WinGL::GL_BindTextureUnit(1, texture);
    EXPECT_EQ(calls[GLCall::BindTexture], 1);
    EXPECT_EQ(ActiveUnit(), 1);
    EXPECT_EQ(RenderGlobals().m_LastBound[1], texture);
    const KSS_Uniform& sampler = m_System->CurrentProgram()->Uniform(SLOT_TEXTURE2);
    EXPECT_EQ(sampler.m_Extra, 1);
    // The uniform records unit 1 in m_Extra and the texture's GL name as its value.
    EXPECT_EQ(sampler.m_Value.m_Int, static_cast<intptr_t>(texture->m_GLName));
    GLint wrap = 0;
    // Unit 1 is still active, so the query reads the wrap mode of the texture bound there.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE) << "a new unit-1 texture is clamped";
    EXPECT_TRUE(TexturingOn(1));

    KS_WinGL::GL_BindTextureUnit(1, nullptr);
    EXPECT_EQ(RenderGlobals().m_LastBound[1], nullptr);
    GLint bound = -1;
    // Unit 1 is still active, so this reads unit 1's binding, which should now be empty.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    m_System->EndTextures();
}
