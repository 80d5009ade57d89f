// Unit kind 14, block "Select Control": drag ownership and bring-to-front bits.
#pragma once
#include <cstdint>

#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UI_Unit_Select : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_SELECT;
    // Bits of Control.
    static constexpr int32_t kMove = 1;
    static constexpr int32_t kTop = 2;
    static constexpr int32_t kScale = 4;

    KS_UI_Unit_Select() : KS_UI_Unit(kKind) {}

    void Save(ks::file::KS_Json* json) override;
    void Load(ks::file::KS_Json* json) override;
    void Copy(KS_UI_Unit* destination) override;

    int32_t Get_Control() const { return m_Control; }
    // Set or clear one bit; the new Control value.
    int32_t Move_Control(bool on) { return SetBit(kMove, on); }
    int32_t Top_Control(bool on) { return SetBit(kTop, on); }
    int32_t Scale_Control(bool on) { return SetBit(kScale, on); }
    bool Is_Move_Control() const { return (m_Control & kMove) != 0; }
    bool Is_Top_Control() const { return (m_Control & kTop) != 0; }
    bool Is_Scale_Control() const { return (m_Control & kScale) != 0; }

    int32_t m_Control = 0;  // 1 move, 2 top, 4 scale

private:
    int32_t SetBit(int32_t bit, bool on)
    {
        m_Control = on ? (m_Control | bit) : (m_Control & ~bit);
        return m_Control;
    }
};

}  // namespace ks::ui
