// Keys of N values sorted by time, and their linear evaluation: what both track kinds share.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

namespace ks::timeline {

template <int N>
struct KSS_TrackKey {
    float m_Time;
    float m_Value[N];
};

template <int N>
class TrackKeys {
public:
    typedef KSS_TrackKey<N> Key;

    // A key at exactly this time has its values replaced; otherwise the key joins in time order.
    void SetKey(float time, const float* values)
    {
        for (Key& key : m_Keys)
            if (key.m_Time == time) {
                std::copy(values, values + N, key.m_Value);
                return;
            }
        Key key;
        key.m_Time = time;
        std::copy(values, values + N, key.m_Value);
        m_Keys.push_back(key);
        std::stable_sort(m_Keys.begin(), m_Keys.end(), [](const Key& a, const Key& b) { return a.m_Time < b.m_Time; });
    }

    // Before the first key its values, after the last its values, between two linear; false
    // without keys (out unchanged).
    bool Evaluate(float time, float* out) const
    {
        const size_t n = m_Keys.size();
        if (n == 0)
            return false;
        if (time <= m_Keys[0].m_Time) {
            std::copy(m_Keys[0].m_Value, m_Keys[0].m_Value + N, out);
            return true;
        }
        if (n >= 2 && time <= m_Keys[n - 1].m_Time) {
            // First key at or after the time, among keys 1 to n - 1.
            size_t low = 1, high = n - 1;
            while (low < high) {
                const size_t mid = (low + high) / 2;
                if (m_Keys[mid].m_Time >= time)
                    high = mid;
                else
                    low = mid + 1;
            }
            const Key& a = m_Keys[low - 1];
            const Key& b = m_Keys[low];
            const float span = b.m_Time - a.m_Time;
            float f = span > 0.0f ? (time - a.m_Time) / span : 1.0f;
            f = std::min(1.0f, std::max(0.0f, f));
            for (int i = 0; i < N; ++i)
                out[i] = a.m_Value[i] + (b.m_Value[i] - a.m_Value[i]) * f;
            return true;
        }
        std::copy(m_Keys[n - 1].m_Value, m_Keys[n - 1].m_Value + N, out);
        return true;
    }

    int32_t Count() const { return static_cast<int32_t>(m_Keys.size()); }
    float TimeAt(int32_t index) const
    {
        return index >= 0 && index < Count() ? m_Keys[static_cast<size_t>(index)].m_Time : 0.0f;
    }
    void Shrink() { m_Keys.shrink_to_fit(); }

    std::vector<Key> m_Keys;
};

}  // namespace ks::timeline
