// The scene tests that update nodes: one hidden GL view with the renderer's programs for the
// suite (the update pass works on its matrix stacks), an 800 x 600 screen, an empty modelview,
// and scenes written to a scratch folder and loaded into pooled nodes given back after the test.
#pragma once
#include <string>
#include <vector>

#include "SceneText.h"
#include "font/FontTest.h"
#include "renderer/KSystem.h"
#include "support/TempFolder.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UIModelDrawManager.h"

namespace scenetest {

class SceneGLTest : public kstest::SuiteFontTest {
protected:
    static constexpr float kScreenW = 800.0f;
    static constexpr float kScreenH = 600.0f;

    void SetUp() override
    {
        FontTest::SetUp();
        ks::renderer::KS_RenderView* view = kstest::FontEnvironment::View()->View();
        view->m_LogicalSize[0] = kScreenW;
        view->m_LogicalSize[1] = kScreenH;
        ks::renderer::KSystem* system = ks::renderer::KSystem::GetInstance();
        system->SetMatrixMode(ks::renderer::KSystem::MODELVIEW);
        system->LoadIdentity();
    }
    void TearDown() override
    {
        for (ks::ui::KS_UIModelDraw* node : m_Loaded)
            ks::ui::Get_UIModelDrawManager()->Del(node);
        FontTest::TearDown();
    }
    ks::ui::KS_UIModelDraw* Load(const NodeShape& top)
    {
        ks::ui::KS_UIModelDraw* node = ks::ui::Get_UIModelDrawManager()->New();
        m_Loaded.push_back(node);
        EXPECT_TRUE(node->Load_File(m_Folder.Write("scene.kss", Scene(top)).c_str()));
        return node;
    }

    ks::test::TempFolder m_Folder;
    std::vector<ks::ui::KS_UIModelDraw*> m_Loaded;
};

}  // namespace scenetest
