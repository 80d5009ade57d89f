// The default instruction code table of VCDIFF (RFC 3284), and its reverse lookups for encoders.
#pragma once
#include <cstdint>

namespace ks::net {

// Instruction types as the code table stores them.
enum : uint8_t { VCD_NOOP = 0, VCD_ADD = 1, VCD_RUN = 2, VCD_COPY = 3 };

// One opcode: up to two instructions; a size of 0 means the size follows in the instruction
// section.
struct KSS_VCDiffCode {
    uint8_t m_Type1, m_Size1, m_Mode1;
    uint8_t m_Type2, m_Size2, m_Mode2;
};

class VCDiffCodeTable {
public:
    static constexpr int32_t kModes = 9;  // self, here, 4 near, 3 same

    // The table every delta without its own code table uses; built once.
    static const VCDiffCodeTable& Default();

    const KSS_VCDiffCode& operator[](uint8_t opcode) const { return m_Codes[opcode]; }

    // Opcode of a lone ADD / COPY / RUN; `sizeInline` tells whether the size is in the opcode
    // (otherwise it follows as a varint).
    uint8_t Add(uint32_t size, bool& sizeInline) const;
    uint8_t Copy(uint32_t size, int32_t mode, bool& sizeInline) const;
    uint8_t Run() const { return m_Run; }
    // Opcode of ADD then COPY (or COPY then ADD) with both sizes inline; -1 when none exists.
    int32_t AddCopy(uint32_t addSize, uint32_t copySize, int32_t mode) const;
    int32_t CopyAdd(uint32_t copySize, int32_t mode, uint32_t addSize) const;

private:
    VCDiffCodeTable();

    KSS_VCDiffCode m_Codes[256];
    uint8_t m_Run;
    uint8_t m_Add[18];                  // by size 0..17
    uint8_t m_Copy[kModes][19];         // by mode, size 0..18
    int16_t m_AddCopy[kModes][5][7];    // by mode, add size 0..4, copy size 0..6
    int16_t m_CopyAdd[kModes][5][2];    // by mode, copy size 0..4, add size 0..1
};

}  // namespace ks::net
