// Named key tracks of three or four floats that a timeline animates node parameters with.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ks::timeline {

class KS_Track {
public:
    virtual ~KS_Track() = default;
    virtual int32_t GetKeyCount() const = 0;
    virtual float GetKeyTime(int32_t index) const = 0;
    virtual void ShrinkKeys() = 0;

    int32_t m_ValueKind = 0;  // 2 = three values, 3 = four values
    float m_Time = 0.0f;      // where the scene tree evaluates the track
    std::string m_Name;
};

// Keys sorted by time, no two with the same time.
template <int N>
class KS_TrackVectorN : public KS_Track {
public:
    struct Key {
        float m_Time;
        float m_Value[N];
    };

    KS_TrackVectorN() { m_ValueKind = N - 1; }
    int32_t GetKeyCount() const override { return static_cast<int32_t>(m_Keys.size()); }
    float GetKeyTime(int32_t index) const override { return m_Keys[static_cast<size_t>(index)].m_Time; }
    void ShrinkKeys() override { m_Keys.shrink_to_fit(); }

    // A key at a time already keyed replaces its values.
    void SetKey(float time, const float values[N]);
    // False without keys (out unchanged); else the values at the time: the first key's before
    // it, the last key's after it, linear in between.
    bool Evaluate(float time, float out[N]) const;

    std::vector<Key> m_Keys;
};

using KS_TrackVector3 = KS_TrackVectorN<3>;
using KS_TrackVector4 = KS_TrackVectorN<4>;

}  // namespace ks::timeline
