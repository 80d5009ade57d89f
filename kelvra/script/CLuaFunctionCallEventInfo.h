// A reserved call of a global function or of a table's member function.
#pragma once

#include "script/ILuaTinkerEvent.h"

#include <string>

namespace ks::script {

class CLuaTinkerWrapper;

class CLuaFunctionCallEventInfo : public ILuaTinkerEvent {
public:
    // A new record in K_MemoryManager memory; null when memory runs out. table
    // empty (or null) reserves the global function.
    static CLuaFunctionCallEventInfo* New(CLuaTinkerWrapper* owner, const char* table, const char* function);

    // table:function(table) by the call convention, or the global function().
    void Execute() override;
    // Destroys the record and gives its memory back.
    void Release() override;

    std::string m_TableName;
    std::string m_FunctionName;
    CLuaTinkerWrapper* m_Owner;

private:
    CLuaFunctionCallEventInfo() : m_Owner(nullptr) {}
    ~CLuaFunctionCallEventInfo() = default;
};

}  // namespace ks::script
