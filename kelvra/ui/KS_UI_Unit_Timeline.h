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

    // The scene tree's timeline commands (event type 35).
    enum Command : int32_t { PLAY = 0, PAUSE = 1, STOP = 2 };

    KS_UI_Unit_Timeline() : KS_UI_Unit(kKind) {}
    // Gives the timeline back.
    ~KS_UI_Unit_Timeline() override;
    // The "Timeline" block, written only while a timeline is loaded; no "Type" or "Count".
    void Save(ks::file::KS_Json* json) override;
    // Reads "Timeline File" from the current branch and loads that timeline, stopped at 0.
    void Load(ks::file::KS_Json* json) override;
    // The destination shares this unit's timeline, stopped at 0.
    void Copy(KS_UI_Unit* destination) override;

    // Gives the timeline back: no timeline, no name, time 0.
    void ReleaseTimeline();
    // The shared timeline of `name` (none for an empty name), stopped at time 0.
    void LoadTimeline(const char* name);
    // Play rewinds and plays, pause keeps the time, stop rewinds; nothing for other modes.
    void Control(int32_t command);
    // A frame of a playing unit with a timeline: time += seconds, and the timeline and its
    // tracks are set to this unit's time, so nodes sharing a file each play at their own.
    // False (nothing changes) when the unit does not play.
    bool Advance(float seconds);

    bool m_Playing = false;
    float m_Time = 0.0f;  // seconds played since the last play or stop
    std::string m_TimelineFile;
    ks::timeline::KS_Timeline* m_Timeline = nullptr;  // one reference, or null
};

}  // namespace ks::ui
