// The near and same address caches of VCDIFF (RFC 3284 section 5.1), default sizes 4 and 3.
#pragma once
#include <cstdint>

namespace ks::net {

class VCDiffAddressCache {
public:
    static constexpr int32_t kNear = 4;
    static constexpr int32_t kSame = 3;
    static constexpr int32_t kSelf = 0;   // mode: the address itself
    static constexpr int32_t kHere = 1;   // mode: distance back from the current position
    static constexpr int32_t kFirstNear = 2;
    static constexpr int32_t kFirstSame = kFirstNear + kNear;

    VCDiffAddressCache() { Reset(); }

    // Every window starts with empty caches.
    void Reset();
    // Records the address of a COPY just decoded or encoded.
    void Update(uint64_t address);

    uint64_t Near(int32_t slot) const { return m_Near[slot]; }
    uint64_t Same(int32_t index) const { return m_Same[index]; }

private:
    uint64_t m_Near[kNear];
    int32_t m_NextNear;
    uint64_t m_Same[kSame * 256];
};

}  // namespace ks::net
