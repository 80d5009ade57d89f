// Completion handlers of script requests: the script calls, and the requester's way back to
// its pool.
#include "script/KSL_HttpCompleteEventHandler.h"

#include "base/K_MemoryManager.h"
#include "net/KS_HttpRequester.h"
#include "net/KS_HttpRequesterManager.h"
#include "script/KS_Script.h"
#include "script/LuaCall.h"
#include "script/LuaLiveSet.h"
#include "script/LuaUser.h"

#include <new>

namespace ks::script {

using ks::base::K_MemoryManager;
using ks::net::KS_HttpRequester;

KSL_HttpCompleteEventHandler* KSL_HttpCompleteEventHandler::New()
{
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    // A missing manager counts as out of memory; the handler must end through Release, never
    // through delete.
    void* block = memory ? memory->Alloc(sizeof(KSL_HttpCompleteEventHandler)) : nullptr;
    if (!block)
        return nullptr;
    auto* handler = new (block) KSL_HttpCompleteEventHandler;
    // Init runs after the constructor and sets the same defaults again; m_Claimed is left as the
    // constructor set it.
    handler->Init();
    return handler;
}

KSL_HttpCompleteEventHandler::KSL_HttpCompleteEventHandler()
    : m_Owner(nullptr), m_Receive(false), m_UseType(0), m_Claimed(false)
{
}

KSL_HttpCompleteEventHandler::~KSL_HttpCompleteEventHandler()
{
    lua_tinker::live_leave(this);
}

void KSL_HttpCompleteEventHandler::Release()
{
    // The destructor runs first, so the handler leaves the live set while its block is still valid
    // and scripts never see a freed handler as live.
    this->~KSL_HttpCompleteEventHandler();
    if (K_MemoryManager* memory = K_MemoryManager::GetInstance())
        memory->Free(this);
}

void KSL_HttpCompleteEventHandler::Init()
{
    m_Owner = nullptr;
    m_CompleteClass.clear();
    m_CompleteFunction.clear();
    m_Receive = false;
    m_ReceiveClass.clear();
    m_ReceiveFunction.clear();
    m_UseType = 0;
    m_EventID.clear();
    m_Data1.clear();
    m_Data2.clear();
}

void KSL_HttpCompleteEventHandler::Set_CompleteCall(KS_Script* script, const char* table,
                                                    const char* function)
{
    m_Owner = script;
    // A null text becomes empty, so the later calls never pass a null name.
    m_CompleteClass = table ? table : "";
    m_CompleteFunction = function ? function : "";
}

void KSL_HttpCompleteEventHandler::Set_ReceiveCall(const char* table, const char* function)
{
    m_Receive = true;
    m_ReceiveClass = table ? table : "";
    m_ReceiveFunction = function ? function : "";
}

void KSL_HttpCompleteEventHandler::Set_Use_Info(int32_t type, const char* eventId, const char* data1,
                                                const char* data2)
{
    // The type is stored as given; only 0 versus non-zero changes the shape of the script calls.
    m_UseType = type;
    m_EventID = eventId ? eventId : "";
    m_Data1 = data1 ? data1 : "";
    m_Data2 = data2 ? data2 : "";
}

void KSL_HttpCompleteEventHandler::OnComplete(KS_HttpRequester* requester)
{
    // A null requester returns before anything, including the release to the pool.
    if (!requester)
        return;
    // The owner is read once and kept for the call; with no owner the script call is skipped, but
    // the requester still goes back to its pool.
    if (KS_Script* owner = m_Owner.load()) {
        KS_Script::Scope hold(owner);
        if (m_UseType != 0)
            owner->Call(m_CompleteClass.c_str(), m_CompleteFunction.c_str(), requester, this);
        else
            owner->Call(m_CompleteClass.c_str(), m_CompleteFunction.c_str(), requester);
    }
    // The script lock is free again before the pool lock is taken. This releases the handler
    // too: nothing of either may be touched afterwards.
    if (ks::net::KS_HttpRequesterManager* pool = ks::net::Get_HttpRequesterManager())
        pool->DelCompleted(requester);
}

void KSL_HttpCompleteEventHandler::OnReceive(KS_HttpRequester* requester, const char* data,
                                             size_t length)
{
    KS_Script* owner = m_Owner.load();
    if (!requester || !owner)
        return;
    KS_Script::Scope hold(owner);
    // Checked only after the lock is taken, like the other fields that scripts write under it.
    if (!m_Receive)
        return;
    const lua_tinker::bytes chunk{data, length};
    // The length also goes to the script as a Lua number: a chunk of 4096 bytes arrives with
    // 4096.0 beside it.
    const double size = static_cast<double>(length);
    if (m_UseType != 0)
        owner->Call(m_ReceiveClass.c_str(), m_ReceiveFunction.c_str(), requester, this, chunk, size);
    else
        owner->Call(m_ReceiveClass.c_str(), m_ReceiveFunction.c_str(), requester, chunk, size);
}

}  // namespace ks::script
