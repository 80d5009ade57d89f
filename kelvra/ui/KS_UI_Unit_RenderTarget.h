// Unit kind 3, block "RenderTarget": an off-screen texture the node's children draw into.
#pragma once
#include <cstdint>

#include "ui/KS_UI_Unit.h"

namespace ks::renderer {
class KS_RenderTexture;
}

namespace ks::ui {

class KS_UI_Unit_RenderTarget : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_RENDERTARGET;

    KS_UI_Unit_RenderTarget()
        : KS_UI_Unit(kKind), m_Target(nullptr), m_SizeW(1024.0f), m_SizeH(1024.0f), m_Interval(0),
          m_IntervalCount(0), m_Drawn(false)
    {
    }
    ~KS_UI_Unit_RenderTarget() override;

    // Gives the target back to the render-texture pool.
    void Del_Texture();

    ks::renderer::KS_RenderTexture* m_Target;  // one reference, or null
    float m_SizeW;
    float m_SizeH;
    uint16_t m_Interval;  // 0 = drawn every frame
    uint16_t m_IntervalCount;
    bool m_Drawn;
};

}  // namespace ks::ui
