// Unit kind 8, block "WT": a texture whose pixels the program writes itself.
#pragma once
#include <cstdint>

#include "ui/KS_UI_Unit.h"

namespace ks::renderer {
class KS_Texture;
class KS_WritableTexture;
}

namespace ks::ui {

class KS_UI_Unit_WT : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_WT;

    KS_UI_Unit_WT() : KS_UI_Unit(kKind) {}
    // The texture back to its pool.
    ~KS_UI_Unit_WT() override;
    void Save(ks::file::KS_Json* json) override;
    // WT x and WT y, then a new cleared texture of that size.
    void Load(ks::file::KS_Json* json) override;
    // The sizes, and a texture of the destination's own only when this unit has one.
    void Copy(KS_UI_Unit* destination) override;

    // A texture of WT x by WT y unless the unit has one; its pixel copy cleared, state 0.
    // Without a texture to be had the unit stays without.
    void Init();
    // Deletes the GL texture and gives the texture back to the writable-texture pool.
    void Del_Texture();
    // The pixel copy cleared, state 0.
    void ClearTexture();
    bool IsUpdate() const { return m_State == 1; }
    // State 0 becomes 1 (upload requested).
    void Update();
    // In state 1: the pixel copy uploaded, state 2.
    void End();
    // The size the next Init makes.
    void Set_Size_X(int32_t x) { m_WTx = x; }
    void Set_Size_Y(int32_t y) { m_WTy = y; }
    // The texture's pixel copy when it holds width x height x 4 bytes, else null: a shorter
    // buffer is neither composited into nor written out.
    uint8_t* Get_Pixels() const;
    static uint8_t* Whole_Pixels(const ks::renderer::KS_Texture* texture);

    int32_t m_WTx = 1024;
    int32_t m_WTy = 1024;
    int32_t m_State = 0;  // 0 clear, 1 upload requested, 2 uploaded
    ks::renderer::KS_WritableTexture* m_Texture = nullptr;
};

}  // namespace ks::ui
