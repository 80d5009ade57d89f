// Unit kind 8, block "WT": a texture whose pixels the program writes itself.
#pragma once
#include <cstdint>

#include "ui/KS_UI_Unit.h"

namespace ks::renderer {
class KS_WritableTexture;
}

namespace ks::ui {

class KS_UI_Unit_WT : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_WT;

    KS_UI_Unit_WT() : KS_UI_Unit(kKind) {}
    ~KS_UI_Unit_WT() override;

    // Deletes the GL texture and gives the texture back to the writable-texture pool.
    void Del_Texture();

    int32_t m_WTx = 1024;
    int32_t m_WTy = 1024;
    int32_t m_State = 0;  // 0 clear, 1 upload requested, 2 uploaded
    ks::renderer::KS_WritableTexture* m_Texture = nullptr;
};

}  // namespace ks::ui
