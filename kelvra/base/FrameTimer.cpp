// Frame clock over timeGetTime.
#include "base/FrameTimer.h"

#include <windows.h>
#include <mmsystem.h>

namespace ks::base {

namespace {

// Wraps timeGetTime in a plain function so it matches ClockFunc.
uint32_t SystemClock() { return timeGetTime(); }

inline FrameTimer::ClockFunc CurrentClock(FrameTimer::ClockFunc clock)
{
    return clock ? clock : SystemClock;
}

}  // namespace

void FrameTimer::SetClock(ClockFunc clock) { s_Clock.store(clock, std::memory_order_relaxed); }

void FrameTimer::Stamp()
{
    // Now and last get one clock reading, so the first Tick measures from here.
    const uint64_t now = CurrentClock(s_Clock.load(std::memory_order_relaxed))();
    s_Now.store(now, std::memory_order_relaxed);
    s_Last.store(now, std::memory_order_relaxed);
    s_Delta.store(0, std::memory_order_relaxed);
}

uint64_t FrameTimer::Tick()
{
    // The clock is loaded once, so both reads in this Tick use the same source.
    const ClockFunc clock = CurrentClock(s_Clock.load(std::memory_order_relaxed));
    uint64_t now = clock();
    const uint64_t last = s_Last.load(std::memory_order_relaxed);
    uint64_t delta;
    if ((last >> 32) != 0 || last >= now) {
        // Same millisecond, or the 32-bit clock wrapped: no time is counted.
        now = clock();
        delta = 0;
    } else {
        // Example: last 1000 and now 1016 give a delta of 16 milliseconds.
        delta = now - last;
    }
    s_Now.store(now, std::memory_order_relaxed);
    s_Delta.store(delta, std::memory_order_relaxed);
    s_Last.store(now, std::memory_order_relaxed);
    return now;
}

}  // namespace ks::base
