// What the process holds for files and scripts, weighed in bytes against one budget: every scene
// tree's nodes (templates included), file textures, the image decoder's buffers and the texts
// queued with event triggers. A tree's own limit (SceneBudget) bounds one tree; this one bounds
// them all together, so that many trees, textures or queued texts cannot take the process past
// what the 32-bit product can hold.
#pragma once
#include <cstdint>

namespace ks::base {

class ProcessBudget {
public:
    // The 32-bit product has 2 GB of address space; its code, heaps, stacks and the GL driver's
    // copies take a few hundred MB more than what is weighed here (a 32-bit process ended
    // between 14 and 15 budget-sized trees, 1.8 GB of weight): this leaves room to spare.
    static constexpr int64_t kLimit = int64_t{1} << 30;

    // Adds `weight` when the budget has room for it; false (nothing added) when it has not.
    static bool Take(int64_t weight);
    // Adds or (negative) gives back weight already held, without a check.
    static void Add(int64_t weight);
    static void Give(int64_t weight) { Add(-weight); }
    // Whether `weight` more fits, without taking it.
    static bool Has(int64_t weight);
    static int64_t Held();

    // A refusal's one line under function, naming what was refused and, when given, its name.
    static void Report(const char* function, const char* what, const char* name = nullptr);
};

}  // namespace ks::base
