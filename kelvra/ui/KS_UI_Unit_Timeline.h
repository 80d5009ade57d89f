// Unit kind 19, block "Timeline": the node's timeline and its playing state.
#pragma once
#include <string>

#include "ui/KS_UI_Unit.h"

namespace ks::timeline {
class KS_Timeline;
}

namespace ks::ui {

class KS_UI_Unit_Timeline : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_TIMELINE;

    KS_UI_Unit_Timeline() : KS_UI_Unit(kKind) {}

    bool m_Playing = false;  // the scene tree advances the timeline only while set
    float m_Time = 0.0f;     // seconds since the last play or stop
    std::string m_TimelineFile;
    ks::timeline::KS_Timeline* m_Timeline = nullptr;  // shared, or null
};

}  // namespace ks::ui
