// Script API: KSL_Thread and its global Make_Thread. Registered by KS_Script::Init.
//
// A job thread may end, and delete itself, on its own thread at any time after it started, so
// every method checks the object and runs under the live set's lock. A thread that a script
// made and never started is deleted when the script's state closes.
#include "base/K_Lock.h"
#include "script/KSL_Thread.h"
#include "script/KS_Script.h"
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"

#include <new>
#include <unordered_map>
#include <vector>

namespace ks::script {

namespace {

// Threads made by Make_Thread and not started yet, with the state that made them.
struct Unstarted {
    ks::base::K_Lock lock;
    std::unordered_map<KSL_Thread*, lua_State*> threads;
};

// Never destroyed: states may close while the process exits.
Unstarted& UnstartedThreads()
{
    static Unstarted* const unstarted = new Unstarted;
    return *unstarted;
}

// Registry key of the per-state object whose collection, when the state closes, deletes the
// threads that state made and never started.
const char kCloseGuardKey = 0;

int DeleteUnstartedThreads(lua_State* L)
{
    std::vector<KSL_Thread*> made;
    {
        Unstarted& unstarted = UnstartedThreads();
        ks::base::K_Lock::Scope hold(unstarted.lock);
        for (auto it = unstarted.threads.begin(); it != unstarted.threads.end();) {
            if (it->second == L) {
                made.push_back(it->first);
                it = unstarted.threads.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Outside that lock: the destructor takes the live set's lock, which Start holds around it.
    for (KSL_Thread* thread : made)
        delete thread;
    return 0;
}

void InstallCloseGuard(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kCloseGuardKey));
    lua_newuserdata(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, DeleteUnstartedThreads);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Make_Thread () -> KSL_Thread: a new thread object on the process heap, not started.
int MakeThread(lua_State* L)
{
    KSL_Thread* thread = new (std::nothrow) KSL_Thread;
    if (thread) {
        Unstarted& unstarted = UnstartedThreads();
        ks::base::K_Lock::Scope hold(unstarted.lock);
        unstarted.threads[thread] = L;
    }
    lua_tinker::push_ptr(L, thread);
    return 1;
}

void StartProcess(KSL_Thread* thread, bool ownEvent)
{
    {
        Unstarted& unstarted = UnstartedThreads();
        ks::base::K_Lock::Scope hold(unstarted.lock);
        unstarted.threads.erase(thread);
    }
    thread->Start_Process(ownEvent);
}

}  // namespace

void RegisterScript_KSL_Thread(lua_State* L)
{
    using namespace lua_tinker;
    using ks::base::K_Thread;
    register_class<KSL_Thread>(L, "KSL_Thread");
    InstallCloseGuard(L);
    lua_register(L, "Make_Thread", MakeThread);

    bind_live_function<KSL_Thread>(L, "Set_ProcessCall",
                                   +[](KSL_Thread* thread, KS_Script* script, const char* table, const char* function) {
                                       thread->Set_ProcessCall(script, table, function);
                                   });
    bind_live_function<KSL_Thread>(L, "Set_SubData",
                                   +[](KSL_Thread* thread, int kind, const char* data1, const char* data2) {
                                       thread->Set_SubData(kind, data1, data2);
                                   });
    bind_live_function<KSL_Thread>(L, "Start_Process", &StartProcess);
    bind_live_function<KSL_Thread>(L, "Sleep", +[](KSL_Thread* thread, unsigned int milliseconds) {
        thread->Sleep(static_cast<int32_t>(milliseconds));
    });
    bind_live_method<KSL_Thread>(L, "Signal", &K_Thread::Signal);
    bind_live_method<KSL_Thread>(L, "Exit", &K_Thread::Exit);
    bind_live_function<KSL_Thread>(L, "Get_SubResult", +[](KSL_Thread* thread) { return thread->Get_SubResult(); });
    bind_live_function<KSL_Thread>(L, "Get_SubData1", +[](KSL_Thread* thread) { return thread->Get_SubData1(); });
    bind_live_function<KSL_Thread>(L, "Get_SubData2", +[](KSL_Thread* thread) { return thread->Get_SubData2(); });
}

}  // namespace ks::script
