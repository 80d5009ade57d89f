// Unit kind 2, block "Mask": frames of an alpha mask, one of them used.
#pragma once
#include <string>
#include <vector>

#include "ui/KS_UI_Unit_Tex.h"

namespace ks::ui {

class KS_UI_Unit_Mask : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_MASK;

    KS_UI_Unit_Mask() : KS_UI_Unit(kKind), m_Select(0) {}
    ~KS_UI_Unit_Mask() override;

    // Every frame gives its texture back; the frames stay.
    void Del_Texture();

    std::vector<KSS_TexFrame*> m_Frames;  // owned
    int32_t m_Select;
    std::string m_MadFile;
};

}  // namespace ks::ui
