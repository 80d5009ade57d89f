// Track keys and their linear evaluation.
#include "timeline/KS_Track.h"

#include <algorithm>

namespace ks::timeline {

template <int N>
void KS_TrackVectorN<N>::SetKey(float time, const float values[N])
{
    // lower_bound finds the first key not earlier than the time, so the keys stay sorted. For
    // example, keys at 0 and 2 with SetKey(1) insert a key between them, while SetKey(2) only
    // replaces values.
    auto at = std::lower_bound(m_Keys.begin(), m_Keys.end(), time,
                               [](const Key& key, float t) { return key.m_Time < t; });
    if (at == m_Keys.end() || at->m_Time != time)
        at = m_Keys.insert(at, Key{time, {}});
    std::copy(values, values + N, at->m_Value);
}

template <int N>
bool KS_TrackVectorN<N>::Evaluate(float time, float out[N]) const
{
    if (m_Keys.empty())
        return false;
    // Times at or before the first key give the first key's values, and times after the last key
    // give the last key's values. For example, with keys (0, 0) and (2, 4), time 1 finds next =
    // key 1, so f = 0.5 and the output is 2.
    const Key* chosen = &m_Keys.back();
    if (time <= m_Keys.front().m_Time) {
        chosen = &m_Keys.front();
    } else if (time <= m_Keys.back().m_Time) {
        auto next = std::lower_bound(m_Keys.begin() + 1, m_Keys.end(), time,
                                     [](const Key& key, float t) { return key.m_Time < t; });
        const Key& a = *(next - 1);
        const Key& b = *next;
        float f = (time - a.m_Time) / (b.m_Time - a.m_Time);
        f = std::clamp(f, 0.0f, 1.0f);
        for (int k = 0; k < N; ++k)
            out[k] = a.m_Value[k] + (b.m_Value[k] - a.m_Value[k]) * f;
        return true;
    }
    std::copy(chosen->m_Value, chosen->m_Value + N, out);
    return true;
}

// Explicit instantiation, so the member definitions in this file exist for both key sizes that
// other files use.
template class KS_TrackVectorN<3>;
template class KS_TrackVectorN<4>;

}  // namespace ks::timeline
