// The 64-byte parameter block a Lua unit hands to its script hooks: 16 ints, 16 floats or
// 8 64-bit slots over the same bytes.
#pragma once
#include <cstdint>

namespace ks::ui {

// An 8-byte value seen as one 64-bit number, two 32-bit halves or a handle.
union KSU_64BYTE {
    int64_t m_Int64;
    uint64_t m_UInt64;
    int32_t m_Int[2];  // low half first
    float m_Float[2];
    void* m_Ptr;  // a handle fills the low half on 32-bit builds, the whole value on 64-bit ones
    uint8_t m_Byte[8];
};
static_assert(sizeof(KSU_64BYTE) == 8, "KSU_64BYTE is 8 bytes");

class KS_UI_Lua_Param {
public:
    static constexpr int32_t kSlots = 16;
    static constexpr int32_t kWideSlots = 8;

    // A block is in the live set (K_LiveSet) while it exists, so that a script's handle on the
    // block of a unit that has gone is told apart. A copy is a block of its own.
    KS_UI_Lua_Param();
    KS_UI_Lua_Param(const KS_UI_Lua_Param& other);
    KS_UI_Lua_Param& operator=(const KS_UI_Lua_Param& other) = default;
    // Forgets the handles stored in the block.
    ~KS_UI_Lua_Param();

    void Clear();
    // Slots outside the block read 0 and take no writes: scripts pass the index.
    int32_t Get_Int(int32_t i) const;
    void Set_Int(int32_t i, int32_t value);
    float Get_Float(int32_t i) const;
    void Set_Float(int32_t i, float value);
    // Only a handle Set_Buffer stored in slot i comes back, and only while the slot still holds
    // it; anything else (numbers a script wrote there, a cleared slot) gives null, so no handle
    // is ever made from numbers. A slot takes the whole pointer.
    void* Get_Buffer(int32_t i) const;
    void Set_Buffer(int32_t i, void* handle);

    union {
        int32_t m_Int[kSlots];
        float m_Float[kSlots];
        KSU_64BYTE m_Wide[kWideSlots];  // wide slot i is slots 2i and 2i + 1
    };
};
static_assert(sizeof(KS_UI_Lua_Param) == 64, "KS_UI_Lua_Param is 64 bytes");

}  // namespace ks::ui
