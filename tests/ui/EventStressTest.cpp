// The trigger queue under load: threads push GUI triggers while the main thread drains beside
// events whose actions push more; pushes racing the table's reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "EventFixture.h"
#include "ui/KS_UIEvent.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UIModelDrawManager.h"

using ks::ui::KS_UIEvent;
using ks::ui::KS_UIModelDraw;
using evtest::Event;
using ks::ui::KSS_UI_Event_Stack;

namespace {

constexpr int kThreads = 4;
constexpr int kPushes = 4000;
constexpr int kEventEvery = 16;  // each thread pushes event 500 after every 16 GUI triggers

// What the drain saw, on the main thread only.
struct Seen {
    int next[kThreads] = {};
    int outOfOrder = 0;
    int unknown = 0;
    int fromEvents[3] = {};  // callbacks of events 501 and 502 (Start 1 and 2)
} g_seen;

bool Count(const char*, int32_t a, int32_t, int32_t c, int32_t d, KS_UIModelDraw*, void*, KS_UIModelDraw*)
{
    if (a == 1 || a == 2) {
        ++g_seen.fromEvents[a];
    } else if (c >= 0 && c < kThreads) {
        if (d != g_seen.next[c])
            ++g_seen.outOfOrder;
        g_seen.next[c] = d + 1;
    } else {
        ++g_seen.unknown;
    }
    return true;
}

}  // namespace

TEST(EventStress, ThreadsPushWhileTheMainThreadDrains)
{
    KS_UIModelDraw* root = ks::ui::Get_UIModelDrawManager()->New();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        g_seen = Seen();
        KS_UIEvent table;
        table.Set_GUI_Callback(Count, "stress");
        table.m_EventMap[500] = Event(500, 14, 501, 502);  // queues 501 and 502
        table.m_EventMap[501] = Event(501, 32, 1);
        table.m_EventMap[502] = Event(502, 32, 2);

        std::atomic<int> done{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&table, &done, root, t] {
                for (int i = 0; i < kPushes; ++i) {
                    KS_UIEvent::Push_GUI_Event(&table, nullptr, nullptr, t, i);
                    if (i % kEventEvery == 0)
                        table.Push_Event(500, root, nullptr, KSS_UI_Event_Stack::kNoValue);
                }
                ++done;
            });
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (done.load() < kThreads || table.Get_QueueCount() != 0) {
            table.Process_Queue(false);
            if (std::chrono::steady_clock::now() > deadline)
                break;
        }
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_EQ(done.load(), kThreads) << "time-out";
        ASSERT_EQ(table.Get_QueueCount(), 0) << "time-out";
        EXPECT_TRUE(table.Copy_Queue().empty());
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(g_seen.next[t], kPushes) << "thread " << t;
        EXPECT_EQ(g_seen.outOfOrder, 0);
        EXPECT_EQ(g_seen.unknown, 0);
        const int events = kThreads * ((kPushes + kEventEvery - 1) / kEventEvery);
        EXPECT_EQ(g_seen.fromEvents[1], events);
        EXPECT_EQ(g_seen.fromEvents[2], events);
    }
    ks::ui::Get_UIModelDrawManager()->Del(root);
}

// Pushes racing the reset lose triggers but never the queue's consistency.
TEST(EventStress, PushesRacingRelease)
{
    for (int round = 0; round < 3; ++round) {
        KS_UIEvent table;
        std::atomic<int> done{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&table, &done, t] {
                for (int i = 0; i < kPushes; ++i)
                    KS_UIEvent::Push_GUI_Event(&table, nullptr, nullptr, t, i);
                ++done;
            });
        }
        int resets = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // At least one reset: on a busy machine the pushers may all be done before this loop starts.
        do {
            table.Release();
            ++resets;
            EXPECT_GE(table.Get_QueueCount(), 0);
        } while (done.load() < kThreads && std::chrono::steady_clock::now() < deadline);
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_GT(resets, 0);
        EXPECT_EQ(table.Get_QueueCount(), static_cast<int32_t>(table.Copy_Queue().size()));
        // No callback: every trigger is dropped, a drain's budget of them at a time.
        for (int32_t left = table.Get_QueueCount(); left > 0; left -= KS_UIEvent::kDrainBudget) {
            table.Process_Queue(false);
            ASSERT_EQ(table.Get_QueueCount(), std::max(left - KS_UIEvent::kDrainBudget, 0));
        }
        EXPECT_EQ(table.Get_QueueCount(), 0);
        EXPECT_TRUE(table.Copy_Queue().empty());
    }
}
