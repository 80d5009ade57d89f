// Named key tracks read from one timeline file, shared by every node that names the file.
#pragma once
#include "base/K_Object.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace ks::timeline {

class KS_Track;

class KS_Timeline : public ks::base::K_Object {
public:
    KS_Timeline();
    // Destroys every track.
    ~KS_Timeline() override;
    // A timeline back in the pool forgets its tracks, so the next file starts empty.
    void Reset() override;

    // The track of that name, or null.
    KS_Track* FindTrack(const char* name) const;
    // The track of that name whatever its kind; else a new empty track of kind 2 or 3;
    // null for any other type.
    KS_Track* AddTrack(const char* name, int32_t type);
    // Reads a timeline file into the tracks; false when the file cannot be read or parsed.
    bool LoadFile(const char* path);
    // The timeline's time and every track's time.
    void SetTime(float time);
    void ClearTracks();

    std::unordered_map<std::string, KS_Track*> m_Tracks;
    float m_Time;
};

}  // namespace ks::timeline
