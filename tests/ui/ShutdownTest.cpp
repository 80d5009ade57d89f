// Program shutdown (the singleton destroy list, in creation order) with a scene tree that holds
// textures. Each test ends the process's singletons, so CTest runs each in a process of its own.
#include "base/Singleton.h"
#include "renderer/KS_FileTextureManager.h"
#include "renderer/KS_RenderTextureManager.h"
#include "renderer/KS_WritableTexManager.h"
#include "renderer/TextureAccess.h"
#include "ui/KS_UIMeshDrawManager.h"
#include "ui/KS_UIMeshManager.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UIModelManager.h"
#include "ui/KS_UI_Units.h"

#include "support/GLTestWindow.h"
#include "support/ImageEncoders.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ks::ui;
using namespace ks::renderer;

namespace {

void MakeTexturePools()
{
    KS_FileTextureManager::GetInstance();
    KS_WritableTexManager::GetInstance();
    KS_RenderTextureManager::GetInstance();
}

void MakeNodePools()
{
    Get_UIModelDrawManager();
    Get_UIModelManager();
    Get_UIMeshManager();
    Get_UIMeshDrawManager();
}

// A node whose model holds a loaded frame, a writable texture and a render target.
KS_UIModelDraw* TexturedNode(const std::string& png)
{
    KS_UIModelDraw* node = Get_UIModelDrawManager()->New();
    EXPECT_TRUE(node->Create(Get_UIModelManager()->New("textured")));
    KS_UI_Unit_Tex* tex = static_cast<KS_UI_Unit_Tex*>(node->m_Model->Add_Unit(UNIT_TEX));
    KSS_TexFrame* frame = KSS_TexFrame::New(png.c_str());
    EXPECT_TRUE(LoadTextureAndAtlas(png.c_str(), frame->m_Texture));
    tex->m_Frames.push_back(frame);
    tex->m_Count = 1;
    KS_UI_Unit_WT* wt = static_cast<KS_UI_Unit_WT*>(node->m_Model->Add_Unit(UNIT_WT));
    wt->m_Texture = KS_WritableTexManager::GetInstance()->New(nullptr);
    EXPECT_TRUE(wt->m_Texture->Create(8, 8, 0, false));
    auto* target = static_cast<KS_UI_Unit_RenderTarget*>(node->m_Model->Add_Unit(UNIT_RENDERTARGET));
    target->m_Target = KS_RenderTextureManager::GetInstance()->New(16, 16);
    return node;
}

void ShutDownWithATexturedTree(bool texturesFirst)
{
    kstest::GLTestView view;
    ASSERT_TRUE(view.Created());
    ks::test::TempFolder folder;
    const std::string png = folder.File("frame.png");
    ASSERT_TRUE(kstest::WriteBytes(png, kstest::EncodeRgbaPng(4, 4, std::vector<uint8_t>(64, 0x55))));
    if (texturesFirst) {
        MakeTexturePools();
        MakeNodePools();
    } else {
        MakeNodePools();
        MakeTexturePools();
    }
    // Parents and children at addresses in either order, a template in the registry, and
    // a node cached in the pool.
    std::vector<KS_UIModelDraw*> nodes;
    for (int i = 0; i < 6; ++i)
        nodes.push_back(TexturedNode(png));
    nodes[3]->Add_Child(nodes[0]);
    nodes[0]->Add_Child(nodes[5]);
    nodes[1]->Add_Child(nodes[4]);
    nodes[4]->Add_Child(nodes[2]);
    KS_UIModelDraw* registered = Get_UIModelDrawManager()->Register("template");
    registered->Create(Get_UIModelManager()->New("template"));
    Get_UIModelDrawManager()->Del(TexturedNode(png));

    ks::base::RunSingletonDestroyList();
    EXPECT_EQ(KS_UIModelDrawManager::GetInstance(), nullptr);
    EXPECT_EQ(KS_UIModelManager::GetInstance(), nullptr);
    EXPECT_EQ(KS_FileTextureManager::GetInstance(), nullptr);
}

}  // namespace

TEST(UIShutdown, TexturesMadeFirst) { ShutDownWithATexturedTree(true); }

TEST(UIShutdown, NodesMadeFirst) { ShutDownWithATexturedTree(false); }
