// Fills the process budget while it lives, leaving `room` bytes, and gives it back after.
#pragma once
#include "base/ProcessBudget.h"

namespace kstest {

class BudgetFill {
public:
    explicit BudgetFill(int64_t room)
        : m_Filled(ks::base::ProcessBudget::kLimit - ks::base::ProcessBudget::Held() - room)
    {
        ks::base::ProcessBudget::Add(m_Filled);
    }
    ~BudgetFill() { ks::base::ProcessBudget::Give(m_Filled); }
    BudgetFill(const BudgetFill&) = delete;
    BudgetFill& operator=(const BudgetFill&) = delete;

private:
    int64_t m_Filled;
};

}  // namespace kstest
