// The font manager: "font.json", font registration, faces and their shared font files.
#include "FontTest.h"

#include "base/K_MemoryManager.h"
#include "base/PathKey.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <windows.h>

#include <cmath>
#include <string>
#include <utility>

using kstest::FaceSpec;
using kstest::LogCapture;
using ks::font::KS_Font;
using ks::font::KS_FontManager;
using ks::font::KSS_FontFace;

namespace {

// Registered during static initialization, so the font environment is set up before any test in
// this program runs.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new kstest::FontEnvironment);

KS_FontManager* Fonts() { return KS_FontManager::GetInstance(); }

// The two lines a successful read of "font.json" logs. Every expected log for a file that exists
// starts with them.
const std::string kLoadFile = "[ks::file::KS_Json::LoadFile] KS_Json::LoadFile :  font.json\n"
                              "[ks::file::KS_Pack::LoadFile] # Read From Success! - font.json\n";
const std::string kNoData = "[ks::file::KS_Json::FindValue] # KS_Json::FindValue  m_ListMap No Data : ";
const std::string kLoad = "[ks::font::KS_FontManager::LoadFontSettingJSON] # LoadFontSettingJSON() Failed. ";
const std::string kRegister = "[ks::font::KS_FontManager::RegisterFont] # ";
const std::string kCreate = "[ks::font::KS_Font::Create] # ";
// Keeps kLoad up to and including its first "] ", then appends a new message. The result is
// "[ks::font::KS_FontManager::LoadFontSettingJSON] # RegisterFont() Failed. ".
const std::string kRegisterFailed = kLoad.substr(0, kLoad.find("] ") + 2) + "# RegisterFont() Failed. ";

// "font.json" with this text in a scratch folder made current while the manager reads it.
std::pair<bool, std::string> LoadSettings(const std::string* text)
{
    ks::test::TempFolder folder;
    // With no text, no file is written, which is how the missing-file case is produced.
    if (text)
        folder.Write("font.json", *text);
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, previous);
    // The manager reads "font.json" by a relative name, so the scratch folder must be current
    // during the load. The previous directory is restored before the folder goes away.
    SetCurrentDirectoryA(folder.Path().c_str());
    // Captures only what the load logs.
    LogCapture log;
    const bool loaded = Fonts()->LoadFontSettingJSON();
    const std::string all = log.Take();
    SetCurrentDirectoryA(previous);
    // Whether a font file is read depends on whether an earlier font read it already.
    std::string lines;
    // Splits the log into lines that keep their newline. When no newline follows, end becomes the
    // last index, so substr takes the rest of the text.
    for (size_t at = 0, end; at < all.size(); at = end + 1) {
        end = all.find('\n', at);
        end = end == std::string::npos ? all.size() - 1 : end;
        const std::string line = all.substr(at, end + 1 - at);
        // Lines naming an ".otf" file are dropped, so the expected logs do not depend on test
        // order.
        if (line.find(".otf") == std::string::npos)
            lines += line;
    }
    return {loaded, lines};
}

// A font object of "fonts": its id and name members, and one face of the subset font.
std::string FontObject(const std::string& members)
{
    // The given members come first, then a one-element "faces" array built from a default
    // FaceSpec.
    return "{" + members + ",\"faces\":" + kstest::FacesArray({FaceSpec()}) + "}";
}

}  // namespace

class FontSettings : public kstest::FontTest {};

TEST_F(FontSettings, SettingFileCases)
{
    auto font = FontObject;
    struct Case {
        const char* name;
        std::string text;
        bool loaded;
        std::string log;
    };
    // Each case gives the file text, whether the load succeeds, and the exact filtered log.
    const Case cases[] = {
        {"fonts is an object", R"({"fonts":{"fontID":1}})", false, kLoadFile + kLoad + "\"font.json\" is invalid data.\n"},
        {"empty fonts", R"({"fonts":[]})", true, kLoadFile},
        {"no fonts", R"({"other":[]})", false, kLoadFile + kLoad + "KS_Json.LoadFile(font.json) return false.\n"},
        {"non-objects skipped", R"({"fonts":[1,"two",[3]]})", true, kLoadFile},
        {"no fontName", R"({"fonts":[{"fontID":31}]})", false,
         kLoadFile + kNoData + "fontName\n" + kLoad + "\"font.json\" is invalid data. (fontID:31, fontName is NULL)\n"},
        {"no faces", R"({"fonts":[{"fontID":32,"fontName":"Settings no faces"}]})", false,
         kLoadFile + kCreate + "Create() Failed. [jsonFaces: NULL]\n" + kRegister + "KS_Font->Create() Failed.\n" +
             kRegisterFailed + "[idx:32, name:Settings no faces, filename:font.json]\n"},
        {"faces without objects", R"({"fonts":[{"fontID":33,"fontName":"Settings bare faces","faces":[1,2]}]})", false,
         kLoadFile + kCreate + "json.GotoFirstBranch() return false.\n" + kRegister + "KS_Font->Create() Failed.\n" +
             kRegisterFailed + "[idx:33, name:Settings bare faces, filename:font.json]\n"},
        {"one font", "{\"fonts\":[" + font("\"fontID\":34,\"fontName\":\"Settings one\"") + "]}", true, kLoadFile},
    };
    // Registered fonts stay in the manager across cases and tests. That is why each case that
    // reaches registration uses its own id and name.
    for (const Case& c : cases) {
        const auto result = LoadSettings(&c.text);
        EXPECT_EQ(result.first, c.loaded) << c.name;
        EXPECT_EQ(result.second, c.log) << c.name;
    }
    // Only "one font" registered; the failed "no faces" case left id 32 empty.
    ASSERT_NE(Fonts()->GetFont(34), nullptr);
    EXPECT_EQ(Fonts()->GetFont(34)->m_Name, "Settings one");
    EXPECT_EQ(Fonts()->GetFont(32), nullptr);

    const auto missing = LoadSettings(nullptr);
    EXPECT_FALSE(missing.first);
    EXPECT_NE(missing.second.find(kLoad + "KS_Json.LoadFile(font.json) return false.\n"), std::string::npos);
}

TEST_F(FontSettings, IdsAndNames)
{
    auto font = FontObject;
    // A second font of one name stops the loading; the fonts before it stay.
    const std::string sameName = "{\"fonts\":[" + font("\"fontID\":41,\"fontName\":\"Names twin\"") + "," +
                                 font("\"fontID\":42,\"fontName\":\"Names twin\"") + "," +
                                 font("\"fontID\":43,\"fontName\":\"Names after\"") + "]}";
    // Font 41 registers, the duplicate name at 42 fails, and 43 is never reached.
    auto result = LoadSettings(&sameName);
    EXPECT_FALSE(result.first);
    EXPECT_EQ(result.second, kLoadFile + kRegister + "RegisterFont() Failed. The FONT(Names twin) already exists.\n" +
                                 kRegisterFailed + "[idx:42, name:Names twin, filename:font.json]\n");
    ASSERT_NE(Fonts()->GetFont(41), nullptr);
    EXPECT_EQ(Fonts()->GetFont(42), nullptr);
    EXPECT_EQ(Fonts()->GetFont(43), nullptr);

    // One id, two names: both register and the id finds the later one.
    const std::string sameId = "{\"fonts\":[" + font("\"fontID\":44,\"fontName\":\"Names first\"") + "," +
                               font("\"fontID\":44,\"fontName\":\"Names second\"") + "]}";
    // Both fonts register under id 44. The id lookup then gives the later one, while the first is
    // still found by name.
    result = LoadSettings(&sameId);
    EXPECT_TRUE(result.first) << result.second;
    ASSERT_NE(Fonts()->GetFont(44), nullptr);
    EXPECT_EQ(Fonts()->GetFont(44)->m_Name, "Names second");
    EXPECT_NE(Fonts()->m_FontsByName["Names first"], nullptr);

    // No "fontID", or "fontID": null, registers under 0; only the missing member is logged.
    const std::string noId = "{\"fonts\":[" + font("\"fontName\":\"Names no id\"") + "]}";
    // A missing "fontID" logs the FindValue miss and registers under 0. The null case logs nothing
    // beyond kLoadFile and replaces font 0.
    result = LoadSettings(&noId);
    EXPECT_TRUE(result.first);
    EXPECT_EQ(result.second, kLoadFile + kNoData + "fontID\n");
    ASSERT_NE(Fonts()->GetFont(0), nullptr);
    EXPECT_EQ(Fonts()->GetFont(0)->m_Name, "Names no id");
    const std::string nullId = "{\"fonts\":[" + font("\"fontID\":null,\"fontName\":\"Names null id\"") + "]}";
    result = LoadSettings(&nullId);
    EXPECT_TRUE(result.first);
    EXPECT_EQ(result.second, kLoadFile);
    EXPECT_EQ(Fonts()->GetFont(0)->m_Name, "Names null id");
}

TEST_F(FontSettings, WithoutFreeTypeNothingIsRead)
{
    // With m_Ready false, both the load and RegisterFont refuse. It is set back before the checks,
    // so later tests see a ready manager.
    Fonts()->m_Ready = false;
    const std::string text = R"({"fonts":[]})";
    const auto result = LoadSettings(&text);
    LogCapture log;
    // Refused even with a null faces branch, since the readiness check is reported first.
    EXPECT_FALSE(Fonts()->RegisterFont(51, "No FreeType", nullptr));
    const std::string registerLog = log.Take();
    Fonts()->m_Ready = true;
    EXPECT_FALSE(result.first);
    EXPECT_EQ(result.second, kLoad + "FT_Library is not Initialized.\n");
    EXPECT_EQ(registerLog, kRegister + "RegisterFont() Failed. FT_Library is not Initialized.\n");
}

TEST_F(FontSettings, RegisterFontRefusals)
{
    ks::file::KS_Json json;
    // One parsed faces branch is reused by every register call below.
    ASSERT_TRUE(json.ParseText(kstest::FacesJson({FaceSpec()}).c_str()));
    ks::file::KSS_Branch* faces = json.FindBranch("faces", json.GetRoot());
    struct Case {
        const char* name;
        const char* fontName;
        std::string log;
    };
    // Font 61 takes the name the "taken name" case then collides with.
    ASSERT_TRUE(Fonts()->RegisterFont(61, "Register taken", faces));
    const Case cases[] = {
        {"null name", nullptr, kRegister + "RegisterFont() Failed. [name: NULL]\n"},
        {"empty name", "", kRegister + "RegisterFont() Failed. name is Empty string.\n"},
        {"taken name", "Register taken", kRegister + "RegisterFont() Failed. The FONT(Register taken) already exists.\n"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        // Every case uses id 62, so the check after the loop shows none of them registered.
        EXPECT_FALSE(Fonts()->RegisterFont(62, c.fontName, faces)) << c.name;
        EXPECT_EQ(log.Take(), c.log) << c.name;
    }
    EXPECT_EQ(Fonts()->GetFont(62), nullptr);

    // An id entered without a font is reported and found as none.
    Fonts()->m_mapFontIDX[63] = nullptr;
    LogCapture log;
    EXPECT_EQ(Fonts()->GetFont(63), nullptr);
    EXPECT_EQ(log.Take(), "[ks::font::KS_FontManager::GetFont] # m_mapFontIDX has key(63). But font is NULL.\n");
    Fonts()->m_mapFontIDX.erase(63);
}

TEST_F(FontSettings, FaceEntryCases)
{
    const std::string subset = kstest::SubsetFont();
    ks::test::TempFolder folder;
    // A file with an ".otf" name but text content, so FreeType rejects it.
    const std::string notFont = folder.Write("not_a_font.otf", std::string("plain text, no font"));
    struct Case {
        const char* name;
        std::string face;  // one "faces" element
        std::string log;   // must be part of what is logged
        size_t faces;      // faces the font ends with
    };
    // Expected logs are matched as substrings, so "not a font" checks only up to the result code.
    // An empty log for "null members" always matches.
    const Case cases[] = {
        {"no fontFile", R"({"faceIdx":0,"size":16})", kNoData + "fontFile\n" + kCreate + "Font filename is NULL!\n", 0},
        {"missing file", R"({"fontFile":"no/such/font.otf","size":16})",
         kCreate + "KS_FileReader->Create() Failed. [filename:no/such/font.otf]\n", 0},
        {"not a font", "{\"fontFile\":\"" + notFont + "\",\"size\":16}",
         kCreate + "FT_New_Memory_Face() Failed. [result: ", 0},
        {"no such face", "{\"fontFile\":\"" + subset + "\",\"faceIdx\":3,\"size\":16}",
         kCreate + "FT_New_Memory_Face() Failed. [result: 6, fontName: Face case no such face]\n", 0},
        {"null members", "{\"fontFile\":\"" + subset + "\",\"faceIdx\":null,\"size\":16,\"dpi\":null}", "", 1},
    };
    for (const Case& c : cases) {
        ks::file::KS_Json json;
        ASSERT_TRUE(json.ParseText(("{\"faces\":[" + c.face + "]}").c_str())) << c.name;
        LogCapture log;
        const std::string name = std::string("Face case ") + c.name;
        // Built and destroyed through the object pool for each case.
        KS_Font* font = ks::base::K_ObjPool::Construct<KS_Font>();
        ASSERT_NE(font, nullptr);
        // Created also when every entry was skipped.
        EXPECT_TRUE(font->Create(70, json.FindBranch("faces", json.GetRoot()), name.c_str())) << c.name;
        const std::string lines = log.Take();
        EXPECT_NE(lines.find(c.log), std::string::npos) << c.name << "\n" << lines;
        EXPECT_EQ(font->m_Faces.size(), c.faces) << c.name;
        EXPECT_TRUE(font->m_Created) << c.name;
        // Without faces the metrics stay 0. The GetCharInfo miss still leaves an entry for the key
        // in m_mapCharInfo.
        if (c.faces == 0) {
            EXPECT_EQ(font->m_XPpem, 0) << c.name;
            EXPECT_EQ(font->m_LineHeight, 0.0f) << c.name;
            // A font without faces has no glyphs; its zeroed record stays cached.
            EXPECT_EQ(font->GetCharInfo(kstest::Key('A')), nullptr) << c.name;
            EXPECT_EQ(font->m_mapCharInfo.count(kstest::Key('A')), 1u) << c.name;
        }
        // Textures are cleared before the font goes back to the pool.
        font->ClearFontTexture();
        ks::base::K_ObjPool::Destroy(font);
    }
}

TEST_F(FontSettings, CharacterSizeFailureStopsTheFaces)
{
    KS_Font font;
    // With m_Created false, FTSetCharSizeList refuses before touching any face.
    font.m_Created = false;
    LogCapture log;
    EXPECT_FALSE(font.FTSetCharSizeList());
    EXPECT_EQ(log.Take(),
              "[ks::font::KS_Font::FTSetCharSizeList] # FTSetCharSize() Failed. The font is not created.\n");

    // A size whose pixels per em do not fit 16 bits is refused by FreeType.
    FaceSpec huge;
    // At 96 dpi, 100000 gives 100000 * 96 / 72 = 133333 pixels per em, above 65535.
    huge.m_Size = 100000;
    huge.m_Dpi = 96;
    ks::file::KS_Json json;
    ASSERT_TRUE(json.ParseText(kstest::FacesJson({huge, FaceSpec()}).c_str()));
    KS_Font* big = ks::base::K_ObjPool::Construct<KS_Font>();
    LogCapture sizeLog;
    // Create returns false once sizing fails, though both faces were loaded.
    EXPECT_FALSE(big->Create(71, json.FindBranch("faces", json.GetRoot()), "Size failure"));
    const std::string lines = sizeLog.Take();
    EXPECT_NE(lines.find("[ks::font::KS_Font::FTSetCharSizeList] # FT_Set_Char_Size() Failed. [result: "),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find(", filename: $s, sizeW: 100000, sizeH: 100000, dpi: 96]\n"), std::string::npos) << lines;
    // The face after the failing one keeps no size.
    EXPECT_EQ(big->m_Faces.size(), 2u);
    // Sizing stops at the failing first face, so the second keeps a y ppem of 0.
    EXPECT_EQ(big->m_Faces[1]->m_YPpem, 0);
    ks::base::K_ObjPool::Destroy(big);
}

TEST_F(FontSettings, MetricsComeFromTheFirstFaceThatHasThem)
{
    FaceSpec small, large;
    large.m_Size = 30;
    // The first face is 16 and the second 30. The font's metrics must match an independent 16-size
    // face.
    KS_Font* font = Font({small, large});
    ASSERT_NE(font, nullptr);
    // A FreeType face of the same file, sized separately at 16 and 72 dpi, gives the expected
    // figures.
    kstest::ReferenceFace reference(kstest::SubsetFont(), 16, 72);
    ASSERT_TRUE(reference.Ok());
    const FT_Size_Metrics& metrics = reference.Face()->size->metrics;
    EXPECT_EQ(font->m_XPpem, metrics.x_ppem);
    EXPECT_EQ(font->m_YPpem, metrics.y_ppem);
    // FreeType metrics are 26.6 fixed point: divide by 64, floor the ascender and descender, and
    // ceil the line height.
    EXPECT_EQ(font->m_Ascender, std::floor(metrics.ascender / 64.0f));
    EXPECT_EQ(font->m_Height, std::floor(metrics.ascender / 64.0f) - std::floor(metrics.descender / 64.0f));
    EXPECT_EQ(font->m_LineHeight, std::ceil(static_cast<float>(metrics.y_ppem) / reference.Face()->units_per_EM *
                                            static_cast<float>(reference.Face()->max_advance_height)));
    EXPECT_EQ(font->m_Faces[1]->m_YPpem, 30);
    EXPECT_EQ(font->m_Faces[0]->m_SizeW, 16);
    EXPECT_EQ(font->m_Faces[0]->m_SizeH, 16);
}

// Faces of one file read one copy of it, which goes with the last face.
TEST_F(FontSettings, FacesShareTheirFontFile)
{
    // Five faces over two fonts all point at one buffer, so the file map grows by at most one
    // entry.
    const size_t filesBefore = Fonts()->m_FontFiles.size();
    KS_Font* four = Font({FaceSpec(), FaceSpec(), FaceSpec(), FaceSpec()});
    KS_Font* other = Font(FaceSpec());
    ASSERT_NE(four, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(four->m_Faces.size(), 4u);
    for (KSS_FontFace* face : four->m_Faces)
        EXPECT_EQ(face->m_FontBuf, other->m_Faces[0]->m_FontBuf);
    EXPECT_LE(Fonts()->m_FontFiles.size(), filesBefore + 1);

    // An arbitrary key unused by any font file, holding a 64-byte block.
    const int64_t key = 0x1234567;
    uint8_t* block = ks::base::K_MemoryManager::GetInstance()->Alloc(64);
    Fonts()->AddFontFile(key, block, 64);
    uint32_t size = 0;
    // Adding and acquiring give the block two holders. The first release keeps the entry, the
    // second removes it, and a later acquire finds nothing.
    EXPECT_EQ(Fonts()->AcquireFontFile(key, size), block);
    EXPECT_EQ(size, 64u);
    Fonts()->ReleaseFontFile(block);
    EXPECT_EQ(Fonts()->m_FontFiles.count(key), 1u);
    Fonts()->ReleaseFontFile(block);
    EXPECT_EQ(Fonts()->m_FontFiles.count(key), 0u);
    EXPECT_EQ(Fonts()->AcquireFontFile(key, size), nullptr);
}

TEST_F(FontSettings, OperationsOnEveryFont)
{
    KS_Font* a = Font();
    KS_Font* b = Font();
    ASSERT_TRUE(a && b);
    // The manager's setting reaches every registered font.
    Fonts()->SetBatchDraw(true);
    EXPECT_TRUE(a->m_BatchDraw);
    EXPECT_TRUE(b->m_BatchDraw);
    Fonts()->SetBatchDraw(false);
    EXPECT_FALSE(a->m_BatchDraw);

    // Building a glyph creates a page and a char record, so there is something to clear.
    ASSERT_NE(a->GetCharInfo(kstest::Key('A')), nullptr);
    ASSERT_FALSE(a->m_Pages.empty());
    LogCapture log;
    // Clearing through the manager empties each font's pages and char records and drops its
    // current page.
    Fonts()->ClearFontTexture();
    EXPECT_EQ(log.Take(), "[ks::font::KS_FontManager::ClearFontTexture] # ClearFontTexture\n");
    EXPECT_TRUE(a->m_Pages.empty());
    EXPECT_TRUE(a->m_mapCharInfo.empty());
    EXPECT_EQ(a->m_CurrentPage, nullptr);
}
