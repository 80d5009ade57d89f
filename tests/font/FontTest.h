// The font tests' shared ground: one hidden GL view for the whole run, fonts registered from
// face descriptions, the fixture fonts beside the test executable, and FreeType's own answers.
#pragma once
// First: it brings windows.h, whose DrawText macro the font header then takes back.
#include "support/GLTestWindow.h"

#include "file/KS_Json.h"
#include "font/KS_Font.h"
#include "font/KS_FontManager.h"
#include "font/KS_FontVertexMerger.h"
#include "renderer/KSS_GLTable.h"
#include "renderer/KSS_RenderGlobals.h"
#include "renderer/KS_RenderState.h"
#include "renderer/KS_RenderView.h"
#include "renderer/KS_WinGL.h"
#include "renderer/KS_WritableTexture.h"
#include "renderer/KSystem.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace kstest {

// A fixture font beside the test executable, with '/' separators (JSON keeps backslashes).
inline std::string FixturePath(const std::string& name)
{
    std::string path = ExeFolder() + "/" + name;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}
inline std::string SubsetFont() { return FixturePath("font_subset.otf"); }
inline std::string BrokenFont() { return FixturePath("broken.ttf"); }

// One face entry of a "faces" list.
struct FaceSpec {
    std::string m_File = SubsetFont();
    int m_Size = 16;
    int m_Dpi = 72;
    int m_Bold = 0;
    int m_Outline = 0;
    int m_Blur = 0;
    int m_FaceIdx = 0;
};

// The "faces" list of these faces, and a document that holds it.
inline std::string FacesArray(const std::vector<FaceSpec>& faces)
{
    std::string text = "[";
    for (size_t i = 0; i < faces.size(); ++i) {
        const FaceSpec& f = faces[i];
        text += (i ? "," : "") + std::string("{\"fontFile\":\"") + f.m_File +
                "\",\"faceIdx\":" + std::to_string(f.m_FaceIdx) + ",\"size\":" + std::to_string(f.m_Size) +
                ",\"dpi\":" + std::to_string(f.m_Dpi) + ",\"bold\":" + std::to_string(f.m_Bold) +
                ",\"outline\":" + std::to_string(f.m_Outline) + ",\"blur\":" + std::to_string(f.m_Blur) + "}";
    }
    return text + "]";
}
inline std::string FacesJson(const std::vector<FaceSpec>& faces) { return "{\"faces\":" + FacesArray(faces) + "}"; }

// Registers a font of these faces under a name no other test uses; null when that fails.
inline ks::font::KS_Font* MakeFont(const std::vector<FaceSpec>& faces, int32_t* idOut = nullptr)
{
    static int32_t s_NextID = 1000;
    const int32_t id = s_NextID++;
    ks::file::KS_Json json;
    if (!json.ParseText(FacesJson(faces).c_str()))
        return nullptr;
    ks::font::KS_FontManager* fonts = ks::font::KS_FontManager::GetInstance();
    if (!fonts->RegisterFont(id, ("Test font " + std::to_string(id)).c_str(), json.FindBranch("faces", json.GetRoot())))
        return nullptr;
    if (idOut)
        *idOut = id;
    return fonts->GetFont(id);
}
inline ks::font::KS_Font* MakeFont(const FaceSpec& face = FaceSpec()) { return MakeFont(std::vector<FaceSpec>{face}); }
// A font of one default face at this size.
inline ks::font::KS_Font* MakeFont(int size, int32_t* idOut)
{
    FaceSpec face;
    face.m_Size = size;
    return MakeFont(std::vector<FaceSpec>{face}, idOut);
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// FreeType on its own over a fixture font, for the expected numbers.
class ReferenceFace {
public:
    ReferenceFace(const std::string& path, int size, int dpi) : m_Bytes(ReadFile(path))
    {
        FT_Init_FreeType(&m_Library);
        m_Ok = FT_New_Memory_Face(m_Library, m_Bytes.data(), static_cast<FT_Long>(m_Bytes.size()), 0, &m_Face) == 0 &&
               FT_Set_Char_Size(m_Face, size * 64, size * 64, dpi, dpi) == 0;
    }
    ~ReferenceFace()
    {
        if (m_Face)
            FT_Done_Face(m_Face);
        FT_Done_FreeType(m_Library);
    }
    ReferenceFace(const ReferenceFace&) = delete;
    ReferenceFace& operator=(const ReferenceFace&) = delete;

    bool Ok() const { return m_Ok; }
    FT_Face Face() const { return m_Face; }
    // The glyph slot after loading the character with these flags (glyph 0 when it is missing).
    FT_GlyphSlot Load(uint32_t character, FT_Int32 flags = FT_LOAD_RENDER)
    {
        FT_Load_Glyph(m_Face, FT_Get_Char_Index(m_Face, character), flags);
        return m_Face->glyph;
    }
    int32_t Advance(uint32_t character) { return static_cast<int32_t>(Load(character, FT_LOAD_DEFAULT)->metrics.horiAdvance); }

private:
    std::vector<uint8_t> m_Bytes;
    FT_Library m_Library = nullptr;
    FT_Face m_Face = nullptr;
    bool m_Ok = false;
};

// The view every font test draws on; big enough for the demo picture.
constexpr int kViewWidth = 720;
constexpr int kViewHeight = 660;

// One view with the renderer's programs for the whole run: fonts, their pages and the
// programs belong to its context.
class FontEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        s_View = new GLTestView(kViewWidth, kViewHeight);
        if (s_View->Created())
            ks::renderer::KSystem::GetInstance()->CreateShaderList();
    }
    void TearDown() override
    {
        delete s_View;
        s_View = nullptr;
    }
    static GLTestView* View() { return s_View; }

private:
    inline static GLTestView* s_View = nullptr;
};

// A frame's steps up to the 2D draws: begin the frame (cleared to `clear`, else black), the 3D
// pass's state, render state 0, the orthographic projection over the view, GL_Begin2D.
inline void BeginFrame(const float clear[4] = nullptr)
{
    using namespace ks::renderer;
    KS_RenderView* view = FontEnvironment::View()->View();
    view->MakeCurrent();
    for (int c = 0; c < 4; ++c)
        view->m_ClearColour[c] = clear ? clear[c] : (c == 3 ? 1.0f : 0.0f);
    KS_WinGL::GL_BeginFrame();
    KS_RenderState::Get()->ApplyRenderState(2);
    KSystem::GetInstance()->EnableBlend(BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA);
    GL().FrontFace(GL_CW);
    GL().CullFace(GL_BACK);
    KS_RenderState::Get()->ApplyRenderState(0);
    view->m_OrthoSize[0] = static_cast<float>(kViewWidth);
    view->m_OrthoSize[1] = static_cast<float>(kViewHeight);
    KSystem::GetInstance()->SetOrtho(0, kViewWidth, kViewHeight, 0, -10000, 10000);
    KS_WinGL::GL_Begin2D();
    GL().Enable(GL_CULL_FACE);
}

// The back buffer's pixel at (x, y) counted from the top left, RGBA.
inline std::vector<uint8_t> PixelAt(int x, int y) { return ReadBackBuffer(x, kViewHeight - 1 - y, 1, 1); }

class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(FontEnvironment::View(), nullptr);
        ASSERT_TRUE(FontEnvironment::View()->Created());
        ASSERT_TRUE(FontEnvironment::View()->MakeCurrent());
        ks::renderer::ForgetLastBoundTextures();
    }
    void TearDown() override
    {
        // Pages are big; every test's fonts give theirs back.
        for (ks::font::KS_Font* font : m_Fonts)
            font->ClearFontTexture();
    }
    ks::font::KS_Font* Font(const FaceSpec& face = FaceSpec())
    {
        ks::font::KS_Font* font = MakeFont(face);
        if (font)
            m_Fonts.push_back(font);
        return font;
    }
    ks::font::KS_Font* Font(const std::vector<FaceSpec>& faces)
    {
        ks::font::KS_Font* font = MakeFont(faces);
        if (font)
            m_Fonts.push_back(font);
        return font;
    }

    std::vector<ks::font::KS_Font*> m_Fonts;
};

// A FontTest whose suite brings up its own GL view and programs (for suites outside the font
// tests' exe, which has the view as a global environment).
class SuiteFontTest : public FontTest {
protected:
    static void SetUpTestSuite()
    {
        s_Environment = new FontEnvironment;
        s_Environment->SetUp();
    }
    static void TearDownTestSuite()
    {
        s_Environment->TearDown();
        delete s_Environment;
        s_Environment = nullptr;
    }

private:
    inline static FontEnvironment* s_Environment = nullptr;
};

// The key of one character in the given style.
inline ks::font::KSS_GlyphKey Key(int32_t character, int8_t bold = 0, int8_t outline = 0, int8_t blur = 0)
{
    ks::font::KSS_GlyphKey key;
    key.m_Char = character;
    key.m_Bold = bold;
    key.m_Outline = outline;
    key.m_Blur = blur;
    return key;
}

// The RGBA texels of one glyph's box in its page.
inline std::vector<uint8_t> GlyphTexels(const ks::font::KSS_CharInfo& glyph)
{
    const std::vector<uint8_t> page = ReadTexture(glyph.m_pWTex->m_GLName, 1024, 1024);
    const uint32_t x0 = static_cast<uint32_t>(glyph.m_UMin * 1024.0f + 0.5f);
    const uint32_t y0 = static_cast<uint32_t>(glyph.m_VMin * 1024.0f + 0.5f);
    std::vector<uint8_t> texels;
    for (uint32_t y = 0; y < glyph.m_Height; ++y)
        for (uint32_t x = 0; x < glyph.m_Width; ++x)
            for (int c = 0; c < 4; ++c)
                texels.push_back(page[((y0 + y) * 1024 + x0 + x) * 4 + c]);
    return texels;
}

}  // namespace kstest
