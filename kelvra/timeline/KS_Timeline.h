// A set of named tracks with the time they are played at.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "timeline/KS_Track.h"

namespace ks::timeline {

class KS_Timeline {
public:
    // The track of that name, or null.
    KS_Track* FindTrack(const char* name) const;
    // The track of that name whatever its kind, else a new empty one of kind 2 or 3; null for
    // another kind.
    KS_Track* AddTrack(const char* name, int32_t kind);

    std::map<std::string, std::unique_ptr<KS_Track>> m_Tracks;
    float m_Time = 0.0f;
};

}  // namespace ks::timeline
