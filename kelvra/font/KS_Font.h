// One font of "font.json": FreeType faces in fallback order, the cache of glyphs rendered into
// 1024 x 1024 glyph pages, and text layout and drawing over them.
#pragma once
#include "base/K_Object.h"
#include "font/KSS_FontRenderOption.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// windows.h maps DrawText to its A/W forms; the member keeps the plain name.
#undef DrawText

namespace ks::file {
struct KSS_Branch;
}
namespace ks::renderer {
class KS_Material;
class KS_WritableTexture;
}  // namespace ks::renderer

namespace ks::font {

class KS_FontVertexMerger;
struct KSS_TextBatch;

struct KSS_FontFace {
    FT_Face m_Face;
    uint8_t* m_FontBuf;  // the font file, shared by every face that reads it (KS_FontManager)
    int32_t m_FaceIdx;
    int32_t m_SizeW;
    int32_t m_SizeH;
    int32_t m_Dpi;
    int32_t m_Bold;
    int32_t m_Outline;
    int32_t m_Blur;
    uint16_t m_XPpem;
    uint16_t m_YPpem;
    float m_LineHeight;
    float m_Ascender;
    float m_Height;
};

// rKey: the character with the style levels it is rendered in.
struct KSS_GlyphKey {
    int8_t m_Bold = 0;
    int8_t m_Outline = 0;
    int8_t m_Blur = 0;
    int8_t m_Zero = 0;
    int32_t m_Char = 0;  // UTF-16 code unit

    uint64_t Packed() const
    {
        return static_cast<uint64_t>(static_cast<uint8_t>(m_Bold)) << 56 |
               static_cast<uint64_t>(static_cast<uint8_t>(m_Outline)) << 48 |
               static_cast<uint64_t>(static_cast<uint8_t>(m_Blur)) << 40 | static_cast<uint32_t>(m_Char);
    }
    bool operator<(const KSS_GlyphKey& other) const { return Packed() < other.Packed(); }
};

// A cached glyph: its image's place in a page and the metrics layout needs.
struct KSS_CharInfo {
    int32_t m_Ch;
    uint32_t m_Width;  // image size in the page, blur margin included
    uint32_t m_Height;
    int32_t m_Outline;         // outline thickness in pixels
    float m_OffsetX;           // x of the image relative to the pen
    int32_t m_HoriBearingY;    // 26.6
    int32_t m_HoriAdvance;     // 26.6; 0 for combining marks
    float m_UMin, m_VMin, m_UMax, m_VMax;
    ks::renderer::KS_WritableTexture* m_pWTex;
};

// The corners of a glyph quad: top-left, top-right, bottom-left, bottom-right.
struct KSS_GlyphQuad {
    float m_X[4];
    float m_Y[4];
};

// One glyph's coverage image as FreeType made it, with what must be released after it is written.
struct KSS_GlyphImage {
    KSS_GlyphImage() = default;
    ~KSS_GlyphImage() { Release(); }
    // Frees the stroked glyph and the stroker; the image is then empty.
    void Release();
    KSS_GlyphImage(const KSS_GlyphImage&) = delete;
    KSS_GlyphImage& operator=(const KSS_GlyphImage&) = delete;

    FT_Bitmap m_Bitmap = {};
    int32_t m_Left = 0;
    int32_t m_HoriBearingY = 0;
    int32_t m_HoriAdvance = 0;
    bool m_Stroked = false;  // the image is the stroked outline; the fill is rendered apart
    FT_Glyph m_Glyph = nullptr;
    FT_Stroker m_Stroker = nullptr;
};

// A layout cache entry: the option last used for a text, and when.
struct KSS_FontLayoutEntry {
    KSS_FontRenderOption m_Option;
    uint64_t m_LastUse = 0;
};

class KS_Font : public ks::base::K_Object {
public:
    static constexpr uint32_t kPageSize = 1024;
    // Layout cache entries and text batches not asked for in this long are freed.
    static constexpr uint64_t kIdleMilliseconds = 10000;

    KS_Font();
    ~KS_Font() override;

    // Reads the face objects of a "faces" branch and opens every face that loads.
    bool Create(int32_t fontID, ks::file::KSS_Branch* faces, const char* name);
    bool FTSetCharSizeList();
    // The key of the character at `text` (at most `length` bytes); its byte count, or -1 for a
    // lead byte of no 1- to 3-byte form.
    int32_t MakeKey(KSS_GlyphKey& key, const char* text, int32_t length, int32_t bold, int32_t outline,
                    int32_t blur);
    // The cached glyph, rendered and placed on first use; null when it cannot be placed.
    KSS_CharInfo* GetCharInfo(const KSS_GlyphKey& key);
    ks::renderer::KS_WritableTexture* AllocNewFontTexture();
    // Combines an outline and a fill coverage image into texels at the page cursor.
    bool RenderOutlineFontToTexture(uint32_t width, uint32_t height, const FT_Bitmap& outline, const FT_Bitmap& fill);
    ks::renderer::KS_Material* GetMaterial(ks::renderer::KS_WritableTexture* page);
    KS_FontVertexMerger* GetVertexMerger();
    // Frees every page, material, batch and cached glyph and layout.
    void ClearFontTexture();

    // Glyph effects.
    // Copies a coverage bitmap into the texel buffer with `margin` zero pixels around it; false
    // when the buffers cannot grow.
    bool RenderFontToImageBuffer(uint32_t width, uint32_t rows, uint32_t margin, const FT_Bitmap& bitmap);
    // Three box passes that approximate a Gaussian of standard deviation sigma; the result is in
    // `b`, `a` is scratch.
    static void GaussianBlur3Box(uint32_t* a, uint32_t* b, uint32_t width, uint32_t height, int32_t sigma);
    static void BoxRadii(int32_t sigma, int32_t radii[3]);
    static void BoxBlurH(const uint32_t* source, uint32_t* destination, uint32_t width, uint32_t height,
                         int32_t radius);
    static void BoxBlurV(const uint32_t* source, uint32_t* destination, uint32_t width, uint32_t height,
                         int32_t radius);

    // Layout.
    // One step over the character at info.m_Pos: a tab, a markup tag or a glyph.
    KSS_CharInfo* BeginRenderingFont(float scale, KSS_FontRenderInfo& info);
    static void ParseTag(KSS_FontTag& tag, const char* text, int32_t length);
    KSS_GlyphQuad BuildGlyphQuad(const KSS_CharInfo& glyph, const KSS_FontRenderInfo& info, float sx, float sy,
                                 bool snap, bool italic, int32_t previous) const;
    static void RotateQuad(KSS_GlyphQuad& quad, float degrees, float pivotX, float pivotY);
    // Lays one text out into the merger; true when the cached layout was moved or recoloured.
    bool RenderText(const KSS_FontRenderOption& option);
    // The edit-field variant: draws the visible part and returns the new scroll offset.
    float RenderTextPartial(float visibleWidth, const KSS_FontRenderOption& option,
                            const std::vector<float>& positions, bool editing, int32_t caret, float scroll);
    std::pair<float, float> MeasureText(const char* text, uint32_t flags, float size, float scale, int32_t spacing);
    float GetCharPositions(uint32_t flags, const char* text, std::vector<float>& positions, float size,
                           int32_t spacing);
    std::string WrapText(uint32_t flags, const char* text, float maxWidth, float size, int32_t spacing,
                         std::string& rest);

    // Drawing: the batches requested since the last draw, one draw call per glyph page.
    bool DrawText();

    // The font's name is K_ObjectBase::m_Name; its glyph pages are named after it.
    int32_t m_FontID;
    uint16_t m_XPpem;
    uint16_t m_YPpem;
    float m_LineHeight;
    float m_Ascender;
    float m_Height;
    bool m_Created;
    std::vector<KSS_FontFace*> m_Faces;
    bool m_BatchDraw;
    ks::renderer::KS_WritableTexture* m_CurrentPage;
    uint32_t m_PenX;
    uint32_t m_PenY;
    uint32_t m_ShelfHeight;
    std::vector<ks::renderer::KS_WritableTexture*> m_Pages;
    std::map<KSS_GlyphKey, KSS_CharInfo> m_mapCharInfo;
    KS_FontVertexMerger* m_VertexMerger;
    std::map<std::string, KSS_FontLayoutEntry> m_LayoutCache;
    std::map<ks::renderer::KS_WritableTexture*, ks::renderer::KS_Material*> m_Materials;
    uint32_t* m_TexelBuffer;
    uint32_t m_TexelCapacity;
    uint32_t* m_BlurBuffer;
    uint32_t m_BlurCapacity;

private:
    void ReleaseFaces();
    bool GrowBuffer(uint32_t*& buffer, uint32_t& capacity, uint32_t count);
    // The glyph image of GetCharInfo for these levels (glyph effects); a FreeType error code.
    FT_Error LoadGlyphImage(KSS_FontFace& face, FT_UInt index, int8_t boldLevel, int8_t keyOutline,
                            int8_t outlineLevel, KSS_GlyphImage& image);
    // The plain fill of an outlined glyph, rendered again without the stroke.
    FT_Error LoadFillImage(KSS_FontFace& face, FT_UInt index, int8_t boldLevel);
    // Writes the glyph's texels at the page cursor.
    void WriteGlyph(const KSS_GlyphKey& key, KSS_FontFace& face, FT_UInt index, int8_t boldLevel, int8_t blurLevel,
                    uint32_t margin, KSS_GlyphImage& image, uint32_t width, uint32_t height);
    // Layout shared by RenderText and RenderTextPartial.
    enum LayoutResult { LAYOUT_NONE, LAYOUT_REUSED, LAYOUT_DONE };
    struct LayoutStart;
    LayoutResult BeginLayout(const KSS_FontRenderOption& option, KSS_FontRenderInfo& info, LayoutStart& start,
                             float centreScroll);
    void LayoutStep(LayoutStart& start, const KSS_FontRenderOption& option, KSS_FontRenderInfo& info);
    float WalkAdvances(const char* text, uint32_t flags, float c0, int32_t spacing, float& penX,
                       std::vector<float>* positions);
    void FreeIdleLayouts(uint64_t now);

    uint64_t m_LastIdleSweep;
};

}  // namespace ks::font
