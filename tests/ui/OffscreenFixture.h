// The fixture of the render-target, viewport and WT tests: the drawing tests' scene, with
// children placed from their parent's centre and the render-target binding undone afterwards.
#pragma once
#include "renderer/KS_RenderTexture.h"
#include "ui/KS_UI_Units.h"

#include "SceneTest.h"
#include "support/GLTestWindow.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace offscreen {

using namespace ks::ui;

class OffscreenTest : public kstest::SceneTest {
protected:
    void TearDown() override
    {
        SceneTest::TearDown();
        Get_UIMesh_MergerManager()->SetMerging(false);
        ks::renderer::KS_RenderTexture::UnbindTarget();
    }

public:
    // A child at (x, y) from the parent's centre, with a Color unit unless other kinds are given.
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
    // The render texture's pixel (x, y) counted from the top left of what was drawn into it.
    static std::string TextureSeen(const ks::renderer::KS_RenderTexture* texture, int size, int x, int y)
    {
        const std::vector<uint8_t> pixels = kstest::ReadTexture(texture->m_GLName, size, size);
        return Seen(&pixels[(static_cast<size_t>(size - 1 - y) * size + x) * 4]);
    }
};

}  // namespace offscreen
