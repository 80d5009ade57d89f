// The fixture of the render-target, viewport and WT tests: the pipeline's shared view, nodes
// placed as the update pass would place them (units added before the node is made, so that a
// render-target node joins the render-target list), and the nodes given back after the test.
#pragma once
#include "renderer/KS_RenderTexture.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UIModelManager.h"
#include "ui/KS_UIMesh_MergerManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/UICurrent.h"

#include "PlacedNode.h"
#include "support/GLTestWindow.h"
#include "support/PipelineTest.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace offscreen {

using namespace ks::ui;

class OffscreenTest : public kstest::PipelineTest {
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        ks::renderer::GL().Disable(GL_CULL_FACE);
        Get_UIMesh_MergerManager()->SetMerging(false);
    }
    void TearDown() override
    {
        for (KS_UIModelDraw* node : m_Roots)
            Get_UIModelDrawManager()->Del(node);
        Get_UIMesh_MergerManager()->SetMerging(false);
        ks::renderer::KS_RenderTexture::UnbindTarget();
    }

public:
    // A node centred at (x, y) on the screen (or, under a parent, at that offset from the
    // parent's centre plus the parent's centre), carrying the unit kinds given.
    KS_UIModelDraw* Node(const char* name, float x, float y, float w, float h, KS_UIModelDraw* parent = nullptr,
                         std::initializer_list<int32_t> kinds = {})
    {
        KS_UIModel* model = Get_UIModelManager()->New(name);
        for (int32_t kind : kinds)
            model->Add_Unit(kind);
        KS_UIModelDraw* node = kstest::PlacedNode(model, x, y, w, h, parent);
        if (!parent)
            m_Roots.push_back(node);
        return node;
    }
    // A child at (x, y) from the parent's centre.
    KS_UIModelDraw* Child(const char* name, float x, float y, float w, float h, KS_UIModelDraw* parent,
                          std::initializer_list<int32_t> kinds = {UNIT_COLOR})
    {
        const float* centre = &parent->m_MeshDraw->m_WorldMatrix.m[12];
        return Node(name, centre[0] + x, centre[1] + y, w, h, parent, kinds);
    }
    template <class T>
    static T* UnitOf(KS_UIModelDraw* node)
    {
        return node->m_Model->Get<T>();
    }
    static void Tint(KS_UIModelDraw* node, float r, float g, float b, float a = 1.0f)
    {
        KS_UI_Unit_Color* color = UnitOf<KS_UI_Unit_Color>(node);
        if (!color)
            color = static_cast<KS_UI_Unit_Color*>(node->m_Model->Add_Unit(UNIT_COLOR));
        color->Set_Color(r, g, b, a);
    }
    // "r", "g", "b" for the channels above half, as a pixel is seen.
    static std::string Seen(const uint8_t* p)
    {
        std::string s;
        s += p[0] > 128 ? 'r' : '-';
        s += p[1] > 128 ? 'g' : '-';
        s += p[2] > 128 ? 'b' : '-';
        return s;
    }
    static std::string SeenAt(int x, int y) { return Seen(PixelAt(x, y).data()); }
    // The render texture's pixel (x, y) counted from the top left of what was drawn into it.
    static std::string TextureSeen(const ks::renderer::KS_RenderTexture* texture, int size, int x, int y)
    {
        const std::vector<uint8_t> pixels = kstest::ReadTexture(texture->m_GLName, size, size);
        return Seen(&pixels[(static_cast<size_t>(size - 1 - y) * size + x) * 4]);
    }

    std::vector<KS_UIModelDraw*> m_Roots;
};

}  // namespace offscreen
