// Each embedded file through the engine reader that the program uses for it: the project, the
// colour table, the event table (and its writer), the atlas with its page image, the font list
// and the string table with the font it is drawn in, down to every text of the scene fitting its
// node in every language.
// First: it brings windows.h, whose DrawText macro the font header then takes back.
#include "support/GLTestWindow.h"

#include "ResourceTestUtil.h"

#include "file/KS_FileBuffer.h"
#include "font/KS_Font.h"
#include "font/KS_FontManager.h"
#include "img/KSLoadIMG.h"
#include "renderer/KS_AtlasManager.h"
#include "renderer/KSystem.h"
#include "ui/KS_JsonRef.h"
#include "ui/KS_Project.h"
#include "ui/KS_ProjectManager.h"
#include "ui/KS_UIColor.h"
#include "ui/KS_UIEvent.h"
#include "ui/KS_UIMain.h"
#include "ui/KS_UI_Unit_String.h"

#include "support/TempFolder.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using ks::file::KS_Json;
using ks::file::KSS_Branch;
using ks::ui::KS_UIEvent;
using ks::ui::KSS_UI_Event;

namespace {

// The code points of UTF-8 text; false when it is not UTF-8.
bool CodePoints(const std::string& text, std::vector<uint32_t>& points)
{
    // The lead byte gives the sequence length: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3, 11110xxx
    // 4, and any other lead byte returns false.
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A sequence cut off at the end also returns false; points may already hold the earlier
        // code points.
        if (n == 0 || i + n > text.size())
            return false;
        // The lead byte keeps its low 7 - n bits, then each further byte adds six; e.g. C3 A9
        // gives (0xC3 & 0x1F) = 3, then 3 << 6 | 0x29 = U+00E9.
        uint32_t point = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n; ++k)
            point = point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        points.push_back(point);
        i += n;
    }
    return true;
}

// Reads a whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(EngineReaders, ProjectNamesTheOtherFilesAndTheWindow)
{
    EmbeddedBytes("main_install.kpj");  // registers the embedded files
    ks::ui::KS_Project* project = ks::ui::Get_ProjectManager()->Load("main_install.kpj");
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->GetViewSize_W(), 660);
    EXPECT_EQ(project->GetViewSize_H(), 620);
    EXPECT_EQ(project->Get_Win_Icon(), 0);
    EXPECT_EQ(project->Get_Win_Icon_Small(), 0);
    // Each entry pairs a project value with the exact text expected; every value must be present.
    const std::pair<ks::ui::KS_ProjectText, const char*> texts[] = {
        {project->GetEvent_Filename(), "main_install.kse"},
        {project->GetScene_Filename(), "main_install.kss"},
        {project->Get_Win_Class(), "DORVA_LAUNCHER_INSTALL"},
        {project->Get_Win_Name(), "DORVA Launcher Install"},
        {project->Get_Color_Filename(), "color.json"},
        {project->Get_String_Filename(), "string.json"},
        {project->Get_Lua_Filename(), "script/main_install.lua"},
    };
    for (const auto& [text, expected] : texts) {
        ASSERT_TRUE(text.has_value()) << expected;
        EXPECT_EQ(*text, expected);
    }
    // Each file the project names is embedded under its name part.
    for (const auto& [text, expected] : texts) {
        // Only entries with a dot are file names, so the window class and title are skipped.
        if (std::string(expected).find('.') != std::string::npos) {
            // The script is named with a folder, yet it is found, because embedded lookup uses the
            // name part.
            EXPECT_NE(EmbeddedBytes(expected), "<missing>") << expected;
        }
    }
}

TEST(EngineReaders, ColourTableHoldsTheSixteenColours)
{
    EmbeddedBytes("color.json");
    ks::ui::KS_UIColor* colours = ks::ui::Get_UIColor();
    colours->Load("color.json");
    const int rgba[16][4] = {{255, 255, 255, 255}, {255, 255, 255, 0}, {128, 128, 128, 255}, {255, 0, 0, 255},
                             {0, 255, 0, 255},     {0, 0, 255, 255},   {255, 255, 0, 255},   {255, 0, 255, 255},
                             {0, 255, 255, 255},   {255, 255, 255, 128}, {0, 185, 0, 255},   {30, 36, 56, 255},
                             {16, 16, 33, 255},    {255, 255, 255, 204}, {255, 255, 255, 102}, {255, 255, 255, 77}};
    // Id n maps to row n - 1, and components are stored from 0 to 1, e.g. 128 becomes 128 / 255,
    // about 0.502.
    for (uint32_t id = 1; id <= 16; ++id) {
        ks::math::KSS_Vector4* colour = colours->Get_Data(id);
        ASSERT_NE(colour, nullptr) << id;
        const float got[4] = {colour->x, colour->y, colour->z, colour->w};
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(got[c], rgba[id - 1][c] / 255.0f) << "colour " << id << " component " << c;
    }
    // The ids run from 1 to 16; 0 and 17 must give no colour.
    EXPECT_EQ(colours->Get_Data(0), nullptr);
    EXPECT_EQ(colours->Get_Data(17), nullptr);
}

TEST(EngineReaders, EventTableBindsTheButtonsAndSavesBackToTheSameBytes)
{
    EmbeddedBytes("main_install.kse");
    KS_UIEvent table;
    ASSERT_TRUE(table.Load("main_install.kse"));
    const struct {
        int32_t id, type, start;
        const char* text;
    } events[] = {
        {100, 34, 0, "main_install:OnTitle"},        {101, 34, 0, "main_install:OnClose"},
        {102, 34, 0, "main_install:OnPrePage"},      {103, 34, 0, "main_install:OnMin"},
        {1000, 32, 1000, ""},                        {1001, 34, 0, "main_install:OnAgree"},
        {1002, 32, 1002, ""},                        {1003, 32, 1003, ""},
        {1004, 34, 0, "main_install:AutoRunCheck"},  {1005, 34, 0, "main_install:AutoRunUnCheck"},
        {1006, 34, 0, "main_install:SelectDir"},     {1007, 34, 0, "main_install:OnInstall"},
        {1008, 32, 1008, ""},                        {1009, 32, 1009, ""},
        {1010, 34, 0, "main_install:OnUnInstall"},   {1011, 34, 0, "main_install:OnRestore"},
    };
    // The map size must equal the sixteen rows, so the table holds no extra event.
    EXPECT_EQ(table.m_EventMap.size(), std::size(events));
    for (const auto& e : events) {
        KSS_UI_Event* event = table.Find_Event(e.id);
        ASSERT_NE(event, nullptr) << e.id;
        EXPECT_EQ(event->m_Type, e.type) << e.id;
        EXPECT_EQ(event->m_Start, e.start) << e.id;
        EXPECT_EQ(event->m_End, 0) << e.id;
        EXPECT_EQ(event->m_Param, 0) << e.id;
        EXPECT_EQ(event->m_Param2, 0) << e.id;
        EXPECT_EQ(event->m_Text, e.text) << e.id;
    }

    ks::test::TempFolder folder;
    const std::string path = folder.File("main_install.kse");
    // Saving the loaded table must reproduce the embedded file byte for byte.
    ASSERT_TRUE(table.Save(path.c_str()));
    EXPECT_EQ(ReadAll(path), EmbeddedBytes("main_install.kse"));
}

TEST(EngineReaders, AtlasDescribesOnePageOfFortyThreeSpritesAndItsImageDecodes)
{
    EmbeddedBytes("main_ui.mad");
    ks::renderer::KS_AtlasManager* atlases = ks::renderer::KS_AtlasManager::Get_AtlasManager();
    // The atlas is asked for under "img/main_ui.mad" while embedded as "main_ui.mad"; lookup by
    // the name part bridges the two.
    ks::renderer::KS_AtlasManager::PageList* pages = atlases->GetAtlas("img/main_ui.mad");
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->size(), 1u);
    const ks::renderer::KS_Atlas* page = pages->front();
    EXPECT_EQ(page->m_Width, 1024.0f);
    EXPECT_EQ(page->m_Height, 1024.0f);
    EXPECT_EQ(page->m_Sprites.size(), 43u);
    for (const auto& [name, sprite] : page->m_Sprites) {
        EXPECT_EQ(name.rfind("Resources/Ver.2/", 0), 0u) << name;
        // Every sprite must map to the single page image.
        EXPECT_STREQ(atlases->FindSpriteImage(name.c_str()), "img/main_ui_0.png") << name;
        EXPECT_GT(sprite->m_Right, sprite->m_Left) << name;
        EXPECT_GT(sprite->m_Bottom, sprite->m_Top) << name;
        EXPECT_LE(sprite->m_Right, 1024) << name;
        EXPECT_LE(sprite->m_Bottom, 1024) << name;
    }
    for (const char* fixed : {"Btn_Sub.png", "Btn_Sub_01.png", "SelectBox.png", "Icon_Checkbox_Off.png",
                              "Icon_Checkbox_On.png", "Icon_System_Close.png", "Icon_System_Min.png",
                              "Icon_Alert.png", "DORVA_logo.png", "simpleColor_4x4.png"})
        EXPECT_NE(atlases->FindSprite((std::string("Resources/Ver.2/") + fixed).c_str()), nullptr) << fixed;

    const std::string png = EmbeddedBytes("main_ui_0.png");
    ks::img::KSLoadIMG image;
    ASSERT_TRUE(image.Decode(reinterpret_cast<const uint8_t*>(png.data()), static_cast<uint32_t>(png.size()), false));
    EXPECT_EQ(image.m_Width, 1024u);
    EXPECT_EQ(image.m_Height, 1024u);
}

// The font list and the string table are read once for the suite: the string table is what
// every text of the scene comes from, the font what draws it. Measuring text puts glyphs on the
// font's pages, which need a GL context.
class FontAndStrings : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A small GL window gives the context that glyph pages need. Shaders are made only if it
        // was created, and the fit test asserts that itself.
        s_View = std::make_unique<kstest::GLTestView>(64, 64);
        if (s_View->Created())
            ks::renderer::KSystem::GetInstance()->CreateShaderList();
        EmbeddedBytes("font.json");
        // The result is kept, and the tests assert it, so a failed load shows in each test that
        // needs the fonts.
        s_FontsLoaded = ks::font::KS_FontManager::GetInstance()->LoadFontSettingJSON();
    }
    static void TearDownTestSuite()
    {
        // The glyph pages of the four fonts are freed before the view and its context go away.
        for (int32_t id = 1; id <= 4; ++id)
            if (ks::font::KS_Font* font = Font(id))
                font->ClearFontTexture();
        s_View.reset();
    }

    static ks::font::KS_Font* Font(int32_t id) { return ks::font::KS_FontManager::GetInstance()->GetFont(id); }

    // One text with its language code and key.
    struct TableText {
        std::string code, key, text;
    };
    // Every key's text in every language, as the UI's string table gives it once the language
    // is set; a language the table lacks gives none.
    static std::vector<TableText> TableTexts()
    {
        std::vector<TableText> texts;
        ks::ui::KS_UIMain ui;
        ui.Reload_String("string.json");
        // If the table does not load, the list stays empty and the count and non-empty checks
        // fail.
        if (!ui.Get_String())
            return texts;
        for (const char* code : kStringLanguages) {
            ui.Set_Lang(code);
            ks::ui::KS_JsonRef* table = ui.Get_String();
            // An unknown language falls back to another branch, so this check skips any language
            // the table lacks.
            if (std::string(table->GetCurrentBranchName()) != code)
                continue;
            for (const std::string& key : StringKeys()) {
                const char* found = table->Get_char(key.c_str(), table->GetCurrentBranch());
                // A missing key is recorded as empty text, so the non-empty check reports it.
                texts.push_back({code, key, found ? found : ""});
            }
        }
        return texts;
    }

    inline static std::unique_ptr<kstest::GLTestView> s_View;
    inline static bool s_FontsLoaded = false;
};

TEST_F(FontAndStrings, FourFontsOfTheBoldKoreanFace)
{
    ASSERT_TRUE(s_FontsLoaded);
    const struct {
        int32_t id;
        const char* name;
        int32_t size, outline;
    } fonts[] = {{1, "UI Font", 16, 3}, {2, "GUI 16", 16, 1}, {3, "GUI 20", 20, 1}, {4, "GUI 15", 15, 1}};
    for (const auto& f : fonts) {
        ks::font::KS_Font* font = Font(f.id);
        ASSERT_NE(font, nullptr) << f.id;
        EXPECT_EQ(font->m_Name, f.name);
        ASSERT_EQ(font->m_Faces.size(), 1u) << f.name;
        const ks::font::KSS_FontFace* face = font->m_Faces[0];
        EXPECT_EQ(face->m_FaceIdx, 0) << f.name;
        EXPECT_EQ(face->m_SizeH, f.size) << f.name;
        EXPECT_EQ(face->m_Dpi, 96) << f.name;
        EXPECT_EQ(face->m_Outline, f.outline) << f.name;
        EXPECT_EQ(face->m_Bold, 0) << f.name;
        EXPECT_EQ(face->m_Blur, 0) << f.name;
        ASSERT_NE(face->m_Face, nullptr) << f.name;
        EXPECT_STREQ(face->m_Face->family_name, "Noto Sans CJK KR") << f.name;
        EXPECT_STREQ(face->m_Face->style_name, "Bold") << f.name;
    }
    EXPECT_EQ(Font(5), nullptr);
}

TEST_F(FontAndStrings, EveryLanguageHasEveryKeyAndFallsBackToEnglish)
{
    const std::vector<TableText> texts = TableTexts();
    // One text for each language and key means no listed language was skipped.
    EXPECT_EQ(texts.size(), std::size(kStringLanguages) * StringKeys().size());
    for (const TableText& t : texts)
        EXPECT_FALSE(t.text.empty()) << t.code << " " << t.key;

    ks::ui::KS_UIMain ui;
    ui.Reload_String("string.json");
    ASSERT_NE(ui.Get_String(), nullptr);
    // A code the table has no branch for must fall back to "en".
    ui.Set_Lang("fr");
    EXPECT_EQ(std::string(ui.Get_String()->GetCurrentBranchName()), "en");
}

// Every tag of every text is one the layout reads, opened and closed in pairs; every other
// character, in every language, is drawn by a glyph of the face the fonts use.
TEST_F(FontAndStrings, EveryTagParsesAndEveryCharacterHasAGlyph)
{
    ASSERT_TRUE(s_FontsLoaded);
    ASSERT_NE(Font(1), nullptr);
    // Glyphs are checked in font 1's face; the font test checks that all four fonts are of the
    // same family and style.
    FT_Face face = Font(1)->m_Faces[0]->m_Face;
    const std::vector<TableText> texts = TableTexts();
    ASSERT_FALSE(texts.empty());
    for (const TableText& t : texts) {
        const std::string& text = t.text;
        const std::string& code = t.code;
        const std::string& key = t.key;
        std::string plain;
        std::vector<std::string> open;
        // Bytes outside tags are copied one at a time, so multibyte UTF-8 reaches plain whole;
        // each tag is parsed and skipped by its m_Length.
        for (size_t i = 0; i < text.size();) {
            if (text[i] != '<') {
                plain += text[i++];
                continue;
            }
            ks::font::KSS_FontTag tag;
            ks::font::KS_Font::ParseTag(tag, text.c_str() + i, static_cast<int32_t>(text.size() - i));
            // A length of 0 means the tag did not parse. Stopping here also keeps i += 0 from
            // looping forever.
            ASSERT_GT(tag.m_Length, 0) << code << " " << key << " at " << i;
            EXPECT_EQ(tag.m_Name, "color") << code << " " << key;
            if (tag.m_IsOpen) {
                // An open tag's value must be six characters long. The names form a stack, each
                // close pops one, and an empty stack at the end means every tag was closed.
                EXPECT_EQ(tag.m_Value.size(), 6u) << code << " " << key << ": " << tag.m_Value;
                open.push_back(tag.m_Name);
            } else {
                ASSERT_FALSE(open.empty()) << code << " " << key << ": a close without an open tag";
                open.pop_back();
            }
            i += static_cast<size_t>(tag.m_Length);
        }
        EXPECT_TRUE(open.empty()) << code << " " << key << ": a tag left open";
        std::vector<uint32_t> points;
        ASSERT_TRUE(CodePoints(plain, points)) << code << " " << key;
        std::set<uint32_t> missing;
        for (uint32_t point : points)
            if (point != '\n' && FT_Get_Char_Index(face, point) == 0)
                missing.insert(point);
        EXPECT_TRUE(missing.empty()) << code << " " << key << ": " << missing.size()
                                     << " characters without a glyph, the first U+" << std::hex
                                     << (missing.empty() ? 0 : *missing.begin());
    }
}

namespace {

// A String unit of the scene with its node's size.
struct SceneText {
    // The node path used in trace messages.
    std::string path;
    // The node's String branch, which the unit loads from.
    KSS_Branch* block;
    float width, height;
};

// Walks the tree depth first. It records each node that has a String branch, with the size from
// its Mesh branch, then descends into the Child List with the path extended by each child's key,
// e.g. "main_bg/<key>".
void SceneTexts(KS_Json& scene, KSS_Branch* node, const std::string& path, std::vector<SceneText>& texts)
{
    KSS_Branch* mesh = scene.FindBranch("Mesh", node);
    if (KSS_Branch* block = scene.FindBranch("String", node))
        texts.push_back({path, block, FloatValue(scene, "Size x", mesh), FloatValue(scene, "Size y", mesh)});
    if (KSS_Branch* list = scene.FindBranch("Child List", node))
        for (const auto& member : list->m_list)
            SceneTexts(scene, member.Child(), path + "/" + std::string(member.m_Key), texts);
}

}  // namespace

// Every text of the scene in every language, laid out by its String unit in its node's box: a
// single line keeps the whole text (the layout drops what does not fit), no line overflows the
// box unless the unit shrinks it (and then by no more than half), and the lines fit the height.
TEST_F(FontAndStrings, EveryTextFitsItsNodeInEveryLanguage)
{
    ASSERT_TRUE(s_View->Created());
    ASSERT_TRUE(s_View->MakeCurrent());
    ASSERT_TRUE(s_FontsLoaded);
    KS_Json scene;
    ASSERT_TRUE(LoadEmbeddedJson(scene, "main_install.kss"));
    std::vector<SceneText> texts;
    SceneTexts(scene, scene.FindBranch("main_bg", scene.GetRoot()), "main_bg", texts);
    // More than 30 texts shows that the walk reached the scene's nodes.
    ASSERT_GT(texts.size(), 30u);

    ks::ui::KS_UIMain ui;
    ui.Reload_String("string.json");
    ASSERT_NE(ui.Get_String(), nullptr);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (const char* code : kStringLanguages) {
        ui.Set_Lang(code);
        for (const SceneText& text : texts) {
            SCOPED_TRACE(std::string(code) + " " + text.path);
            ks::ui::KS_UI_Unit_String unit;
            // The unit loads from the current branch, so the String block must be made current
            // first.
            ASSERT_TRUE(scene.SetCurrentBranch(text.block));
            unit.Load(&scene);
            if (unit.Get_renderText().empty())
                continue;  // set by the scripts
            ks::font::KS_Font* font = Font(unit.Get_FontID());
            ASSERT_NE(font, nullptr) << "font " << unit.Get_FontID();
            // The text is laid out in the node's box, the same width and height that the checks
            // below use.
            ASSERT_TRUE(unit.Layout(white, text.width, 0.0f, 0.0f, text.width, text.height));
            const uint32_t flags = unit.Get_Option();
            const bool shrinks = (flags & (ks::font::FONT_SHRINK_X | ks::font::FONT_SHRINK_Y)) != 0;
            if (!unit.Get_MultiLine()) {
                // A single line must equal the whole display text, since layout drops what does
                // not fit; any difference means the text was cut.
                ASSERT_EQ(unit.m_Lines.size(), 1u);
                EXPECT_EQ(unit.m_Lines[0], unit.Get_DisplayText()) << "the text is cut";
            }
            for (const std::string& line : unit.m_Lines) {
                const float width = font->MeasureText(line.c_str(), flags | ks::font::FONT_OUTLINE,
                                                      unit.Get_textSize(), 1.0f, unit.Get_extraSpacing())
                                        .first;
                // A shrinking unit may measure up to twice the box, e.g. 200 for a box 100 wide,
                // which is a shrink to no less than half; otherwise only 0.5 of rounding is
                // allowed.
                if (shrinks)
                    EXPECT_LE(width, text.width * 2.0f) << "shrunk below half: " << line;
                else
                    EXPECT_LE(width, text.width + 0.5f) << line;
            }
            EXPECT_LE(unit.Get_textSize(), text.height);
            // The lines stacked at yStep must fit the height, e.g. 3 lines at yStep 20 need a
            // height of at least 59.5.
            EXPECT_LE(static_cast<float>(unit.m_Lines.size() * static_cast<uint32_t>(unit.Get_yStep())),
                      text.height + 0.5f)
                << unit.m_Lines.size() << " lines";
        }
    }
}
