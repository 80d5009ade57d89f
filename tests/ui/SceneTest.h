// The drawing tests' fixture: a scene built by the test on the pipeline's shared view, nodes of
// w x h meshes placed by their world matrices (the update pass's result), drawn as the UI frame
// draws: identity modelview, "DefaultUI", no culling. The roots go back to the pool afterwards.
#pragma once
#include "ui/KS_UIMesh_MergerManager.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UIModelManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/UICurrent.h"

#include "PlacedNode.h"
#include "support/GLCallCounter.h"
#include "support/PipelineTest.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace kstest {

class SceneTest : public PipelineTest {
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        ks::renderer::GL().Disable(GL_CULL_FACE);
        ks::ui::Get_UIMesh_MergerManager()->SetMerging(false);
    }
    void TearDown() override
    {
        for (ks::ui::KS_UIModelDraw* node : m_Roots)
            ks::ui::Get_UIModelDrawManager()->Del(node);
        ks::ui::Set_Current_Script(nullptr);
    }

public:
    // A node centred at (x, y), carrying the unit kinds given (added before the node is made,
    // so that a render-target node joins the render-target list); with a parent it becomes its
    // last child.
    ks::ui::KS_UIModelDraw* Node(const char* name, float x, float y, float w, float h,
                                 ks::ui::KS_UIModelDraw* parent = nullptr, std::initializer_list<int32_t> kinds = {})
    {
        ks::ui::KS_UIModel* model = ks::ui::Get_UIModelManager()->New(name);
        for (int32_t kind : kinds)
            model->Add_Unit(kind);
        ks::ui::KS_UIModelDraw* node = PlacedNode(model, x, y, w, h, parent);
        if (!parent)
            m_Roots.push_back(node);
        return node;
    }
    static ks::ui::KS_UI_Unit_Color* Colour(ks::ui::KS_UIModelDraw* node, float r, float g, float b, float a = 1.0f)
    {
        auto* color = static_cast<ks::ui::KS_UI_Unit_Color*>(node->m_Model->Add_Unit(ks::ui::UNIT_COLOR));
        color->Set_Color(r, g, b, a);
        return color;
    }
    // Draws the tree from the root; the number of draw calls made.
    int Draw(ks::ui::KS_UIModelDraw* root)
    {
        GLCallCounter counter;
        ks::renderer::KS_WinGL::GL_SetShader("DefaultUI");
        root->Render();
        return counter[GLCall::DrawElements] + counter[GLCall::DrawArrays];
    }
    // "r", "g", "b" for the channels of the pixel above half ("-" for the others).
    static std::string Seen(const uint8_t* p)
    {
        std::string s;
        s += p[0] > 128 ? 'r' : '-';
        s += p[1] > 128 ? 'g' : '-';
        s += p[2] > 128 ? 'b' : '-';
        return s;
    }
    // The same for the pixel at (x, y) of the screen.
    static std::string Seen(int x, int y) { return Seen(PixelAt(x, y).data()); }

    std::vector<ks::ui::KS_UIModelDraw*> m_Roots;
};

}  // namespace kstest
