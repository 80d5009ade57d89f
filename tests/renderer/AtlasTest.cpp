// Atlas descriptions and "pack_" companions from files the tests write, with their pages,
// sprites and the file textures that show them.
#include "renderer/KS_AtlasManager.h"
#include "renderer/KS_FileTextureManager.h"
#include "renderer/TextureAccess.h"

#include "support/RendererTest.h"
#include "base/PathKey.h"
#include "support/LogCapture.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

using kstest::LogCapture;
using kstest::MadSprite;
using kstest::MadText;
using kstest::Pattern;
using namespace ks::renderer;

namespace {

// Every test reaches the same manager through this accessor. That is why sprite names carry a
// per-test prefix (load_, cap_, wins_ and so on) and each test unloads every list it obtains
// before it ends.
KS_AtlasManager* Atlases() { return KS_AtlasManager::Get_AtlasManager(); }

// Builds the key the manager keeps in a page's m_ID and accepts in Find, so a test can name a page
// by its image or companion path.
int64_t KeyOf(const std::string& path)
{
    return ks::base::MakePathKey(path.c_str(), static_cast<int32_t>(path.size()));
}

}  // namespace

// Uses the fixture's m_Folder and helpers. WriteMad stores description text as raw bytes in that
// folder and returns the full path. A failed write is reported, and the test goes on to fail at
// the load that follows.
class AtlasFiles : public kstest::RendererTest {
protected:
    std::string WriteMad(const std::string& name, const std::string& text)
    {
        const std::string path = m_Folder.File(name);
        EXPECT_TRUE(kstest::WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end())));
        return path;
    }
};

// The sprite fields in order are name, left, top, right, bottom, srcX, srcY, srcWidth and
// srcHeight, with eight optional convex values. For example, load_a on a 200x100 page gives
// texture coordinates 20/200=0.1, 10/100=0.1, 60/200=0.3 and 50/100=0.5.
TEST_F(AtlasFiles, DescriptionLoadsOnceWithItsPagesAndSprites)
{
    const std::string first = m_Folder.File("ui_first.png");
    const std::string second = m_Folder.File("ui_second.png");
    const std::string path = WriteMad(
        "ui.mad", MadText(200, 100, {first, second},
                          {{{"load_a", 20, 10, 60, 50, 1, 2, 44, 48},
                            {"", 0, 0, 1, 1},  // no name: skipped
                            {"load_b", 0, 50, 100, 100, 0, 0, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}}},
                           {{"load_c", 5, 5, 15, 25}}}));
    ASSERT_TRUE(Atlases()->LoadAtlas(path.c_str()));
    KS_AtlasManager::PageList* pages = Atlases()->GetAtlas(path.c_str());
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->size(), 2u);
    KS_Atlas* page0 = pages->front();
    KS_Atlas* page1 = pages->back();
    EXPECT_EQ(page0->m_Name, first);
    EXPECT_EQ(page0->m_ID, KeyOf(first));
    // A single load holds one reference on each page.
    EXPECT_EQ(page0->m_RefCount, 1);
    EXPECT_EQ(page0->m_Width, 200.0f);
    EXPECT_EQ(page0->m_Height, 100.0f);
    // Page 0 lists three sprites, but the one with an empty name is dropped, leaving two.
    EXPECT_EQ(page0->m_Sprites.size(), 2u);
    EXPECT_EQ(page1->m_Name, second);

    const KSS_AtlasSprite* a = Atlases()->FindSprite("load_a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, page0->m_Sprites.at("load_a"));
    EXPECT_EQ(a->m_Name, "load_a");
    EXPECT_EQ(a->m_Left, 20);
    EXPECT_EQ(a->m_Bottom, 50);
    EXPECT_FLOAT_EQ(a->m_TexLeft, 0.1f);
    EXPECT_FLOAT_EQ(a->m_TexTop, 0.1f);
    EXPECT_FLOAT_EQ(a->m_TexRight, 0.3f);
    EXPECT_FLOAT_EQ(a->m_TexBottom, 0.5f);
    EXPECT_EQ(a->m_SrcX, 1);
    EXPECT_EQ(a->m_SrcY, 2);
    EXPECT_EQ(a->m_SrcWidth, 44);
    EXPECT_EQ(a->m_SrcHeight, 48);
    EXPECT_FALSE(a->m_Rotated);
    // load_a gives no convex values and comes out with this default pattern. Its width (60-20) and
    // its height (50-10) are both 40. load_b keeps the eight values it was given.
    const int defaults[8] = {0, 40, 0, 40, 0, 40, 0, 40};
    const int given[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const KSS_AtlasSprite* b = Atlases()->FindSprite("load_b");
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(a->m_Convex[i], defaults[i]) << i;
        EXPECT_EQ(b->m_Convex[i], given[i]) << i;
    }
    // The image returned is the page that holds the sprite: load_c sits on page 1, so the answer
    // is the second image.
    EXPECT_STREQ(Atlases()->FindSpriteImage("load_c"), second.c_str());
    EXPECT_EQ(Atlases()->FindSprite("missing"), nullptr);
    EXPECT_EQ(Atlases()->FindSpriteImage("missing"), nullptr);

    // Loaded already: the file is not read again.
    std::remove(path.c_str());
    // The description file is gone, yet the load succeeds and the same list comes back.
    // Descriptions are kept by path.
    EXPECT_TRUE(Atlases()->LoadAtlas(path.c_str()));
    EXPECT_EQ(Atlases()->GetAtlas(path.c_str()), pages);

    // Unloading removes the sprites from the engine-wide lookups and the page from Find. A second
    // unload of the same list returns false.
    EXPECT_TRUE(Atlases()->UnloadAtlas(pages));
    EXPECT_EQ(Atlases()->FindSprite("load_a"), nullptr);
    EXPECT_EQ(Atlases()->FindSpriteImage("load_c"), nullptr);
    EXPECT_EQ(Atlases()->Find(KeyOf(first)), nullptr);
    EXPECT_FALSE(Atlases()->UnloadAtlas(pages));
}

// When no images are given, page images are named after the description: its folder and stem, then
// "_" and the page index, then ".png". A bare relative name yields a bare image name.
TEST_F(AtlasFiles, DefaultPageImagesFollowTheDescriptionsName)
{
    const std::vector<std::vector<MadSprite>> pages = {{{"default_a", 0, 0, 1, 1}}, {{"default_b", 0, 0, 1, 1}}};
    const std::string inFolder = WriteMad("menu.mad", MadText(8, 8, {}, pages));
    // Relative to the working folder, without a directory part.
    const std::string bare = "bare_" + std::to_string(GetCurrentProcessId()) + ".mad";
    const std::string text = MadText(8, 8, {}, {{{"default_c", 0, 0, 1, 1}}});
    // Written into the working folder and removed at the end of the test.
    ASSERT_TRUE(kstest::WriteBytes(bare, std::vector<uint8_t>(text.begin(), text.end())));
    struct Case {
        std::string mad;
        std::vector<std::string> images;
    } cases[] = {
        {inFolder, {m_Folder.File("menu_0.png"), m_Folder.File("menu_1.png")}},
        {bare, {"bare_" + std::to_string(GetCurrentProcessId()) + "_0.png"}},
    };
    for (const Case& c : cases) {
        // GetAtlas loads a description that is not loaded yet, so no LoadAtlas call is needed
        // first.
        KS_AtlasManager::PageList* list = Atlases()->GetAtlas(c.mad.c_str());
        ASSERT_NE(list, nullptr) << c.mad;
        std::vector<std::string> names;
        for (KS_Atlas* page : *list)
            names.push_back(page->m_Name);
        EXPECT_EQ(names, c.images);
        Atlases()->UnloadAtlas(list);
    }
    std::remove(bare.c_str());
}

// Fifty-one pages are described. Page 0 holds its own sprite plus 501 more, which is 502 in all.
// The load caps these at 50 pages and 500 sprites per page.
TEST_F(AtlasFiles, AtMostFiftyPagesOfFiveHundredSprites)
{
    std::vector<std::vector<MadSprite>> pages(51);
    for (int p = 0; p < 51; ++p)
        pages[p].push_back({"cap_page" + std::to_string(p), 0, 0, 1, 1});
    for (int i = 0; i < 501; ++i)
        pages[0].push_back({"cap_sprite" + std::to_string(i), i, 0, i + 1, 1});
    std::vector<std::string> images;
    for (int p = 0; p < 51; ++p)
        images.push_back(m_Folder.File("cap_" + std::to_string(p) + ".png"));
    const std::string path = WriteMad("caps.mad", MadText(1024, 16, images, pages));
    KS_AtlasManager::PageList* list = Atlases()->GetAtlas(path.c_str());
    ASSERT_NE(list, nullptr);
    // Pages 0 to 49 are kept, so the sprite of page 49 is found and the sprite of page 50 is not.
    EXPECT_EQ(list->size(), 50u);
    EXPECT_NE(Atlases()->FindSprite("cap_page49"), nullptr);
    EXPECT_EQ(Atlases()->FindSprite("cap_page50"), nullptr);
    // Page 0 holds its own sprite first, so 499 of the others fit.
    EXPECT_EQ(list->front()->m_Sprites.size(), 500u);
    EXPECT_NE(Atlases()->FindSprite("cap_sprite498"), nullptr);
    EXPECT_EQ(Atlases()->FindSprite("cap_sprite499"), nullptr);
    Atlases()->UnloadAtlas(list);
}

// Two descriptions that name the same image share one page object, and that page counts a
// reference for each.
TEST_F(AtlasFiles, DescriptionsShareAPageImage)
{
    const std::string shared = m_Folder.File("shared_page.png");
    const std::string a = WriteMad("share_a.mad", MadText(10, 10, {shared}, {{{"share_a", 0, 0, 5, 5}}}));
    const std::string b = WriteMad("share_b.mad", MadText(10, 10, {shared}, {{{"share_b", 5, 5, 10, 10}}}));
    KS_AtlasManager::PageList* first = Atlases()->GetAtlas(a.c_str());
    KS_AtlasManager::PageList* second = Atlases()->GetAtlas(b.c_str());
    ASSERT_TRUE(first && second);
    KS_Atlas* page = first->front();
    EXPECT_EQ(second->front(), page);
    EXPECT_EQ(page->m_RefCount, 2);
    EXPECT_NE(Atlases()->FindSprite("share_a"), nullptr);
    EXPECT_NE(Atlases()->FindSprite("share_b"), nullptr);

    ASSERT_TRUE(Atlases()->UnloadAtlas(first));
    // The first unload only lowers the count to 1. The page stays listed under its image key.
    EXPECT_EQ(Atlases()->Find(KeyOf(shared)), page);
    EXPECT_EQ(page->m_RefCount, 1);
    // The page is still listed by the other description: its sprites stay findable.
    EXPECT_NE(Atlases()->FindSprite("share_b"), nullptr);
    EXPECT_STREQ(Atlases()->FindSpriteImage("share_b"), shared.c_str());

    ASSERT_TRUE(Atlases()->UnloadAtlas(second));
    // The last reference goes, so the page leaves Find and the sprites of both descriptions
    // disappear.
    EXPECT_EQ(Atlases()->Find(KeyOf(shared)), nullptr);
    EXPECT_EQ(Atlases()->FindSprite("share_a"), nullptr);
    EXPECT_EQ(Atlases()->FindSprite("share_b"), nullptr);
}

// Both descriptions define "wins". The lookup answers with the one loaded later, together with its
// page image.
TEST_F(AtlasFiles, LastLoadedSpriteOfANameWins)
{
    const std::string imageA = m_Folder.File("wins_a.png");
    const std::string imageB = m_Folder.File("wins_b.png");
    KS_AtlasManager::PageList* a =
        Atlases()->GetAtlas(WriteMad("wins_a.mad", MadText(10, 10, {imageA}, {{{"wins", 1, 1, 2, 2}}})).c_str());
    KS_AtlasManager::PageList* b =
        Atlases()->GetAtlas(WriteMad("wins_b.mad", MadText(10, 10, {imageB}, {{{"wins", 3, 3, 4, 4}}})).c_str());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Atlases()->FindSprite("wins"), b->front()->m_Sprites.at("wins"));
    EXPECT_STREQ(Atlases()->FindSpriteImage("wins"), imageB.c_str());
    Atlases()->UnloadAtlas(a);
    Atlases()->UnloadAtlas(b);
}

// Each broken description must fail, log its message prefixed with the method name, and leave no
// entry behind. Rewriting the same path with good text then loads.
TEST_F(AtlasFiles, RefusedDescriptionsAreLoggedAndTriedAgain)
{
    const std::string page = m_Folder.File("refused.png");
    const std::string good = MadText(4, 4, {page}, {{{"refused_ok", 0, 0, 1, 1}}});
    struct Case {
        const char* name;
        // A null text makes the "missing" case write no file, so opening it fails.
        const char* text;  // null: no file
        const char* message;
    } cases[] = {
        {"missing", nullptr, "Failed to open mad [%s]"},
        {"short", "{}", "Invalid Header [%s]"},
        {"version 0", R"({"MAD":0, "ATLASES":{"0":[]}})", "Failed to find atlas chunk [%s]"},
        {"version null", R"({"MAD":null, "ATLASES":{"0":[]}})", "Failed to find atlas chunk [%s]"},
        {"no version", R"({"WIDTH":4, "ATLASES":{"0":[]}})", "Failed to find atlas chunk [%s]"},
        {"no pages", R"({"MAD":2, "WIDTH":4})", "Failed to find atlas chunk [%s]"},
    };
    for (const Case& c : cases) {
        const std::string path = m_Folder.File(std::string("refused_") + c.name + ".mad");
        if (c.text) {
            // The "short" text "{}" fails the header check. A MAD version of 0, null or absent, or
            // a missing ATLASES chunk, all log the same message.
            ASSERT_TRUE(kstest::WriteBytes(path, std::vector<uint8_t>(c.text, c.text + strlen(c.text))));
        }
        LogCapture log;
        EXPECT_FALSE(Atlases()->LoadAtlas(path.c_str())) << c.name;
        EXPECT_EQ(Atlases()->GetAtlas(path.c_str()), nullptr) << c.name;
        char line[512];
        // The expected message puts the description path in place of %s, matching the logged line.
        std::snprintf(line, sizeof(line), c.message, path.c_str());
        EXPECT_NE(log.Take().find(std::string("[ks::renderer::KS_AtlasManager::LoadAtlas] ") + line + "\n"),
                  std::string::npos)
            << c.name;
        // Nothing is cached for a refused path, so the next GetAtlas reads the mended file instead
        // of returning a remembered failure.
        EXPECT_EQ(Atlases()->m_Descriptions.count(path), 0u) << c.name;

        // Nothing was kept: the mended file loads.
        ASSERT_TRUE(kstest::WriteBytes(path, std::vector<uint8_t>(good.begin(), good.end())));
        KS_AtlasManager::PageList* list = Atlases()->GetAtlas(path.c_str());
        ASSERT_NE(list, nullptr) << c.name;
        Atlases()->UnloadAtlas(list);
    }
}

TEST_F(AtlasFiles, TextStartingWithMadNeedsNoVersion)
{
    // MadText is given null as its last argument, and the text is prefixed with "MAD". Without
    // that prefix, a null MAD value is refused in the test above.
    const std::string text = "MAD" + MadText(4, 4, {m_Folder.File("mad.png")}, {{{"versionless", 0, 0, 2, 2}}}, "null");
    KS_AtlasManager::PageList* list = Atlases()->GetAtlas(WriteMad("versionless.mad", text).c_str());
    ASSERT_NE(list, nullptr);
    EXPECT_NE(Atlases()->FindSprite("versionless"), nullptr);
    Atlases()->UnloadAtlas(list);
}

// The width is -5 and the height is 0, so both divisors fall to 1. The stored width is 0, and
// texture coordinates equal the pixel values: left 3 stays 3.0 and bottom 9 stays 9.0.
TEST_F(AtlasFiles, SizesBelowOneDivideByOne)
{
    KS_AtlasManager::PageList* list = Atlases()->GetAtlas(
        WriteMad("negative.mad", MadText(-5, 0, {m_Folder.File("negative.png")}, {{{"negative", 3, 4, 7, 9}}})).c_str());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->front()->m_Width, 0.0f);
    const KSS_AtlasSprite* sprite = Atlases()->FindSprite("negative");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->m_TexLeft, 3.0f);
    EXPECT_EQ(sprite->m_TexTop, 4.0f);
    EXPECT_EQ(sprite->m_TexRight, 7.0f);
    EXPECT_EQ(sprite->m_TexBottom, 9.0f);
    Atlases()->UnloadAtlas(list);
}

TEST_F(AtlasFiles, PagesAreReleasedFrontToBack)
{
    std::vector<std::string> images;
    std::vector<std::vector<MadSprite>> pages;
    for (int p = 0; p < 3; ++p) {
        images.push_back(m_Folder.File("order_" + std::to_string(p) + ".png"));
        pages.push_back({{"order_" + std::to_string(p), 0, 0, 1, 1}});
    }
    KS_AtlasManager::PageList* list = Atlases()->GetAtlas(WriteMad("order.mad", MadText(4, 4, images, pages)).c_str());
    ASSERT_NE(list, nullptr);
    const std::vector<ks::base::K_ObjectBase*> loaded(list->begin(), list->end());
    // Emptying the free list first lets m_FreeStack afterwards hold exactly the three released
    // pages, so their order can be compared with the list.
    Atlases()->FlushFreeList();
    ASSERT_TRUE(Atlases()->UnloadAtlas(list));
    // Each released page was cached in turn.
    EXPECT_EQ(Atlases()->m_FreeStack, loaded);
    // Released pages are cached with their sprite maps emptied.
    for (ks::base::K_ObjectBase* page : loaded)
        EXPECT_TRUE(static_cast<KS_Atlas*>(page)->m_Sprites.empty());
}

// The texture is loaded by path before any description names its image. A description loaded later
// still finds that texture and links its page to it.
TEST_F(AtlasFiles, PageImageLoadedFirstIsLinkedAndUploadedAgain)
{
    const std::vector<uint8_t> image = Pattern(4, 4, 12);
    const std::string png = WritePng("linked.png", 4, 4, image);
    KS_FileTexture* texture = KS_FileTextureManager::GetInstance()->GetTexture(png.c_str());
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->m_GLName, 0u);
    EXPECT_EQ(texture->m_Atlas, nullptr);

    // Marks the texture as last bound in slot 0, to check that linking clears the slot. A stale
    // entry there could let the next Bind be skipped.
    RenderGlobals().m_LastBound[0] = texture;
    KS_AtlasManager::PageList* list =
        Atlases()->GetAtlas(WriteMad("linked.mad", MadText(4, 4, {png}, {{{"linked", 0, 0, 4, 4}}})).c_str());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(texture->m_Atlas, list->front());
    EXPECT_TRUE(texture->m_NeedsRecreate);
    // Linking drops the GL name and sets m_NeedsRecreate. The Bind below then uploads again, and
    // reading it back must give the same 4x4 pattern.
    EXPECT_EQ(texture->m_GLName, 0u);
    EXPECT_EQ(RenderGlobals().m_LastBound[0], nullptr);
    texture->Bind();
    EXPECT_TRUE(kstest::SameImage("relinked", kstest::ReadTexture(texture->m_GLName, 4, 4), image, 4, 4));

    // The page's last reference unlinks it from the texture.
    Atlases()->UnloadAtlas(list);
    EXPECT_EQ(texture->m_Atlas, nullptr);
    // ReleaseTexture takes a KS_Texture pointer by reference, so the file texture is passed
    // through a copy of that type.
    KS_Texture* held = texture;
    ReleaseTexture(held);
}

// A sprite name given to LoadTextureAndAtlas or GetTexture resolves to the texture of its page
// image. That is the same object as the one fetched by path.
TEST_F(AtlasFiles, SpriteNameGivesItsPageTexture)
{
    const std::vector<uint8_t> image = Pattern(8, 8, 2);
    const std::string png = WritePng("sprites.png", 8, 8, image);
    KS_AtlasManager::PageList* list =
        Atlases()->GetAtlas(WriteMad("sprites.mad", MadText(8, 8, {png}, {{{"sprite_icon", 0, 0, 4, 4}}})).c_str());
    ASSERT_NE(list, nullptr);
    KS_Texture* bySprite = nullptr;
    ASSERT_TRUE(LoadTextureAndAtlas("sprite_icon", bySprite));
    EXPECT_EQ(bySprite->m_Name, png);
    EXPECT_EQ(bySprite->m_Atlas, list->front());
    KS_FileTexture* byPath = KS_FileTextureManager::GetInstance()->GetTexture(png.c_str());
    EXPECT_EQ(byPath, bySprite);
    // One reference comes from the sprite-name load and one from the path lookup. The GetTexture
    // by sprite name adds another, and the three releases below match these three gets.
    EXPECT_EQ(byPath->m_RefCount, 2);
    KS_Texture* again = KS_FileTextureManager::GetInstance()->GetTexture("sprite_icon");
    EXPECT_EQ(again, bySprite);
    KS_Texture* held = byPath;
    ReleaseTexture(held);
    ReleaseTexture(again);
    ReleaseTexture(bySprite);
    Atlases()->UnloadAtlas(list);
}

// For pack_ui.png, the page is described by pack_ui.json in the same folder, and the page takes
// the JSON path as its name and key.
TEST_F(AtlasFiles, PackCompanionDescribesOnePage)
{
    const std::string png = WritePng("pack_ui.png", 4, 4, Pattern(4, 4));
    const std::string json = m_Folder.File("pack_ui.json");
    // A frame gives x, y, w and h, so right is x+w and bottom is y+h. For "turned", rotated true
    // swaps w and h in the texture coordinates: right is (10+40)/100=0.5 and bottom is
    // (20+30)/100=0.5, while m_Right stays 40 and m_Bottom stays 60. "bare" keeps its rectangle at
    // the top level and has no sourceSize, so its source size is 0.
    const std::string text = R"({"frames":{
        "turned":{"frame":{"x":10,"y":20,"w":30,"h":40},"rotated":true,"sourceSize":{"w":31,"h":41}},
        "upright":{"frame":{"x":0,"y":50,"w":20,"h":10},"rotated":false,"sourceSize":{"w":20,"h":10}},
        "bare":{"x":5,"y":6,"w":7,"h":8,"rotated":false}},
        "meta":{"size":{"w":100,"h":100}}})";
    ASSERT_TRUE(kstest::WriteBytes(json, std::vector<uint8_t>(text.begin(), text.end())));

    KS_Texture* texture = nullptr;
    ASSERT_TRUE(LoadTextureAndAtlas(png.c_str(), texture));
    KS_Atlas* page = texture->m_Atlas;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_Name, json);
    EXPECT_EQ(page->m_ID, KeyOf(json));
    EXPECT_EQ(page->m_Width, 100.0f);
    ASSERT_EQ(page->m_Sprites.size(), 3u);
    struct Case {
        const char* name;
        int left, top, right, bottom;
        bool rotated;
        float uv[4];
        int srcWidth, srcHeight;
    } cases[] = {
        {"turned", 10, 20, 40, 60, true, {0.1f, 0.2f, 0.5f, 0.5f}, 31, 41},
        {"upright", 0, 50, 20, 60, false, {0.0f, 0.5f, 0.2f, 0.6f}, 20, 10},
        {"bare", 5, 6, 12, 14, false, {0.05f, 0.06f, 0.12f, 0.14f}, 0, 0},
    };
    for (const Case& c : cases) {
        const KSS_AtlasSprite* s = page->m_Sprites.at(c.name);
        EXPECT_EQ(s->m_Left, c.left) << c.name;
        EXPECT_EQ(s->m_Top, c.top) << c.name;
        EXPECT_EQ(s->m_Right, c.right) << c.name;
        EXPECT_EQ(s->m_Bottom, c.bottom) << c.name;
        EXPECT_EQ(s->m_Rotated, c.rotated) << c.name;
        EXPECT_FLOAT_EQ(s->m_TexLeft, c.uv[0]) << c.name;
        EXPECT_FLOAT_EQ(s->m_TexTop, c.uv[1]) << c.name;
        EXPECT_FLOAT_EQ(s->m_TexRight, c.uv[2]) << c.name;
        EXPECT_FLOAT_EQ(s->m_TexBottom, c.uv[3]) << c.name;
        EXPECT_EQ(s->m_SrcWidth, c.srcWidth) << c.name;
        EXPECT_EQ(s->m_SrcHeight, c.srcHeight) << c.name;
        // Companion sprites stay out of the engine-wide lookups.
        EXPECT_EQ(Atlases()->FindSprite(c.name), nullptr) << c.name;
    }

    // Loaded once: the next caller gets the same page.
    KS_Atlas* again = Atlases()->LoadPackAtlas(png.c_str());
    EXPECT_EQ(again, page);
    // The repeat load returns the cached page and adds a reference. Each of the two ReleaseAtlas
    // calls below gives one back, and after both the page is no longer found by its key.
    EXPECT_EQ(page->m_RefCount, 2);
    // A name without the pack_ prefix, a pack_ image with no companion file, and an empty path all
    // give null.
    EXPECT_EQ(Atlases()->LoadPackAtlas(m_Folder.File("plain.png").c_str()), nullptr);
    EXPECT_EQ(Atlases()->LoadPackAtlas(m_Folder.File("pack_none.png").c_str()), nullptr);
    EXPECT_EQ(Atlases()->LoadPackAtlas(""), nullptr);

    Atlases()->ReleaseAtlas(again);
    Atlases()->ReleaseAtlas(page);
    EXPECT_EQ(Atlases()->Find(KeyOf(json)), nullptr);
    ReleaseTexture(texture);
}
