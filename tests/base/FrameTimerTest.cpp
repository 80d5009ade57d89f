/*
 * Checks FrameTimer's tick arithmetic by swapping its millisecond clock for a scripted list of
 * readings. Script installs ScriptedClock and resets the read position, and TearDown puts the
 * default clock back with SetClock(nullptr). Each case seeds the last stamp, ticks once, and
 * checks now, last, delta and how many readings the tick took.
 */
#include "base/FrameTimer.h"

#include <gtest/gtest.h>

#include <vector>

using ks::base::FrameTimer;

namespace {

// A clock that answers from a script of readings.
std::vector<uint32_t> g_Readings;
size_t g_Read = 0;
// Returns the readings in order and repeats the last one once they run out; g_Read stops at the
// list size, so it counts readings actually taken.
uint32_t ScriptedClock() { return g_Readings[g_Read < g_Readings.size() ? g_Read++ : g_Readings.size() - 1]; }

class FrameTimerTest : public ::testing::Test {
protected:
    void Script(std::vector<uint32_t> readings)
    {
        g_Readings = std::move(readings);
        g_Read = 0;
        FrameTimer::SetClock(ScriptedClock);
    }
    void TearDown() override { FrameTimer::SetClock(nullptr); }
};

// When the first reading is no step forward from last, Tick reads the clock a second time, takes
// that reading as now and reports delta 0. For example, last 100 with readings 100 and 101 gives
// now 101 and delta 0. A reading that wrapped below a 32-bit last, or a last beyond 32 bits, is
// treated the same way.
TEST_F(FrameTimerTest, TickCountsOnlyForwardSteps)
{
    const struct {
        const char* name;
        uint64_t last;
        std::vector<uint32_t> readings;
        uint64_t now;
        uint64_t delta;
        size_t reads;
    } cases[] = {
        {"forward", 100, {130}, 130, 30, 1},
        {"same millisecond", 100, {100, 100}, 100, 0, 2},
        {"same millisecond, clock moves on", 100, {100, 101}, 101, 0, 2},
        {"clock went back", 100, {90, 91}, 91, 0, 2},
        {"32-bit wrap", 0xFFFFFFF0u, {5, 6}, 6, 0, 2},
        {"last is not a 32-bit stamp", 0x100000005ull, {10, 11}, 11, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameTimer::SetLast(c.last);
        Script(c.readings);
        EXPECT_EQ(FrameTimer::Tick(), c.now);
        EXPECT_EQ(FrameTimer::GetNow(), c.now);
        EXPECT_EQ(FrameTimer::GetLast(), c.now);
        EXPECT_EQ(FrameTimer::GetDelta(), c.delta);
        EXPECT_EQ(g_Read, c.reads);
    }
}

// Stamp sets now and last from one reading. Two Ticks at 520 give a delta of 20 and then 0.
TEST_F(FrameTimerTest, TwoTicksInOneMillisecondGiveDeltaZero)
{
    Script({500});
    FrameTimer::Stamp();
    EXPECT_EQ(FrameTimer::GetNow(), 500u);
    EXPECT_EQ(FrameTimer::GetLast(), 500u);
    Script({520, 520, 520});
    FrameTimer::Tick();
    EXPECT_EQ(FrameTimer::GetDelta(), 20u);
    FrameTimer::Tick();
    EXPECT_EQ(FrameTimer::GetDelta(), 0u);
    EXPECT_EQ(FrameTimer::GetNow(), 520u);
}

// On the system clock the stamp is nonzero and a Tick never goes back. The time scale is read back
// and set to 1 again afterwards.
TEST_F(FrameTimerTest, SystemClockMovesForward)
{
    FrameTimer::SetClock(nullptr);
    FrameTimer::Stamp();
    const uint64_t start = FrameTimer::GetNow();
    EXPECT_NE(start, 0u);
    EXPECT_GE(FrameTimer::Tick(), start);
    FrameTimer::SetTimeScale(0.5f);
    EXPECT_FLOAT_EQ(FrameTimer::GetTimeScale(), 0.5f);
    FrameTimer::SetTimeScale(1.0f);
}

}  // namespace
