// Unit kind 5, block "Sound": sound names by id.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UI_Unit_Sound : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_SOUND;

    KS_UI_Unit_Sound() : KS_UI_Unit(kKind) {}

    std::map<uint32_t, std::string> m_Entries;  // ordered as unsigned ids
};

}  // namespace ks::ui
