// The RFC 3284 default code table, generated in the order of its section 5.6.
#include "net/VCDiffCodeTable.h"

#include <cstring>

namespace ks::net {

const VCDiffCodeTable& VCDiffCodeTable::Default()
{
    // A function-local static is built once, on first use, and C++ makes that first construction
    // thread-safe.
    static const VCDiffCodeTable table;
    return table;
}

VCDiffCodeTable::VCDiffCodeTable()
{
    memset(m_Codes, 0, sizeof(m_Codes));
    // Entries are appended in table order, so i is the opcode: 0 is RUN, 1 is ADD with its size
    // following, 2 to 18 are ADD sizes 1 to 17, and 19 starts COPY mode 0.
    int32_t i = 0;
    m_Codes[i++] = {VCD_RUN, 0, 0, VCD_NOOP, 0, 0};
    for (uint8_t size = 0; size <= 17; ++size)
        m_Codes[i++] = {VCD_ADD, size, 0, VCD_NOOP, 0, 0};
    // Each mode takes 16 opcodes; in all 1 + 18 + 144 + 72 + 12 + 9 = 256 entries fill the table
    // exactly.
    for (uint8_t mode = 0; mode < kModes; ++mode) {
        m_Codes[i++] = {VCD_COPY, 0, mode, VCD_NOOP, 0, 0};
        for (uint8_t size = 4; size <= 18; ++size)
            m_Codes[i++] = {VCD_COPY, size, mode, VCD_NOOP, 0, 0};
    }
    for (uint8_t mode = 0; mode <= 5; ++mode)
        for (uint8_t add = 1; add <= 4; ++add)
            for (uint8_t copy = 4; copy <= 6; ++copy)
                m_Codes[i++] = {VCD_ADD, add, 0, VCD_COPY, copy, mode};
    // Modes 6 to 8 pair only with a COPY of size 4.
    for (uint8_t mode = 6; mode < kModes; ++mode)
        for (uint8_t add = 1; add <= 4; ++add)
            m_Codes[i++] = {VCD_ADD, add, 0, VCD_COPY, 4, mode};
    for (uint8_t mode = 0; mode < kModes; ++mode)
        m_Codes[i++] = {VCD_COPY, 4, mode, VCD_ADD, 1, 0};

    // Reverse lookups: the first opcode for each shape, as encoders conventionally pick.
    memset(m_Add, 0, sizeof(m_Add));
    memset(m_Copy, 0, sizeof(m_Copy));
    // Bytes of 0xff make every int16_t entry -1, the value AddCopy and CopyAdd return for a shape
    // with no opcode.
    memset(m_AddCopy, 0xff, sizeof(m_AddCopy));
    memset(m_CopyAdd, 0xff, sizeof(m_CopyAdd));
    // Walking downwards lets a lower opcode overwrite a higher one of the same shape, so the
    // lowest opcode wins.
    for (int32_t op = 255; op >= 0; --op) {
        const KSS_VCDiffCode& c = m_Codes[op];
        if (c.m_Type2 == VCD_NOOP) {
            if (c.m_Type1 == VCD_RUN)
                m_Run = static_cast<uint8_t>(op);
            else if (c.m_Type1 == VCD_ADD)
                m_Add[c.m_Size1] = static_cast<uint8_t>(op);
            else if (c.m_Type1 == VCD_COPY)
                m_Copy[c.m_Mode1][c.m_Size1] = static_cast<uint8_t>(op);
        } else if (c.m_Type1 == VCD_ADD) {
            m_AddCopy[c.m_Mode2][c.m_Size1][c.m_Size2] = static_cast<int16_t>(op);
        } else {
            m_CopyAdd[c.m_Mode1][c.m_Size1][c.m_Size2] = static_cast<int16_t>(op);
        }
    }
}

uint8_t VCDiffCodeTable::Add(uint32_t size, bool& sizeInline) const
{
    // Anything outside 1 to 17 uses opcode 1 with the size sent as a varint: size 20 gives 1, size
    // 5 gives 6.
    sizeInline = size >= 1 && size <= 17;
    return m_Add[sizeInline ? size : 0];
}

uint8_t VCDiffCodeTable::Copy(uint32_t size, int32_t mode, bool& sizeInline) const
{
    // With mode 0, size 4 gives opcode 20, while size 3 gives 19 and its size is sent separately.
    sizeInline = size >= 4 && size <= 18;
    return m_Copy[mode][sizeInline ? size : 0];
}

int32_t VCDiffCodeTable::AddCopy(uint32_t addSize, uint32_t copySize, int32_t mode) const
{
    if (addSize < 1 || addSize > 4 || copySize < 4 || copySize > 6)
        return -1;
    // Even in range an entry can be -1: AddCopy(2, 5, 7) has none because modes 6 to 8 pair only
    // with copy size 4.
    return m_AddCopy[mode][addSize][copySize];
}

int32_t VCDiffCodeTable::CopyAdd(uint32_t copySize, int32_t mode, uint32_t addSize) const
{
    // Only copy size 4 followed by add size 1 exists, for all nine modes.
    if (copySize != 4 || addSize != 1)
        return -1;
    return m_CopyAdd[mode][copySize][addSize];
}

}  // namespace ks::net
