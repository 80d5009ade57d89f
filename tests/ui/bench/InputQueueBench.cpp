// A table whose event queues itself four times (type 14), drained one frame at a time: the queue
// stays at its bound. Once it is full, 20 inputs are pushed between two frames as the window's
// input does (clicks: a node's event; focus changes and edit texts: GUI triggers). Prints how
// many of them reach the queue and how many the next drains carry out, and the longest drain;
// not a test. One run under /usr/bin/time -v for the peak memory:
//   scripts/wine-run build/x86_64/tests/ui/bench/bench_input_queue.exe
#include "ui/KS_UIEvent.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/InputMix.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

using namespace ks::ui;

namespace {

int g_GuiCarried = 0;

bool CountGui(const char*, int32_t, int32_t, int32_t, int32_t, KS_UIModelDraw*, void*, KS_UIModelDraw*)
{
    ++g_GuiCarried;
    return true;
}

double Now()
{
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main()
{
    KS_UIModelDrawManager* pool = Get_UIModelDrawManager();
    KS_UIModelDraw* root = pool->New();
    KS_UIModelDraw* button = pool->New();
    KS_UIEvent table;
    // Id, type, Start, End, Param, Param2.
    table.m_EventMap[1] = KSS_UI_Event{1, KS_UIEvent::QUEUE, 1, 1, 1, 1};
    table.m_EventMap[2] = KSS_UI_Event{2, 21};
    table.Set_GUI_Callback(CountGui, "bench");
    const size_t bound = KS_UIEvent::kQueueBound;
    constexpr int kInputs = 20;
    const auto queued = [&] { return kstest::QueuedFor(table, button); };
    table.Push_Event(1, root, nullptr, KSS_UI_Event_Stack::kNoValue);
    double longest = 0.0;
    int frame = 0, pushedAt = 0, full = 0;
    int reached = -1;
    for (frame = 1; frame <= 200; ++frame) {
        if (pushedAt == 0 && static_cast<size_t>(table.Get_QueueCount()) >= bound) {
            pushedAt = frame;
            full = table.Get_QueueCount();
            kstest::PushInputMix(table, root, button, kInputs);
            reached = queued();
        }
        const double start = Now();
        table.Process_Queue(false);
        const double took = Now() - start;
        longest = std::max(longest, took);
        std::printf("bench_input_queue: frame %d: %.1f ms, queue %d\n", frame, took, table.Get_QueueCount());
        if (pushedAt != 0 && queued() == 0)
            break;
    }
    std::printf("bench_input_queue: inputs pushed before frame %d with the queue at %d (bound %d), %d after\n",
                pushedAt, full, static_cast<int>(bound), table.Get_QueueCount());
    std::printf("bench_input_queue: %d of %d inputs reached the queue; %d GUI triggers carried out by frame %d\n",
                reached, kInputs, g_GuiCarried, frame);
    std::printf("bench_input_queue: longest drain %.1f ms\n", longest);
    table.Process_Queue(true);
    pool->Del(button);
    pool->Del(root);
    return 0;
}
