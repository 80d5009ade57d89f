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
    // The target back as Del_Texture gives it.
    ~KS_UI_Unit_RenderTarget() override;
    void Save(ks::file::KS_Json* json) override;
    // "Size W", "Size H", "Interval" (low 16 bits), then Init with the truncated sizes when the
    // tree has room for them (none for a side below 1: the sizes stay, without target); counter 0.
    void Load(ks::file::KS_Json* json) override;
    // Count, a target of the destination's own at this unit's size (only when this unit has
    // one; else the sizes without target), Interval and counter.
    void Copy(KS_UI_Unit* destination) override;

    // True at once when a target of that size exists; else the old one goes, the size is taken
    // and a new target is made. Whether a target now exists.
    bool Init(int32_t w, int32_t h);
    // Gives the target back to the render-texture pool (unbound first).
    void Del_Texture();
    // The interval test: false (with a log line) without target; with Interval n, false n times
    // while the counter climbs, then true with the counter back at 0. Interval 0: always true.
    bool IsUpdate();
    // The interval test, then the target bound, cleared to the view's clear colour and given a
    // viewport of its size; false when the test says no.
    bool BeginTarget();
    // What was collected for the target is drawn into it, then the default framebuffer is
    // bound again; nothing without target.
    void EndTarget();
    uint16_t Get_Interval() const { return m_Interval; }
    void Set_Interval(uint16_t interval) { m_Interval = interval; }
    uint16_t Get_Interval_Count() const { return m_IntervalCount; }
    void Set_Interval_Count(uint16_t count) { m_IntervalCount = count; }

    ks::renderer::KS_RenderTexture* m_Target;  // one reference, or null
    float m_SizeW;
    float m_SizeH;
    uint16_t m_Interval;  // frames skipped between renders; 0 = drawn every frame
    uint16_t m_IntervalCount;
    bool m_Drawn;  // set by the render-target pass, cleared when the node is drawn
};

}  // namespace ks::ui
