// What node data and the node functions do with GPU textures, on a hidden window's GL context:
// hiding a node gives its textures back, a frame loads another file.
#include "renderer/KS_FileTextureManager.h"
#include "renderer/KS_RenderTextureManager.h"
#include "renderer/KS_WritableTexManager.h"
#include "renderer/TextureAccess.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UIModelManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/ModelFunctions.h"

#include "support/RendererTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ks::ui;
using ks::renderer::KS_FileTextureManager;
using ks::renderer::KS_RenderTextureManager;
using ks::renderer::KS_Texture;
using ks::renderer::KS_WritableTexManager;

namespace {

// The renderer tests' GL view for the suite, and a node with a Texture unit for each test.
class NodeTextures : public kstest::RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        node = Get_UIModelDrawManager()->New();
        ASSERT_TRUE(node->Create(Get_UIModelManager()->New("pictures")));
        static_cast<KS_UI_Unit_Event*>(node->m_Model->Add_Unit(UNIT_EVENT))->m_EventID = 5;
        tex = static_cast<KS_UI_Unit_Tex*>(node->m_Model->Add_Unit(UNIT_TEX));
    }
    void TearDown() override { Get_UIModelDrawManager()->Del(node); }

    std::string Png(const std::string& name, uint32_t width, uint32_t height) const
    {
        return WritePng(name, width, height, kstest::Pattern(width, height));
    }

    // A frame of the unit with its texture loaded, as the unit's own Add does.
    static KSS_TexFrame* AddLoaded(std::vector<KSS_TexFrame*>& frames, int32_t& count, const std::string& path)
    {
        KSS_TexFrame* frame = KSS_TexFrame::New(path.c_str());
        EXPECT_TRUE(ks::renderer::LoadTextureAndAtlas(path.c_str(), frame->m_Texture)) << path;
        frames.push_back(frame);
        ++count;
        return frame;
    }

    static int32_t Live(ks::base::K_ObjPool* pool) { return static_cast<int32_t>(pool->m_Live.size()); }

    KS_UIModelDraw* node = nullptr;
    KS_UI_Unit_Tex* tex = nullptr;
};

}  // namespace

TEST_F(NodeTextures, HidingAboveTwoKeepsTheFramesAndGivesTheTexturesBack)
{
    KS_FileTextureManager* files = KS_FileTextureManager::GetInstance();
    const int32_t filesBefore = Live(files);
    KSS_TexFrame* first = AddLoaded(tex->m_Frames, tex->m_Count, Png("first.png", 8, 8));
    KSS_TexFrame* second = AddLoaded(tex->m_Frames, tex->m_Count, Png("second.png", 16, 8));
    KS_UI_Unit_Mask* mask = static_cast<KS_UI_Unit_Mask*>(node->m_Model->Add_Unit(UNIT_MASK));
    int32_t maskCount = 0;
    KSS_TexFrame* masked = AddLoaded(mask->m_Frames, maskCount, Png("mask.png", 4, 4));
    KS_UI_Unit_WT* wt = static_cast<KS_UI_Unit_WT*>(node->m_Model->Add_Unit(UNIT_WT));
    wt->m_Texture = KS_WritableTexManager::GetInstance()->New(nullptr);
    ASSERT_TRUE(wt->m_Texture->Create(8, 8, 0, false));
    KS_UI_Unit_RenderTarget* target =
        static_cast<KS_UI_Unit_RenderTarget*>(node->m_Model->Add_Unit(UNIT_RENDERTARGET));
    target->m_Target = KS_RenderTextureManager::GetInstance()->New(16, 16);
    ASSERT_NE(target->m_Target, nullptr);
    EXPECT_EQ(Live(files), filesBefore + 3);
    const int32_t writables = Live(KS_WritableTexManager::GetInstance());
    const int32_t renders = Live(KS_RenderTextureManager::GetInstance());

    node->m_Model->SetShow(2);  // hidden: the textures stay
    EXPECT_NE(first->m_Texture, nullptr);
    EXPECT_NE(wt->m_Texture, nullptr);

    node->m_Model->SetShow(3);
    EXPECT_EQ(node->m_Model->GetShow(), 3);
    ASSERT_EQ(tex->m_Frames.size(), 2u);
    EXPECT_EQ(tex->m_Frames[0], first);
    EXPECT_EQ(first->m_Name, m_Folder.File("first.png"));
    EXPECT_EQ(second->m_ImageW, 0.0f);  // sizes are the unit's to fill; only the texture goes
    EXPECT_EQ(first->m_Texture, nullptr);
    EXPECT_EQ(second->m_Texture, nullptr);
    ASSERT_EQ(mask->m_Frames.size(), 1u);
    EXPECT_EQ(masked->m_Texture, nullptr);
    EXPECT_EQ(wt->m_Texture, nullptr);
    EXPECT_EQ(target->m_Target, nullptr);
    EXPECT_EQ(Live(files), filesBefore);
    EXPECT_EQ(Live(KS_WritableTexManager::GetInstance()), writables - 1);
    EXPECT_EQ(Live(KS_RenderTextureManager::GetInstance()), renders - 1);
}

TEST_F(NodeTextures, ChangeTextureFileLoadsKeepsAndFails)
{
    KS_FileTextureManager* files = KS_FileTextureManager::GetInstance();
    const std::string a = Png("a.png", 8, 8);
    const std::string b = Png("b.png", 40, 20);
    AddLoaded(tex->m_Frames, tex->m_Count, a);
    KSS_TexFrame* frame = AddLoaded(tex->m_Frames, tex->m_Count, a);
    KS_Texture* shared = frame->m_Texture;
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->m_RefCount, 2);

    // The same name: true, the very texture kept.
    EXPECT_TRUE(Model_Change_TextureFile(node, 0, 1, a.c_str()));
    EXPECT_EQ(frame->m_Texture, shared);
    EXPECT_EQ(shared->m_RefCount, 2);

    // Another file, found by id: loaded, with its sizes and the picture's share of the texture.
    EXPECT_TRUE(Model_Change_TextureFile(node, 5, 1, b.c_str()));
    EXPECT_EQ(frame->m_Name, b);
    ASSERT_NE(frame->m_Texture, nullptr);
    EXPECT_NE(frame->m_Texture, shared);
    EXPECT_EQ(shared->m_RefCount, 1);  // the old texture given back
    EXPECT_EQ(frame->m_ImageW, 40.0f);
    EXPECT_EQ(frame->m_ImageH, 20.0f);
    EXPECT_EQ(frame->m_TexW, 64.0f);
    EXPECT_EQ(frame->m_TexH, 32.0f);
    EXPECT_EQ(frame->m_UV[0], 0.0f);
    EXPECT_EQ(frame->m_UV[1], 0.0f);
    EXPECT_EQ(frame->m_UV[2], 0.625f);
    EXPECT_EQ(frame->m_UV[3], 0.625f);

    // A file that does not load: false, and the frame holds no texture.
    const int32_t live = static_cast<int32_t>(files->m_Live.size());
    const std::string missing = m_Folder.File("missing.png");
    EXPECT_FALSE(Model_Change_TextureFile(node, 5, 1, missing.c_str()));
    EXPECT_EQ(frame->m_Name, missing);
    EXPECT_EQ(frame->m_Texture, nullptr);
    EXPECT_EQ(static_cast<int32_t>(files->m_Live.size()), live - 1);
    // The same name again answers true, as the same name always does.
    EXPECT_TRUE(Model_Change_TextureFile(node, 5, 1, missing.c_str()));
}

TEST_F(NodeTextures, SelectingWithOptionGivesThePreviousFramesTextureBack)
{
    const std::string a = Png("a.png", 8, 8);
    const std::string b = Png("b.png", 8, 8);
    KSS_TexFrame* first = AddLoaded(tex->m_Frames, tex->m_Count, a);
    KSS_TexFrame* second = AddLoaded(tex->m_Frames, tex->m_Count, b);
    tex->m_Option = 1;
    EXPECT_TRUE(Model_Change_Texture(node, 0, 0));  // already shown: nothing given back
    EXPECT_NE(first->m_Texture, nullptr);
    EXPECT_TRUE(Model_Change_Texture(node, 0, 1));
    EXPECT_EQ(tex->m_Select, 1);
    EXPECT_EQ(first->m_Texture, nullptr);
    EXPECT_NE(second->m_Texture, nullptr);

    tex->m_Option = 0;  // without Option frames keep their textures
    EXPECT_TRUE(Model_Change_Texture(node, 0, 0));
    EXPECT_NE(second->m_Texture, nullptr);
}

TEST_F(NodeTextures, ReleasingANodeGivesItsTexturesBack)
{
    KS_FileTextureManager* files = KS_FileTextureManager::GetInstance();
    const int32_t before = Live(files);
    AddLoaded(tex->m_Frames, tex->m_Count, Png("a.png", 8, 8));
    EXPECT_EQ(Live(files), before + 1);
    Get_UIModelDrawManager()->Del(node);
    node = Get_UIModelDrawManager()->New();  // for TearDown
    EXPECT_EQ(Live(files), before);
}
