// The process budget: takes within it, refusals past it, weight given back, its one line.
#include "base/ProcessBudget.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/BudgetFill.h"
#include "support/LogCapture.h"

using ks::base::ProcessBudget;

TEST(ProcessBudget, TakesUpToTheLimitAndNoFurther)
{
    const kstest::BudgetFill fill(100);
    const int64_t before = ProcessBudget::Held();
    struct Row {
        const char* what;
        int64_t weight;
        bool taken;
        int64_t held;  // after the row, less `before`
    };
    // The rows assume exactly 100 units of room above `before`: 60 is taken, 41 is refused, and 40
    // then fills it to 100.
    const Row rows[] = {
        {"nothing", 0, true, 0},
        {"within", 60, true, 60},
        {"one byte past", 41, false, 60},
        {"exactly the rest", 40, true, 100},
        {"one byte at the limit", 1, false, 100},
        {"a weight given back through a negative take", -30, true, 70},
        {"past any sum", INT64_MAX, false, 70},
    };
    // Has must give the same answer Take then gives. Held is checked after every row, so a refusal
    // must leave it unchanged, even for INT64_MAX.
    for (const Row& row : rows) {
        EXPECT_EQ(ProcessBudget::Has(row.weight), row.taken) << row.what;
        EXPECT_EQ(ProcessBudget::Take(row.weight), row.taken) << row.what;
        EXPECT_EQ(ProcessBudget::Held() - before, row.held) << row.what;
    }
    // Returns the 70 still held, so that `before` is restored for later tests sharing the process
    // budget.
    ProcessBudget::Give(70);
    EXPECT_EQ(ProcessBudget::Held(), before);
}

// Threads taking at once never take the process past the limit together.
TEST(ProcessBudget, TakesFromManyThreadsStayWithinTheLimit)
{
    // Eight threads try 1000 one-unit takes each, 8000 in all, against 1000 units of room. Exactly
    // 1000 must succeed.
    const kstest::BudgetFill fill(1000);
    const int64_t before = ProcessBudget::Held();
    std::vector<std::thread> threads;
    std::vector<int> taken(8, 0);
    for (size_t t = 0; t < taken.size(); ++t)
        threads.emplace_back([&taken, t] {
            for (int i = 0; i < 1000; ++i)
                taken[t] += ProcessBudget::Take(1) ? 1 : 0;
        });
    for (std::thread& thread : threads)
        thread.join();
    int total = 0;
    for (int n : taken)
        total += n;
    EXPECT_EQ(total, 1000);
    EXPECT_EQ(ProcessBudget::Held() - before, 1000);
    ProcessBudget::Give(1000);
}

TEST(ProcessBudget, ARefusalIsOneLine)
{
    kstest::LogCapture log;
    ProcessBudget::Report("f", "texture refused", "a.png");
    ProcessBudget::Report("g", "nothing more in this load");
    // The name argument is printed in brackets after the reason, and is left out when it is not
    // given.
    EXPECT_EQ(log.Take(), "[f] # Process at its budget of 1024 MB : texture refused [a.png]\n"
                          "[g] # Process at its budget of 1024 MB : nothing more in this load\n");
}
