// Tracks by name.
#include "timeline/KS_Timeline.h"

namespace ks::timeline {

KS_Track* KS_Timeline::FindTrack(const char* name) const
{
    if (!name)
        return nullptr;
    auto found = m_Tracks.find(name);
    return found == m_Tracks.end() ? nullptr : found->second.get();
}

KS_Track* KS_Timeline::AddTrack(const char* name, int32_t kind)
{
    if (!name)
        return nullptr;
    if (KS_Track* track = FindTrack(name))
        return track;
    std::unique_ptr<KS_Track> track;
    if (kind == 2)
        track = std::make_unique<KS_TrackVector3>();
    else if (kind == 3)
        track = std::make_unique<KS_TrackVector4>();
    else
        return nullptr;
    track->m_Name = name;
    KS_Track* made = track.get();
    m_Tracks[name] = std::move(track);
    return made;
}

}  // namespace ks::timeline
