// The Lua unit's parameter block.
#include "ui/KS_UI_Lua_Param.h"

#include <cstring>
#include <map>
#include <utility>

#include "base/K_LiveSet.h"
#include "base/K_Lock.h"

namespace ks::ui {

namespace {

bool InBlock(int32_t i, int32_t slots) { return i >= 0 && i < slots; }

// The handles Set_Buffer stored, by block and slot. Hooks run on the window thread and scripts
// on the response thread, so the record has a lock.
struct StoredHandles {
    ks::base::K_Lock m_Lock;
    std::map<std::pair<const KS_UI_Lua_Param*, int32_t>, void*> m_Handles;
};

StoredHandles& Stored()
{
    // Never destroyed: blocks inside units may go after the static destructors.
    static StoredHandles* stored = new StoredHandles();
    return *stored;
}

}  // namespace

KS_UI_Lua_Param::KS_UI_Lua_Param()
{
    Clear();
    ks::base::K_LiveSet::Enter(this);
}

KS_UI_Lua_Param::KS_UI_Lua_Param(const KS_UI_Lua_Param& other)
{
    std::memcpy(m_Int, other.m_Int, sizeof(m_Int));
    ks::base::K_LiveSet::Enter(this);
}

KS_UI_Lua_Param::~KS_UI_Lua_Param()
{
    ks::base::K_LiveSet::Leave(this);
    StoredHandles& stored = Stored();
    ks::base::K_Lock::Scope hold(stored.m_Lock);
    for (int32_t i = 0; i < kWideSlots; ++i)
        stored.m_Handles.erase({this, i});
}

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
    StoredHandles& stored = Stored();
    ks::base::K_Lock::Scope hold(stored.m_Lock);
    auto found = stored.m_Handles.find({this, i});
    if (found == stored.m_Handles.end())
        return nullptr;
    KSU_64BYTE expected;
    expected.m_UInt64 = 0;
    std::memcpy(&expected, &found->second, sizeof(found->second));
    return std::memcmp(&expected, &m_Wide[i], sizeof(expected)) == 0 ? found->second : nullptr;
}

void KS_UI_Lua_Param::Set_Buffer(int32_t i, void* handle)
{
    if (!InBlock(i, kWideSlots))
        return;
    StoredHandles& stored = Stored();
    ks::base::K_Lock::Scope hold(stored.m_Lock);
    // The whole wide slot: a 32-bit handle leaves the high half zero.
    std::memset(&m_Int[2 * i], 0, 8);
    std::memcpy(&m_Int[2 * i], &handle, sizeof(handle));
    if (handle)
        stored.m_Handles[{this, i}] = handle;
    else
        stored.m_Handles.erase({this, i});
}

}  // namespace ks::ui
