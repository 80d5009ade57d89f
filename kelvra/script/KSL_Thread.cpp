// Script job threads: the job kinds, the script call under the owner's lock,
// and the live-set membership that lets scripts refer to a thread safely.
#include "script/KSL_Thread.h"

#include "file/KS_FileSystem.h"
#include "net/KS_PatchList.h"
#include "script/KS_Script.h"
#include "script/LuaCall.h"
#include "script/LuaLiveSet.h"
#include "script/LuaUser.h"

namespace ks::script {

using ks::file::KS_FileSystem;

KSL_Thread::KSL_Thread()
    : m_Owner(nullptr), m_Kind(KIND_SCRIPT), m_PatchList(nullptr), m_SubResult(0), m_Started(false)
{
    lua_tinker::live_enter(this, lua_tinker::class_of<KSL_Thread>());
}

KSL_Thread::~KSL_Thread()
{
    // First: a script's Signal or Exit holds the set's lock while it touches the thread.
    lua_tinker::live_leave(this);
    m_Owner = nullptr;
    m_TableName.clear();
    m_FunctionName.clear();
    m_SubData1.clear();
    m_SubData2.clear();
    // A check job's list may be freed now if the script deleted it meanwhile.
    ks::file::KS_PatchList::Job_Release(m_PatchList);
    m_PatchList = nullptr;
}

bool KSL_Thread::Run()
{
    return Process();
}

bool KSL_Thread::Process()
{
    if (m_Kind == KIND_SCRIPT) {
        if (!m_Owner || m_TableName.empty() || m_FunctionName.empty())
            return false;
        CallScript();
        return true;
    }
    RunJob();
    CallScript();
    return false;
}

void KSL_Thread::RunJob()
{
    switch (m_Kind) {
    case KIND_RENAME:
        m_SubResult = KS_FileSystem::Move(m_SubData1, m_SubData2) ? 1 : 0;
        break;
    case KIND_COPY:
        m_SubResult = KS_FileSystem::Copy(m_SubData1, m_SubData2) ? 1 : 0;
        break;
    default:
        // The patch kinds 1, 4 and 5; unknown kinds do no job.
        ks::file::Run_PatchJob(m_Kind, m_SubData1, m_SubData2, m_PatchList, m_SubResult);
        break;
    }
}

void KSL_Thread::CallScript()
{
    if (!m_Owner)
        return;
    KS_Script::Scope hold(m_Owner);
    if (CLuaTinkerWrapper* wrapper = m_Owner->GetWrapper())
        CallLuaThreadFunction(wrapper, m_TableName.c_str(), m_FunctionName.c_str(), this);
}

void KSL_Thread::Set_ProcessCall(KS_Script* script, const char* table, const char* function)
{
    m_Owner = script;
    m_TableName = table ? table : "";
    m_FunctionName = function ? function : "";
}

void KSL_Thread::Set_SubData(int32_t kind, const char* data1, const char* data2)
{
    m_Kind = kind;
    if (data1)
        m_SubData1 = data1;
    if (data2)
        m_SubData2 = data2;
    m_SubResult = 0;
}

void KSL_Thread::Start_Process(bool ownEvent)
{
    if (m_Started.exchange(true))
        return;
    if (ownEvent)
        CreateOwnEvent(0);
    Start();
}

void KSL_Thread::Set_PatchList(ks::file::KS_PatchList* list)
{
    ks::file::KS_PatchList::Job_Release(m_PatchList);
    ks::file::KS_PatchList::Job_Hold(list);
    m_PatchList = list;
}

bool KSL_Thread::Start_Job()
{
    if (m_Started.exchange(true))
        return false;
    return CreateOwnEvent(0) && Start();
}

void CallLuaThreadFunction(CLuaTinkerWrapper* wrapper, const char* table, const char* function,
                           KSL_Thread* thread)
{
    if (wrapper)
        lua_tinker::call_table(wrapper->GetState(), table, function, thread);
}

}  // namespace ks::script
