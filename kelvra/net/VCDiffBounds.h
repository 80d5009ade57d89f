// The window headers of a VCDIFF patch, walked before the delta kit decodes it. Sizes that
// would make the kit allocate more than a window can need, or more than the file holds, are
// refused here, before any allocation; everything else is the kit's to judge.
#pragma once

#include <cstdint>

namespace ks::net {

class VCDiffBounds {
public:
    // The kit's largest target window.
    static constexpr uint32_t kMaxWindow = 16u << 20;
    // A window's encoding, and a compressed section once decoded.
    static constexpr uint32_t kMaxSection = 4 * kMaxWindow;
    static constexpr uint32_t kHeaderWindow = 0xFFFFFFFFu;

    bool Check(const char* path);

    // Why the last Check failed, and in which window (kHeaderWindow for the file header).
    const char* GetError() const { return m_Error; }
    uint32_t GetErrorWindow() const { return m_Window; }

private:
    bool Fail(const char* message);

    const char* m_Error = nullptr;
    uint32_t m_Window = kHeaderWindow;
};

}  // namespace ks::net
