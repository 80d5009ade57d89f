// What the scene tools share: a hidden GL view with the renderer's programs (the update pass
// needs the matrix stacks), an 800 x 600 screen, and a tree built from scene text.
#pragma once
#include <string>

#include "file/KS_Json.h"
#include "renderer/KSystem.h"
#include "support/GLTestWindow.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UIModelDrawManager.h"

namespace scenetool {

class Screen {
public:
    Screen() : m_View(64, 64)
    {
        if (!m_View.Created())
            return;
        ks::renderer::KSystem* system = ks::renderer::KSystem::GetInstance();
        m_Ready = system->CreateShaderList();
        m_View.View()->m_LogicalSize[0] = 800.0f;
        m_View.View()->m_LogicalSize[1] = 600.0f;
        system->SetMatrixMode(ks::renderer::KSystem::MODELVIEW);
        system->LoadIdentity();
    }
    bool Ready() const { return m_Ready; }

private:
    kstest::GLTestView m_View;
    bool m_Ready = false;
};

// A pooled node built from scene text (its first member), marked as a scene root; null when
// the text does not parse.
inline ks::ui::KS_UIModelDraw* BuildScene(const std::string& text)
{
    ks::file::KS_Json json;
    if (!json.ParseText(text.c_str()))
        return nullptr;
    ks::file::KSS_Branch* root = json.GetRoot();
    ks::file::KSS_Branch* first = root && !root->m_list.empty() ? root->m_list[0].Child() : nullptr;
    ks::ui::KS_UIModelDraw* node = ks::ui::Get_UIModelDrawManager()->New();
    if (!first || !node)
        return node;
    json.SetCurrentBranch(first);
    node->Build(&json);
    node->m_IsSceneRoot = true;
    return node;
}

}  // namespace scenetool
