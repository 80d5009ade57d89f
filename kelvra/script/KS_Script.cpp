// Script contexts: creation, registration of the script API, locked calls, close.
#include "script/KS_Script.h"

#include "base/K_MemoryManager.h"
#include "base/K_ObjPool.h"
#include "script/ScriptRegistrations.h"
#include "script/WindowThreadCalls.h"

#include <new>

namespace ks::script {

// Private and reached only through K_ObjPool::Construct (the pool is a friend); m_RunResult stays
// NotRun until Load runs the context's file.
KS_Script::KS_Script()
    : m_Wrapper(nullptr), m_ScriptLock(nullptr), m_RegisterFunc(nullptr), m_RunResult(KS_ScriptRun::NotRun)
{
}

KS_Script* KS_Script::New()
{
    KS_Script* script = ks::base::K_ObjPool::Construct<KS_Script>();
    if (!script)
        return nullptr;
    // The pool's defaults come with the first Load: an empty context has no release function.
    script->m_ReleaseContext = nullptr;
    script->m_ReleaseFunc = nullptr;
    script->m_ScriptLock = new (std::nothrow) ks::base::K_Lock();
    if (!script->m_ScriptLock) {
        // The object came from the pool's Construct in K_MemoryManager memory, so it is torn down
        // by an explicit destructor call and handed back with Free rather than delete.
        script->~KS_Script();
        ks::base::K_MemoryManager::GetInstance()->Free(script);
        return nullptr;
    }
    return script;
}

KS_Script::~KS_Script()
{
    delete m_ScriptLock;
    m_ScriptLock = nullptr;
}

void KS_Script::Reset()
{
    // The lock is taken before the wrapper is touched, so a thread inside a call finishes first,
    // and any call arriving later finds m_Wrapper null and does nothing.
    Scope hold(this);
    if (m_Wrapper) {
        m_Wrapper->Close();
        delete m_Wrapper;
        m_Wrapper = nullptr;
    }
    // A cached context reused by Load reports no run until its file is run again.
    m_RunResult = KS_ScriptRun::NotRun;
}

bool KS_Script::Init(const char* file)
{
    m_Name = file ? file : "";
    lua_State* L = GetState();
    if (L) {
        for (const KS_ScriptRegistration& registration : kScriptRegistrations) {
            registration.registerFunc(L);
            // Clearing the stack after each registration gives the next one an empty stack,
            // whatever the previous one left behind.
            lua_settop(L, 0);
        }
        Mark_Window_Thread_Calls(L);
    }
    // Without a state neither the built-in registrations nor the callback run, yet Init still
    // returns true.
    if (m_RegisterFunc && L)
        m_RegisterFunc(m_Wrapper);
    return true;
}

int KS_Script::Call_Param(const char* table, const char* function, ks::ui::KS_UIModelDraw* a,
                          ks::ui::KS_UIModelDraw* b, ks::ui::KS_UI_Lua_Param* param)
{
    if (!table || !function)
        return 0;
    Scope hold(this);
    // With a null first node, b fills both places: Call_Param(T, F, nullptr, node, p) calls T.F(T,
    // node, node, p).
    if (m_Wrapper)
        m_Wrapper->CallTableFunction(table, function, a ? a : b, b, param);
    return 0;
}

int KS_Script::Call_Event(const char* table, const char* function, ks::ui::KS_UIModelDraw* a,
                          ks::ui::KS_UIModelDraw* b, int c, int d)
{
    if (!table || !function)
        return 0;
    Scope hold(this);
    if (m_Wrapper)
        m_Wrapper->CallTableFunction_Event(table, function, a, b, c, d);
    return 0;
}

bool KS_Script::Call_Main(const char* table, const char* function, int a, int b)
{
    if (!table || !function)
        return false;
    Scope hold(this);
    if (!m_Wrapper)
        return false;
    // The result of call_table_ints is dropped, so true only means a state existed, even when the
    // lookup or the script function failed.
    lua_tinker::call_table_ints(m_Wrapper->GetState(), table, function, a, b);
    return true;
}

void KS_Script::Call_Gui(const char* table, const char* function, ks::ui::KS_UIModelDraw* node,
                         ks::ui::KS_UI_Lua_Param* param, const char* text)
{
    if (!table || !function)
        return;
    Scope hold(this);
    if (m_Wrapper)
        m_Wrapper->CallTableFunction_Gui(table, function, node, param, text);
}

void KS_Script::Lock()
{
    if (m_ScriptLock)
        m_ScriptLock->Enter();
}

void KS_Script::Unlock()
{
    if (m_ScriptLock)
        m_ScriptLock->Leave();
}

}  // namespace ks::script
