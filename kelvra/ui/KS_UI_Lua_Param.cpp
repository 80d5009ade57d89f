// The Lua unit's parameter block.
#include "ui/KS_UI_Lua_Param.h"

#include <cstring>

namespace ks::ui {

namespace {

bool InBlock(int32_t i, int32_t slots) { return i >= 0 && i < slots; }

}  // namespace

void KS_UI_Lua_Param::Clear() { std::memset(m_Int, 0, sizeof(m_Int)); }

int32_t KS_UI_Lua_Param::Get_Int(int32_t i) const { return InBlock(i, kSlots) ? m_Int[i] : 0; }

void KS_UI_Lua_Param::Set_Int(int32_t i, int32_t value)
{
    if (InBlock(i, kSlots))
        m_Int[i] = value;
}

float KS_UI_Lua_Param::Get_Float(int32_t i) const
{
    // Through memcpy: a slot a script wrote as an int reads as the float of the same bits.
    if (!InBlock(i, kSlots))
        return 0.0f;
    float value;
    std::memcpy(&value, &m_Int[i], sizeof(value));
    return value;
}

void KS_UI_Lua_Param::Set_Float(int32_t i, float value)
{
    if (InBlock(i, kSlots))
        std::memcpy(&m_Int[i], &value, sizeof(value));
}

void* KS_UI_Lua_Param::Get_Buffer(int32_t i) const
{
    if (!InBlock(i, kWideSlots))
        return nullptr;
    void* handle;
    std::memcpy(&handle, &m_Int[2 * i], sizeof(handle));
    return handle;
}

void KS_UI_Lua_Param::Set_Buffer(int32_t i, void* handle)
{
    if (!InBlock(i, kWideSlots))
        return;
    // The whole wide slot: a 32-bit handle leaves the high half zero.
    std::memset(&m_Int[2 * i], 0, 8);
    std::memcpy(&m_Int[2 * i], &handle, sizeof(handle));
}

}  // namespace ks::ui
