// The picture units on real textures and a test-made atlas: Color with the colour table, Texture
// and Mask frames (adding, selecting, deleting, lazy loading, atlases, the load directory) and
// their blocks, and the WT unit's texture and upload state.
#include "file/KS_Json.h"
#include "renderer/KS_AtlasManager.h"
#include "renderer/KS_FileTextureManager.h"
#include "renderer/KS_Texture.h"
#include "renderer/KS_WritableTexManager.h"
#include "ui/KS_UIColor.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UIModelManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/LoadDir.h"

#include "support/RendererTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "UnitBlocks.h"

using namespace ks::ui;
using ks::file::KS_Json;

namespace {

using unittest::BlockText;

// A unit read from its block, positioned as the node reader does.
void LoadBlock(KS_UI_Unit& unit, const std::string& text)
{
    unittest::LoadBlock(unit, text, kUnitBlockNames[unit.GetType()]);
}

std::vector<float> UV(const KSS_TexFrame* frame) { return {frame->m_UV[0], frame->m_UV[1], frame->m_UV[2], frame->m_UV[3]}; }

const float kQuarter[4] = {0.25f, 0.25f, 0.75f, 0.75f};

// Pictures in a scratch folder: a 24 x 10 image (a 32 x 16 texture), two 8 x 8 ones and a
// sprite page "spr0" .. "spr63".
class PictureUnits : public kstest::RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        wide = WritePng("wide.png", 24, 10, kstest::Pattern(24, 10));
        a = WritePng("a.png", 8, 8, kstest::Pattern(8, 8, 2));
        b = WritePng("b.png", 8, 8, kstest::Pattern(8, 8, 3));
        mad = kstest::WriteSpritePage(m_Folder, "spr");
        ASSERT_FALSE(mad.empty());
        Set_Load_Dir(nullptr);
    }
    void TearDown() override { Set_Load_Dir(nullptr); }

    // Folder-relative name of a file written here.
    std::string Name(const std::string& path) const { return path.substr(m_Folder.Path().size() + 1); }

    std::string wide, a, b, mad;
};

}  // namespace

TEST_F(PictureUnits, AddTakesTheImagesShareOrItsSprite)
{
    KS_UI_Unit_Tex tex;
    tex.Add(wide.c_str());
    tex.Add((m_Folder.Path() + "/missing.png").c_str());  // not added
    ASSERT_TRUE(tex.Set_Atlas(mad.c_str()));  // drops the frame: the sprites come from the atlas
    EXPECT_EQ(tex.GetCount(), 0);
    tex.Set_Atlas("");
    tex.Add(wide.c_str());
    tex.Add("spr9");
    ASSERT_EQ(tex.GetCount(), 2);
    const KSS_TexFrame* image = tex.m_Frames[0];
    EXPECT_FLOAT_EQ(image->m_ImageW, 24.0f);
    EXPECT_FLOAT_EQ(image->m_TexW, 32.0f);
    EXPECT_EQ(UV(image), (std::vector<float>{0, 0, 24.0f / 32.0f, 10.0f / 16.0f}));
    const ks::renderer::KSS_AtlasSprite* sprite = ks::renderer::KS_AtlasManager::Get_AtlasManager()->FindSprite("spr9");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(UV(tex.m_Frames[1]),
              (std::vector<float>{sprite->m_TexLeft, sprite->m_TexTop, sprite->m_TexRight, sprite->m_TexBottom}));
    // Add_Rect: the sprite's rectangle wins, else the given one.
    EXPECT_TRUE(tex.Add_Rect(a.c_str(), kQuarter));
    EXPECT_TRUE(tex.Add_Rect("spr9", kQuarter));
    EXPECT_FALSE(tex.Add_Rect((m_Folder.Path() + "/missing.png").c_str(), kQuarter));
    EXPECT_EQ(UV(tex.m_Frames[2]), (std::vector<float>{0.25f, 0.25f, 0.75f, 0.75f}));
    EXPECT_EQ(UV(tex.m_Frames[3]), UV(tex.m_Frames[1]));
    EXPECT_EQ(tex.GetCount(), 4);
    // A Mask never looks a sprite up.
    KS_UI_Unit_Mask mask;
    EXPECT_TRUE(mask.Add_Rect("spr9", kQuarter));
    EXPECT_FALSE(mask.Add_Rect((m_Folder.Path() + "/missing.png").c_str(), kQuarter));
    EXPECT_EQ(UV(mask.m_Frames[0]), (std::vector<float>{0.25f, 0.25f, 0.75f, 0.75f}));
    EXPECT_EQ(mask.GetCount(), 1);
}

TEST_F(PictureUnits, OptionLoadsOnlyTheSelectedFrame)
{
    KS_UI_Unit_Tex tex;
    tex.Set_Option(1);
    tex.Add(a.c_str());
    tex.Add(b.c_str());
    EXPECT_TRUE(tex.Add_Rect(wide.c_str(), kQuarter));  // the rectangle is ignored
    ASSERT_EQ(tex.GetCount(), 3);
    for (const KSS_TexFrame* frame : tex.m_Frames) {
        EXPECT_EQ(frame->m_Texture, nullptr);
        EXPECT_EQ(UV(frame), (std::vector<float>{0, 0, 1, 1}));
    }
    ks::renderer::KS_Texture* first = tex.Get_Texture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tex.m_Frames[0]->m_Texture, first);
    EXPECT_FLOAT_EQ(tex.m_Frames[0]->m_ImageW, 8.0f);
    tex.Select(2);
    EXPECT_EQ(tex.m_Frames[0]->m_Texture, nullptr) << "frame 0 gave its texture back";
    EXPECT_EQ(tex.m_Frames[2]->m_Texture, nullptr);
    ks::renderer::KS_Texture* third = tex.Get_Texture();
    ASSERT_NE(third, nullptr);
    EXPECT_FLOAT_EQ(tex.m_Frames[2]->m_TexW, 32.0f);
    EXPECT_EQ(UV(tex.m_Frames[2]), (std::vector<float>{0, 0, 1, 1})) << "not recomputed";
    tex.Select(2);  // the same frame: nothing
    EXPECT_EQ(tex.m_Frames[2]->m_Texture, third);
    tex.Select(3);  // past the frames: ignored
    EXPECT_EQ(tex.Get_Select(), 2);
    tex.Set_Select(7);  // stored unchecked, and read as nothing shown
    EXPECT_EQ(tex.Get_Texture(), nullptr);
}

TEST_F(PictureUnits, DelMovesTheTexturesSelectionButNotTheMasks)
{
    KS_UI_Unit_Tex tex;
    KS_UI_Unit_Mask mask;
    for (const std::string& file : {a, b, wide}) {
        tex.Add(file.c_str());
        mask.Add_Rect(file.c_str(), kQuarter);
    }
    tex.Select(2);
    mask.Select(2);
    mask.Select(3);  // not below Count: ignored
    EXPECT_EQ(mask.Get_Select(), 2);
    tex.Del(2);
    mask.Del(2);
    EXPECT_EQ(tex.Get_Select(), 1);
    EXPECT_EQ(tex.GetCount(), 2);
    EXPECT_EQ(mask.Get_Select(), 2);
    EXPECT_EQ(mask.SelectedFrame(), nullptr);
    tex.Del(5);
    tex.Del(-1);
    EXPECT_EQ(tex.GetCount(), 2);
    tex.Del(0);
    tex.Del(0);
    EXPECT_EQ(tex.GetCount(), 0);
    EXPECT_EQ(tex.Get_Select(), 0);
    EXPECT_EQ(tex.Get_Texture(), nullptr);
}

TEST_F(PictureUnits, SetAtlasKeepsFramesOnlyForAnEmptyName)
{
    KS_UI_Unit_Tex tex;
    KS_UI_Unit_Mask mask;
    tex.Add(a.c_str());
    tex.Add(b.c_str());
    tex.Select(1);
    mask.Add_Rect(a.c_str(), kQuarter);
    mask.Select(0);
    EXPECT_TRUE(tex.Set_Atlas(""));
    EXPECT_EQ(tex.GetCount(), 2);
    EXPECT_TRUE(tex.Set_Atlas(mad.c_str()));
    EXPECT_TRUE(mask.Set_Atlas(mad.c_str()));
    EXPECT_EQ(tex.GetCount(), 0);
    EXPECT_TRUE(tex.m_Frames.empty());
    EXPECT_EQ(tex.Get_Select(), 1) << "Select is not changed";
    EXPECT_STREQ(tex.Get_Atlas(), mad.c_str());
    EXPECT_EQ(mask.GetCount(), 0);
    // Update_Atlas puts back a sprite's rectangle that someone changed.
    tex.Add("spr3");
    const std::vector<float> sprite = UV(tex.m_Frames[0]);
    tex.m_Frames[0]->m_UV[0] = 0.5f;
    tex.Update_Atlas();
    EXPECT_EQ(UV(tex.m_Frames[0]), sprite);
    // Del_Texture: the frames stay without textures.
    tex.Del_Texture();
    EXPECT_EQ(tex.GetCount(), 1);
    EXPECT_EQ(tex.m_Frames[0]->m_Texture, nullptr);
}

// A node's Update_Atlas, after the atlas is read again with every sprite moved: the Texture and
// Mask frames of the node and of all its descendants take the new rectangles.
TEST_F(PictureUnits, NodeUpdateAtlasReadsTheSubtreesMovedSprites)
{
    KS_UIModelDrawManager* nodes = Get_UIModelDrawManager();
    auto node = [&](const char* name, KS_UIModelDraw* parent) {
        KS_UIModelDraw* made = nodes->New();
        EXPECT_TRUE(made->Create(Get_UIModelManager()->New(name)));
        if (parent)
            parent->Add_Child(made);
        return made;
    };
    KS_UIModelDraw* top = node("top", nullptr);
    KS_UIModelDraw* child = node("child", top);
    KS_UIModelDraw* grandchild = node("grandchild", child);
    auto* topTex = static_cast<KS_UI_Unit_Tex*>(top->m_Model->Add_Unit(UNIT_TEX));
    auto* childMask = static_cast<KS_UI_Unit_Mask*>(child->m_Model->Add_Unit(UNIT_MASK));
    auto* deepTex = static_cast<KS_UI_Unit_Tex*>(grandchild->m_Model->Add_Unit(UNIT_TEX));
    topTex->Set_Atlas(mad.c_str());
    topTex->Add("spr3");
    childMask->Set_Atlas(mad.c_str());
    ASSERT_TRUE(childMask->Add_Rect("spr5", kQuarter));
    deepTex->Set_Atlas(mad.c_str());
    deepTex->Add("spr60");
    ASSERT_EQ(topTex->GetCount(), 1);
    ASSERT_EQ(deepTex->GetCount(), 1);
    const std::vector<float> before = UV(topTex->m_Frames[0]);

    // The same page described again, sprite i where sprite 63 - i was.
    ks::renderer::KS_AtlasManager* atlases = ks::renderer::KS_AtlasManager::Get_AtlasManager();
    ASSERT_TRUE(atlases->UnloadAtlas(atlases->GetAtlas(mad.c_str())));
    std::vector<kstest::MadSprite> moved;
    for (int i = 0; i < 64; ++i) {
        const int x = (63 - i) % 8 * 8, y = (63 - i) / 8 * 8;
        moved.push_back({"spr" + std::to_string(i), x, y, x + 8, y + 8});
    }
    const std::string text = kstest::MadText(64, 64, {m_Folder.File("spr.png")}, {moved});
    ASSERT_TRUE(kstest::WriteBytes(mad, std::vector<uint8_t>(text.begin(), text.end())));
    ASSERT_NE(atlases->GetAtlas(mad.c_str()), nullptr);

    top->Update_Atlas();
    auto spriteUV = [&](const char* name) {
        const ks::renderer::KSS_AtlasSprite* sprite = atlases->FindSprite(name);
        EXPECT_NE(sprite, nullptr) << name;
        return sprite ? std::vector<float>{sprite->m_TexLeft, sprite->m_TexTop, sprite->m_TexRight, sprite->m_TexBottom}
                      : std::vector<float>();
    };
    EXPECT_EQ(UV(topTex->m_Frames[0]), spriteUV("spr3"));
    EXPECT_NE(UV(topTex->m_Frames[0]), before);
    EXPECT_EQ(UV(childMask->m_Frames[0]), spriteUV("spr5"));
    EXPECT_EQ(UV(deepTex->m_Frames[0]), spriteUV("spr60"));
    nodes->Del(top);
}

TEST_F(PictureUnits, TextureBlockRoundTripsAndSkipsMissingFrames)
{
    KS_UI_Unit_Tex tex;
    tex.SetCount(0);
    tex.Add_Rect(a.c_str(), kQuarter);
    tex.Add_Rect(b.c_str(), kQuarter);
    tex.Select(1);
    const std::string text = BlockText(tex);
    const std::string expected = std::string("{\r\n\t\"Texture\":{\r\n\t\t\"Type\":1,\r\n\t\t\"Count\":2,") +
                                 "\r\n\t\t\"Option\":0,\r\n\t\t\"Select\":1,\r\n\t\t\"MAD File\":\"\",";
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    KS_UI_Unit_Tex loaded;
    LoadBlock(loaded, text);
    EXPECT_EQ(BlockText(loaded), text) << "byte for byte";

    // Count 2 whose first file is missing: the second becomes frame 0; Select 1 is then past
    // the frames and stays 0.
    std::string missing = text;
    const std::string first = "\"0 Name\":\"" + a + "\"";
    ASSERT_NE(missing.find(first), std::string::npos);
    missing.replace(missing.find(first), first.size(), "\"0 Name\":\"" + m_Folder.File("gone.png") + "\"");
    KS_UI_Unit_Tex skipped;
    LoadBlock(skipped, missing);
    ASSERT_EQ(skipped.GetCount(), 1);
    EXPECT_EQ(skipped.m_Frames[0]->m_Name, b);
    EXPECT_EQ(skipped.Get_Select(), 0);
}

TEST_F(PictureUnits, DotSlashNamesAndTheLoadDirectory)
{
    // Names read from a block lose a leading "./"; a name of just "./" becomes empty (and fails
    // to load). With a load directory, a plain name is stored with the directory in front.
    Set_Load_Dir(m_Folder.Path().c_str());
    const std::string block = "{\"Texture\":{\"Type\":1,\"Count\":3,\"Option\":0,\"Select\":0,\"MAD File\":\"\","
                              "\"0 Name\":\"./" + Name(a) + "\",\"0 left\":0,\"0 top\":0,\"0 right\":1,\"0 bottom\":1,"
                              "\"1 Name\":\"./\",\"1 left\":0,\"1 top\":0,\"1 right\":1,\"1 bottom\":1,"
                              "\"2 Name\":\"" + Name(b) + "\",\"2 left\":0,\"2 top\":0,\"2 right\":0.5,\"2 bottom\":1}}";
    KS_UI_Unit_Tex tex;
    LoadBlock(tex, block);
    ASSERT_EQ(tex.GetCount(), 2);
    EXPECT_EQ(tex.m_Frames[0]->m_Name, a);
    EXPECT_NE(tex.m_Frames[0]->m_Texture, nullptr);
    EXPECT_EQ(tex.m_Frames[1]->m_Name, b);
    // Saved and copied under the same directory, the directory is never named twice.
    const std::string saved = BlockText(tex);
    EXPECT_EQ(saved.find(m_Folder.Path()), std::string::npos);
    KS_UI_Unit_Tex copy;
    tex.Copy(&copy);
    ASSERT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.m_Frames[1]->m_Name, b);
    EXPECT_EQ(UV(copy.m_Frames[1]), (std::vector<float>{0, 0, 0.5f, 1}));
    // With a MAD File, names are sprite names: the directory is not put in front.
    KS_UI_Unit_Mask mask;
    EXPECT_TRUE(mask.Set_Atlas(Name(mad).c_str()));
    EXPECT_TRUE(mask.Add_Rect("spr1", kQuarter));
    EXPECT_EQ(mask.m_Frames[0]->m_Name, "spr1");
    // Frames that load only when shown, added under the directory.
    KS_UI_Unit_Tex lazy;
    lazy.Set_Option(1);
    lazy.Add(Name(a).c_str());
    lazy.Add(Name(b).c_str());

    // Once the directory is cleared (as the UI start does after the build) the frames still name
    // their files: they load, copy and save with the directory.
    Set_Load_Dir(nullptr);
    lazy.Select(1);
    EXPECT_NE(lazy.Get_Texture(), nullptr);
    KS_UI_Unit_Tex later;
    tex.Copy(&later);
    ASSERT_EQ(later.GetCount(), 2);
    EXPECT_EQ(later.m_Frames[0]->m_Name, a);
    EXPECT_NE(later.m_Frames[0]->m_Texture, nullptr);
    EXPECT_NE(BlockText(tex).find(m_Folder.Path()), std::string::npos);
}

TEST_F(PictureUnits, CopyTakesOptionFramesAndSelection)
{
    KS_UI_Unit_Tex tex;
    tex.Add(a.c_str());
    tex.Add(b.c_str());
    tex.Select(1);
    tex.Set_Option(1);
    KS_UI_Unit_Tex destination;
    destination.Add(wide.c_str());
    tex.Copy(&destination);
    EXPECT_EQ(destination.Get_Option(), 1);
    ASSERT_EQ(destination.GetCount(), 2);
    EXPECT_EQ(destination.m_Frames[0]->m_Name, a);
    EXPECT_EQ(destination.Get_Select(), 1);
    EXPECT_EQ(destination.m_Frames[0]->m_Texture, nullptr) << "Option: nothing loaded ahead";

    KS_UI_Unit_Mask mask, maskCopy;
    mask.Add_Rect(a.c_str(), kQuarter);
    mask.Add_Rect(b.c_str(), kQuarter);
    mask.Select(1);
    mask.Copy(&maskCopy);
    EXPECT_EQ(maskCopy.GetCount(), 2);
    EXPECT_EQ(maskCopy.Get_Select(), 1);
    KS_UI_Unit_Mask maskLoaded;
    LoadBlock(maskLoaded, BlockText(mask));
    EXPECT_EQ(BlockText(maskLoaded), BlockText(mask));
    EXPECT_EQ(BlockText(mask).find("Option"), std::string::npos);
}

TEST_F(PictureUnits, ColorTakesTheTableEntryOfItsID)
{
    const std::string table = m_Folder.Write(
        "color.json", "{\"UI Color\":{\"1\":{\"ID\":14,\"R\":255,\"G\":0,\"B\":51,\"A\":255}}}");
    Get_UIColor()->Load(table.c_str());
    struct Row {
        int id;
        float r, b;
    } rows[] = {{14, 1.0f, 0.2f}, {15, 0.5f, 0.25f}, {0, 0.5f, 0.25f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        KS_UI_Unit_Color color;
        LoadBlock(color, "{\"Color\":{\"Type\":0,\"Count\":1,\"R\":0.5,\"G\":0.5,\"B\":0.25,\"A\":1,\"ID\":" +
                             std::to_string(row.id) + "}}");
        EXPECT_FLOAT_EQ(color.m_R, row.r);
        EXPECT_FLOAT_EQ(color.m_B, row.b);
        EXPECT_EQ(color.Get_ID(), row.id);
        KS_UI_Unit_Color copy;
        color.Copy(&copy);
        EXPECT_EQ(BlockText(copy), BlockText(color));
    }
    KS_UI_Unit_Color color;
    color.Set_Color(0.1f, 0.2f, 0.3f, 0.4f);
    color.Set_ID(99);  // not in the table: the values stay
    EXPECT_FLOAT_EQ(color.Get().w, 0.4f);
    color.Set_ID(14);
    EXPECT_FLOAT_EQ(color.Get().x, 1.0f);
    color.Set({0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_FLOAT_EQ(color.Get().z, 0.5f);
    EXPECT_EQ(BlockText(color), "{\r\n\t\"Color\":{\r\n\t\t\"Type\":0,\r\n\t\t\"Count\":0,\r\n\t\t\"R\":0.500000,"
                                "\r\n\t\t\"G\":0.500000,\r\n\t\t\"B\":0.500000,\r\n\t\t\"A\":0.500000,"
                                "\r\n\t\t\"ID\":14\r\n\t}\r\n}");
}

TEST_F(PictureUnits, WritableTextureStates)
{
    KS_UI_Unit_WT wt;
    wt.Set_Size_X(16);
    wt.Set_Size_Y(8);
    wt.End();  // state 0: nothing
    EXPECT_EQ(wt.m_State, 0);
    wt.Init();
    ASSERT_NE(wt.m_Texture, nullptr);
    EXPECT_EQ(wt.m_Texture->m_Width, 16);
    EXPECT_EQ(wt.m_Texture->m_Height, 8);
    ks::renderer::KS_WritableTexture* first = wt.m_Texture;
    first->m_Pixels[5] = 7;
    wt.Update();
    EXPECT_TRUE(wt.IsUpdate());
    wt.End();
    EXPECT_EQ(wt.m_State, 2);
    EXPECT_EQ(kstest::ReadTexture(first->m_GLName, 16, 8)[5], 7) << "uploaded";
    wt.Update();  // state 2 stays
    EXPECT_EQ(wt.m_State, 2);
    wt.ClearTexture();
    EXPECT_EQ(wt.m_State, 0);
    EXPECT_EQ(first->m_Pixels[5], 0);
    wt.Init();  // keeps its texture
    EXPECT_EQ(wt.m_Texture, first);
    // Load: the size read, a new cleared texture.
    LoadBlock(wt, "{\"WT\":{\"Type\":8,\"Count\":1,\"WT x\":4,\"WT y\":2}}");
    ASSERT_NE(wt.m_Texture, nullptr);
    EXPECT_EQ(wt.m_Texture->m_Width, 4);
    EXPECT_EQ(BlockText(wt), "{\r\n\t\"WT\":{\r\n\t\t\"Type\":8,\r\n\t\t\"Count\":1,\r\n\t\t\"WT x\":4,"
                             "\r\n\t\t\"WT y\":2\r\n\t}\r\n}");
    KS_UI_Unit_WT copy;
    wt.Copy(&copy);
    ASSERT_NE(copy.m_Texture, nullptr);
    EXPECT_NE(copy.m_Texture, wt.m_Texture);
    EXPECT_EQ(copy.m_Texture->m_Height, 2);
    const size_t live = ks::renderer::KS_WritableTexManager::GetInstance()->m_Live.size();
    copy.Del_Texture();
    EXPECT_EQ(copy.m_Texture, nullptr);
    EXPECT_EQ(ks::renderer::KS_WritableTexManager::GetInstance()->m_Live.size(), live - 1);
}
