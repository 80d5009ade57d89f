// The process's weight: one counter that any thread changes.
#include "base/ProcessBudget.h"

#include <atomic>

#include "base/Logger.h"

namespace ks::base {

namespace {

std::atomic<int64_t> g_Held{0};

}  // namespace

bool ProcessBudget::Take(int64_t weight)
{
    // Zero or negative weight is given back without a check and always succeeds.
    if (weight <= 0) {
        Add(weight);
        return true;
    }
    int64_t held = g_Held.load(std::memory_order_relaxed);
    do {
        // Compared against kLimit - held so the sum is never formed past the limit: with held at
        // kLimit - 100, a weight of 200 is refused. A failed exchange reloads held and checks
        // again.
        if (weight > kLimit - held)
            return false;
    } while (!g_Held.compare_exchange_weak(held, held + weight, std::memory_order_relaxed));
    return true;
}

void ProcessBudget::Add(int64_t weight) { g_Held.fetch_add(weight, std::memory_order_relaxed); }

// Only a snapshot: another thread may take the room before the caller does.
bool ProcessBudget::Has(int64_t weight) { return weight <= 0 || weight <= kLimit - Held(); }

int64_t ProcessBudget::Held() { return g_Held.load(std::memory_order_relaxed); }

void ProcessBudget::Report(const char* function, const char* what, const char* name)
{
    const int32_t limit = static_cast<int32_t>(kLimit >> 20);
    if (name)
        Logger::Report(nullptr, function, "# Process at its budget of %d MB : %s [%s]", limit, what, name);
    else
        Logger::Report(nullptr, function, "# Process at its budget of %d MB : %s", limit, what);
}

}  // namespace ks::base
