// A track of keys of 3 values {time, x, y, z}, evaluated linearly between keys.
#pragma once
#include "timeline/KS_Track.h"
#include "timeline/TrackKeys.h"

namespace ks::timeline {

class KS_TrackVector3 : public KS_Track {
public:
    explicit KS_TrackVector3(const char* name) : KS_Track(VECTOR3, name) {}

    int32_t GetKeyCount() const override { return m_Keys.Count(); }
    float GetKeyTime(int32_t index) const override { return m_Keys.TimeAt(index); }
    void ShrinkKeys() override { m_Keys.Shrink(); }

    // out := the value at the time (3 floats); false without keys, out unchanged.
    bool Evaluate(float time, float* out) const { return m_Keys.Evaluate(time, out); }
    // Replaces the values of a key at exactly this time, else adds the key in time order.
    void SetKey(float time, const float* values) { m_Keys.SetKey(time, values); }

    TrackKeys<3> m_Keys;
};

}  // namespace ks::timeline
