// Bytes of KS_Json tree per byte of text for the shapes that cost the most, against the goal of
// 32, with the most the parse held at once. Prints the figures; not a test.
#include "../JsonShapes.h"
#include "BenchHeap.h"
#include "support/MachineState.h"
#include "file/KS_Json.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

// Each shape's text is asked to be about 10 MiB. The MB columns divide the actual byte counts by
// 1048576, so a text of 10485760 bytes prints as 10.0.
constexpr size_t kTextBytes = 10 * 1024 * 1024;
// Any shape whose tree/text value comes out above this makes the program return 1 instead of 0.
constexpr double kGoal = 32.0;

}  // namespace

int main()
{
    using ks::file::KS_Json;
    std::printf("%s\n", kstest::MachineState().c_str());
    std::printf("records: member %zu bytes, branch %zu bytes\n", sizeof(ks::file::KSS_Member),
                sizeof(ks::file::KSS_Branch));
    std::printf("%-28s %8s %9s %11s %11s %9s\n", "shape", "text MB", "tree MB", "tree/text", "peak/text", "parse ms");
    bool within = true;
    for (const ks::test::JsonShape& shape : ks::test::CostliestJsonShapes(kTextBytes)) {
        // Both heap figures are taken relative to the live bytes before the parse. Resetting the
        // peak first makes peak/text cover this parse only, not earlier shapes.
        const size_t before = kstest::LiveHeapBytes();
        kstest::ResetPeakHeapBytes();
        KS_Json json;
        const auto t0 = std::chrono::steady_clock::now();
        const bool parsed = json.ParseString(shape.m_Text.c_str());
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // Measured while json is still alive, so this counts what the parse keeps. For example, a
        // 300 MiB tree over 10 MiB of text gives 30.00, which is within the goal.
        const size_t tree = kstest::LiveHeapBytes() - before;
        const size_t peak = kstest::PeakHeapBytes() - before;
        const double size = static_cast<double>(shape.m_Text.size());
        const double perByte = tree / size;
        // Once any shape exceeds the goal, within stays false for the rest of the loop.
        within = within && perByte <= kGoal;
        std::printf("%-28s %8.1f %9.1f %11.2f %11.2f %9.0f%s%s\n", shape.m_Name, size / 1048576.0, tree / 1048576.0,
                    perByte, peak / size, ms, perByte <= kGoal ? "" : "  over the goal", parsed ? "" : "  refused");
    }
    std::printf("goal: at most %.0f bytes of tree per byte of text: %s\n", kGoal, within ? "met" : "not met");
    std::printf("%s\n", kstest::MachineState().c_str());
    // The exit status carries the goal result, so a script can act on it without reading the
    // table.
    return within ? 0 : 1;
}
