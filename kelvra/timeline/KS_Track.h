// A named track of keys: the base of the three- and four-value kinds a timeline holds.
#pragma once
#include <cstdint>
#include <string>

namespace ks::timeline {

class KS_Track {
public:
    enum ValueKind : int32_t { VECTOR3 = 2, VECTOR4 = 3 };

    KS_Track(int32_t valueKind, const char* name) : m_ValueKind(valueKind), m_Time(0.0f), m_Name(name ? name : "") {}
    virtual ~KS_Track() {}
    virtual int32_t GetKeyCount() const = 0;
    virtual float GetKeyTime(int32_t index) const = 0;
    // Shrinks the key storage to its size.
    virtual void ShrinkKeys() = 0;

    int32_t m_ValueKind;
    float m_Time;  // where the scene tree evaluates the track
    std::string m_Name;
};

}  // namespace ks::timeline
