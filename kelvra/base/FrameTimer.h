// The process-wide frame clock in milliseconds.
#pragma once
#include <atomic>
#include <cstdint>

namespace ks::base {

class FrameTimer {
public:
    typedef uint32_t (*ClockFunc)();

    // Start-up stamp: now := last := the clock, delta := 0.
    static void Stamp();
    // Steps the clock; delta is 0 within one millisecond, after a clock wrap, or when last is
    // not a 32-bit stamp. Returns now.
    static uint64_t Tick();

    static uint64_t GetNow() { return s_Now.load(std::memory_order_relaxed); }
    static uint64_t GetLast() { return s_Last.load(std::memory_order_relaxed); }
    static uint64_t GetDelta() { return s_Delta.load(std::memory_order_relaxed); }
    static float GetTimeScale() { return s_TimeScale.load(std::memory_order_relaxed); }
    static void SetTimeScale(float scale) { s_TimeScale.store(scale, std::memory_order_relaxed); }
    static void SetLast(uint64_t last) { s_Last.store(last, std::memory_order_relaxed); }
    // The millisecond source; null restores timeGetTime.
    static void SetClock(ClockFunc clock);

private:
    inline static std::atomic<uint64_t> s_Now{0};
    inline static std::atomic<uint64_t> s_Last{0};
    inline static std::atomic<uint64_t> s_Delta{0};
    inline static std::atomic<float> s_TimeScale{1.0f};
    inline static std::atomic<ClockFunc> s_Clock{nullptr};
};

}  // namespace ks::base
