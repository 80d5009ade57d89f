// One script context: a Lua state (its CLuaTinkerWrapper) with the whole script
// API registered, the script file run in it, and the script lock, which
// serialises every entry into that state from any thread.
//
// Contexts come from KS_ScriptManager::Load and go back with K_ObjPool::Release
// on the manager; the last release closes the state (under the lock).
//
// Calling a script function from the engine, from any thread:
//
//   script->Call("Download", "Complete_Download", requester, handler);
//
// takes the lock, finds the state still open, and calls by the convention of
// LuaCall.h. A caller that must hold the lock across more than one call takes
// a KS_Script::Scope and checks GetWrapper() inside it.
//
// A context is also the UI's script (ks::ui::KI_UIScript): the event actions and the Lua
// units' hooks reach it through the UI's current script.
#pragma once

#include "base/K_Lock.h"
#include "base/K_ObjPool.h"
#include "base/K_Object.h"
#include "script/CLuaTinkerWrapper.h"
#include "script/LuaCall.h"
#include "ui/KI_UIScript.h"

#include <cstdint>

namespace ks::script {

// Run by KS_Script::Init after the built-in registrations.
typedef void (*KS_ScriptRegisterFunc)(CLuaTinkerWrapper* wrapper);

class KS_Script : public ks::base::K_Object, public ks::ui::KI_UIScript {
public:
    // A new, empty context (no wrapper, no name) with its lock, in K_MemoryManager
    // memory; null when memory runs out.
    static KS_Script* New();
    // Deletes the lock; the state must have been closed by the release hook.
    ~KS_Script() override;

    // The pool's release hook: closes the Lua state under the script lock and
    // deletes the wrapper, so no call is inside the state while it closes.
    void Reset() override;

    // Names the context file and registers the script API: the registrations in
    // their fixed order, then the registration callback. Always true.
    bool Init(const char* file);

    // table.function(table, a or (a null) b, b, param) under the lock; 0.
    int Call_Param(const char* table, const char* function, ks::ui::KS_UIModelDraw* a,
                   ks::ui::KS_UIModelDraw* b, ks::ui::KS_UI_Lua_Param* param) override;
    // table.function(table, a, b, c, d) under the lock; 0.
    int Call_Event(const char* table, const char* function, ks::ui::KS_UIModelDraw* a,
                   ks::ui::KS_UIModelDraw* b, int c, int d) override;
    // The GUI hook: table.function(table, node, param, text) under the lock (which the UI
    // already holds around it and its reads of the block).
    void Call_Gui(const char* table, const char* function, ks::ui::KS_UIModelDraw* node,
                  ks::ui::KS_UI_Lua_Param* param, const char* text) override;

    // table.function(table, a, b) under the lock; false without a state. The UI context's
    // Call_Script goes through here with "main_install".
    bool Call_Main(const char* table, const char* function, int a, int b) override;

    // table.function(table, args...) under the lock; nothing when a name is null or
    // the state is closed. True when the function was found and ran without error.
    template <class... A>
    bool Call(const char* table, const char* function, const A&... args)
    {
        if (!table || !function)
            return false;
        Scope hold(this);
        return m_Wrapper && lua_tinker::call_table(m_Wrapper->GetState(), table, function, args...);
    }

    // The script lock (re-entrant). Holds it for one scope; a null script is not locked.
    class Scope {
    public:
        explicit Scope(KS_Script* script) : m_Hold(script ? script->m_ScriptLock : nullptr) {}

    private:
        ks::base::K_Lock::Scope m_Hold;
    };
    void Lock() override;
    void Unlock() override;

    // Read these inside the lock: Reset clears them.
    CLuaTinkerWrapper* GetWrapper() const { return m_Wrapper; }
    lua_State* GetState() const { return m_Wrapper ? m_Wrapper->GetState() : nullptr; }

    // How the run of the context's file ended (KS_ScriptRun::Completed: ran to its end).
    KS_ScriptRun GetRunResult() const { return m_RunResult; }

    CLuaTinkerWrapper* m_Wrapper;
    ks::base::K_Lock* m_ScriptLock;
    KS_ScriptRegisterFunc m_RegisterFunc;
    KS_ScriptRun m_RunResult;

private:
    friend class ks::base::K_ObjPool;
    KS_Script();
};

}  // namespace ks::script
