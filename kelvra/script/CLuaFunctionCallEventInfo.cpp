// Reserved calls: made by the wrapper's script methods, freed by Close.
#include "script/CLuaFunctionCallEventInfo.h"

#include "base/K_MemoryManager.h"
#include "script/CLuaTinkerWrapper.h"
#include "script/LuaCall.h"

#include <new>

namespace ks::script {

using ks::base::K_MemoryManager;

// The record lives in a K_MemoryManager block, not on the heap, so it must end through Release,
// which pairs the destructor with Free; a missing manager counts as out of memory.
CLuaFunctionCallEventInfo* CLuaFunctionCallEventInfo::New(CLuaTinkerWrapper* owner, const char* table,
                                                          const char* function)
{
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    void* block = memory ? memory->Alloc(sizeof(CLuaFunctionCallEventInfo)) : nullptr;
    if (!block)
        return nullptr;
    auto* info = new (block) CLuaFunctionCallEventInfo();
    info->m_Owner = owner;
    info->m_TableName = table ? table : "";
    info->m_FunctionName = function ? function : "";
    return info;
}

void CLuaFunctionCallEventInfo::Execute()
{
    // Without an owner, or once the owner's state has closed, the record does nothing.
    lua_State* L = m_Owner ? m_Owner->GetState() : nullptr;
    if (!L)
        return;
    // A non-empty table name picks the member call on that table; an empty one, which New makes
    // from a null table, picks the global function.
    if (!m_TableName.empty())
        lua_tinker::call_table_function(L, m_TableName.c_str(), m_FunctionName.c_str());
    else
        lua_tinker::call(L, m_FunctionName.c_str());
}

void CLuaFunctionCallEventInfo::Release()
{
    this->~CLuaFunctionCallEventInfo();
    if (K_MemoryManager* memory = K_MemoryManager::GetInstance())
        memory->Free(this);
}

}  // namespace ks::script
