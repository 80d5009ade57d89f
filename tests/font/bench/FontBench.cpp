// Glyph and layout costs on the installer's whole font face, each against FreeType alone:
// - first use of glyphs (plain, and outlined with radius 3; rendered, placed and uploaded)
//   against FT_Load_Glyph with FT_LOAD_RENDER of the same glyphs;
// - RenderText of a 40-character line whose glyphs are cached against summing the line's
//   advances with FT_Load_Glyph.
// Subject and reference run in alternating rounds; medians are printed.
//   bench_font [font file]   (default: the installer's face in the resource build folder)
#include "support/GLTestWindow.h"

#include "file/KS_Json.h"
#include "font/KS_Font.h"
#include "font/KS_FontManager.h"
#include "font/KS_FontVertexMerger.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using ks::font::KS_Font;
using ks::font::KS_FontManager;
using ks::font::KSS_GlyphKey;

namespace {

// Reads the performance counter and divides by its frequency, giving seconds from an unspecified
// origin, so only the difference of two calls means anything. The frequency is queried again on
// every call.
double Now()
{
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

// Takes the vector by value so that sorting leaves the caller's list alone, then returns the
// element at size / 2. With 7 rounds that is index 3, the true middle; an even count would give
// the upper of the two middle values. Callers must pass at least one value.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Builds a one-face font configuration as JSON text with the path spliced into a string field,
// parses it and registers it under the given id. Returns null if either the parse or the
// registration fails. Size 16 at 96 dpi matches the FT_Set_Char_Size call in main, so subject and
// reference work on glyphs of the same size.
KS_Font* Register(int32_t id, const std::string& path, int outline)
{
    ks::file::KS_Json json;
    const std::string text = "{\"faces\":[{\"fontFile\":\"" + path +
                             "\",\"faceIdx\":0,\"size\":16,\"dpi\":96,\"bold\":0,\"outline\":" +
                             std::to_string(outline) + ",\"blur\":0}]}";
    if (!json.ParseText(text.c_str()))
        return nullptr;
    KS_FontManager* fonts = KS_FontManager::GetInstance();
    if (!fonts->RegisterFont(id, ("Bench " + std::to_string(id)).c_str(), json.FindBranch("faces", json.GetRoot())))
        return nullptr;
    return fonts->GetFont(id);
}

// Sets only m_Char and m_Outline. Every other field keeps what KSS_GlyphKey's default construction
// gives it.
KSS_GlyphKey Key(int32_t c, int8_t outline)
{
    KSS_GlyphKey key;
    key.m_Char = c;
    key.m_Outline = outline;
    return key;
}

}  // namespace

int main(int argc, char** argv)
{
    // Without an argument, the face is looked up relative to the executable's folder, not the
    // current directory.
    std::string path = argc > 1 ? argv[1]
                                : kstest::ExeFolder() + "/../../../installer/Installer32/resources/NotoSansCJKkr-Bold.otf";
    // Backslashes become forward slashes because Register pastes the path into a JSON string,
    // where a backslash would start an escape sequence.
    for (char& c : path)
        if (c == '\\')
            c = '/';
    std::ifstream in(path, std::ios::binary);
    // The whole file is read into memory. It must stay alive until FT_Done_Face, because FreeType
    // reads a memory face from the caller's buffer instead of copying it. An empty result stands
    // for both a missing file and an unreadable one.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        std::printf("no font at %s\n", path.c_str());
        return 1;
    }
    kstest::GLTestView view(256, 256);
    if (!view.Created()) {
        std::printf("no GL context\n");
        return 1;
    }
    // The same face is registered twice, under ids 1 and 2, with outline 0 and 3, so each KS_Font
    // keeps its own cache and texture.
    KS_Font* plain = Register(1, path, 0);
    KS_Font* outlined = Register(2, path, 3);
    if (!plain || !outlined) {
        std::printf("the font did not register\n");
        return 1;
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&library);
    FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face);
    // Char size is given in 26.6 fixed point, so 16 * 64 means 16 points. At 96 dpi this matches
    // Register.
    FT_Set_Char_Size(face, 16 * 64, 16 * 64, 96, 96);

    // 2,000 Hangul syllables, new to the cache in every round.
    const int32_t count = 2000;
    // Glyph indices are looked up once, outside every timed span, so the reference loop measures
    // only FT_Load_Glyph.
    std::vector<FT_UInt> indices;
    for (int32_t c = 0xAC00; c < 0xAC00 + count; ++c)
        indices.push_back(FT_Get_Char_Index(face, static_cast<FT_ULong>(c)));

    // Each round times plain, then FreeType, then outlined. This interleaving spreads drift in
    // machine load over all three series instead of over one.
    const int rounds = 7;
    std::vector<double> plainTimes, outlineTimes, renderTimes;
    for (int r = 0; r < rounds; ++r) {
        // The texture is cleared before each timed pass so that all 2,000 characters are first
        // uses again in every round.
        plain->ClearFontTexture();
        double start = Now();
        for (int32_t i = 0; i < count; ++i)
            plain->GetCharInfo(Key(0xAC00 + i, 0));
        plainTimes.push_back(Now() - start);

        start = Now();
        for (FT_UInt index : indices)
            FT_Load_Glyph(face, index, FT_LOAD_RENDER);
        renderTimes.push_back(Now() - start);

        outlined->ClearFontTexture();
        start = Now();
        // Outlined keys carry m_Outline 1, while plain keys carry 0.
        for (int32_t i = 0; i < count; ++i)
            outlined->GetCharInfo(Key(0xAC00 + i, 1));
        outlineTimes.push_back(Now() - start);
    }

    // A 40-character line of mixed scripts, all glyphs cached.
    const char* line = "Install the DORVA 런처를 설치합니다 インストール 安装 12";
    std::vector<int32_t> characters;
    {
        std::vector<float> positions;
        // Runs the line through the plain font once, before any timing starts.
        plain->GetCharPositions(0, line, positions, 0.0f, 0);
        for (const char* p = line; *p;) {
            KSS_GlyphKey key;
            // MakeKey is handed the rest of the string and returns the number of bytes it
            // consumed. Stepping by 1 when it returns zero or less keeps a byte it cannot decode
            // from stalling the loop.
            const int32_t n = plain->MakeKey(key, p, static_cast<int32_t>(std::char_traits<char>::length(p)), 0, 0, 0);
            characters.push_back(key.m_Char);
            p += n > 0 ? n : 1;
        }
    }
    std::vector<FT_UInt> lineIndices;
    for (int32_t c : characters)
        lineIndices.push_back(FT_Get_Char_Index(face, static_cast<FT_ULong>(c)));
    ks::font::KSS_FontRenderOption option;
    option.m_Text = line;
    option.m_X = 10.0f;
    option.m_Y = 20.0f;
    const int repeats = 2000;
    std::vector<double> layoutTimes, advanceTimes;
    long long checksum = 0;
    // Only RenderText is inside the timed span. DrawText runs after each call and is not timed.
    // layoutTimes gets the mean time of one call for each round.
    for (int r = 0; r < rounds; ++r) {
        double spent = 0.0;
        for (int i = 0; i < repeats; ++i) {
            const double start = Now();
            plain->RenderText(option);
            spent += Now() - start;
            plain->DrawText();
        }
        layoutTimes.push_back(spent / repeats);

        const double start = Now();
        for (int i = 0; i < repeats; ++i) {
            // The advance sums are added into checksum, which is printed, so the reference loop's
            // work has a visible result.
            FT_Pos sum = 0;
            for (FT_UInt index : lineIndices) {
                FT_Load_Glyph(face, index, FT_LOAD_DEFAULT);
                sum += face->glyph->metrics.horiAdvance;
            }
            checksum += sum;
        }
        advanceTimes.push_back((Now() - start) / repeats);
    }

    // A rate is glyphs divided by the median time in seconds: 2,000 glyphs in a median of 0.25 s
    // gives 8,000 glyphs/s.
    const double plainRate = count / Median(plainTimes);
    const double outlineRate = count / Median(outlineTimes);
    const double renderRate = count / Median(renderTimes);
    std::printf("font: %s (%zu bytes), 16 pt at 96 dpi; %d rounds, medians\n", path.c_str(), bytes.size(), rounds);
    // renderRate / plainRate equals the plain time divided by the FreeType time. For example,
    // FreeType at 8,000/s and plain at 4,000/s prints 2.00x.
    std::printf("first use, plain:      %8.0f glyphs/s (%.2fx the time of FT_LOAD_RENDER)\n", plainRate,
                renderRate / plainRate);
    std::printf("first use, outline 3:  %8.0f glyphs/s (%.2fx)\n", outlineRate, renderRate / outlineRate);
    std::printf("FT_LOAD_RENDER alone:  %8.0f glyphs/s\n", renderRate);
    // The last figure is reference time over RenderText time, so a value above 1 means RenderText
    // took less time per line.
    std::printf("RenderText, %zu characters cached: %.2f us; FT_Load_Glyph advances: %.2f us (%.1fx faster)\n",
                characters.size(), Median(layoutTimes) * 1e6, Median(advanceTimes) * 1e6,
                Median(advanceTimes) / Median(layoutTimes));
    std::printf("(checksum %lld)\n", checksum);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
