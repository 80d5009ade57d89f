// Unit kind 9, block "Choice": which children of the node are drawn and take input.
#pragma once
#include <atomic>
#include <cstdint>

#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UI_Unit_Choice : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_CHOICE;

    KS_UI_Unit_Choice() : KS_UI_Unit(kKind), m_ChildChoice(0), m_ChildChoiceEnd(0) {}

    void Save(ks::file::KS_Json* json) override;
    void Load(ks::file::KS_Json* json) override;
    void Copy(KS_UI_Unit* destination) override;

    int32_t Get_Choice() const { return m_ChildChoice.load(std::memory_order_relaxed); }
    void Set_Choice(int32_t choice) { m_ChildChoice.store(choice, std::memory_order_relaxed); }
    int32_t Get_EndChoice() const { return m_ChildChoiceEnd.load(std::memory_order_relaxed); }
    void Set_EndChoice(int32_t choice) { m_ChildChoiceEnd.store(choice, std::memory_order_relaxed); }

    // Child positions from 1; 0 = none. Scripts on the HTTP response thread switch pages
    // while the main thread draws, hence atomics (no ordering is needed: one value each).
    std::atomic<int32_t> m_ChildChoice;
    std::atomic<int32_t> m_ChildChoiceEnd;
};

}  // namespace ks::ui
