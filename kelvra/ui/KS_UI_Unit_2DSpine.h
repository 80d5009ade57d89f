// Unit kind 16, block "2D Spine": a skeleton and its atlas, one playing instance.
#pragma once
#include <cstdint>
#include <string>

#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_SpineInstance;

class KS_UI_Unit_2DSpine : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_2DSPINE;

    KS_UI_Unit_2DSpine() : KS_UI_Unit(kKind) {}

    std::string m_SpineFile;
    std::string m_AtlasFile;
    KS_SpineInstance* m_Instance = nullptr;  // from the skeleton-instance pool, or null
    int32_t m_AnimationID = 0;
};

}  // namespace ks::ui
