// The Lua state of one script context: built with the dialect's libraries, the
// 64-bit value types, the host globals, the pack-file module loader, its own
// script class and the global `luaTinker`; runs script files; calls into the
// script by the call convention (LuaCall.h); keeps the calls scripts reserve.
//
// Building and the first run take no lock; every later call into the state, and
// the close by the context's release, run under its script lock (KS_Script).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include <lua.h>

namespace ks::ui {
class KS_UIModelDraw;
class KS_UI_Lua_Param;
}  // namespace ks::ui

namespace ks::script {

class ILuaTinkerEvent;

// How the run of a script file ended.
enum class KS_ScriptRun {
    NotRun,        // nothing was run yet
    NoState,       // the context has no Lua state
    ReadFailed,    // the file could not be read
    CompileError,  // reported; nothing of it ran
    RuntimeError,  // reported; what ran before the error stays in effect
    Completed,     // the file ran to its end
};

class CLuaTinkerWrapper {
public:
    CLuaTinkerWrapper();
    // Frees the reserved-call map; Close has released its records. The state is not closed here.
    virtual ~CLuaTinkerWrapper();
    CLuaTinkerWrapper(const CLuaTinkerWrapper&) = delete;
    CLuaTinkerWrapper& operator=(const CLuaTinkerWrapper&) = delete;

    virtual const char* GetClassName() const { return "CLuaTinkerWrapper"; }

    // A new state (any earlier one closed first). False, with one log line and no
    // state, when it cannot be made; Run and the calls then do nothing.
    bool Init_State();
    // Releases every reserved call, then closes the state (pending __gc run).
    void Close();
    // Reads the file through the file layer and runs it, its full path as chunk name.
    KS_ScriptRun Run(const char* file);
    // Puts LUA_PackFileLoader at package.loaders[2].
    void Add_PackFileLoader();

    lua_State* GetState() const { return m_L; }

    // The engine's calls (the caller holds the script lock): table.function(table, ...).
    void CallTableFunction(const char* table, const char* function, ks::ui::KS_UIModelDraw* a,
                           ks::ui::KS_UIModelDraw* b, ks::ui::KS_UI_Lua_Param* param);
    void CallTableFunction_Event(const char* table, const char* function, ks::ui::KS_UIModelDraw* a,
                                 ks::ui::KS_UIModelDraw* b, int c, int d);
    void CallTableFunction_Gui(const char* table, const char* function, ks::ui::KS_UIModelDraw* node,
                               ks::ui::KS_UI_Lua_Param* param, const char* text);
    // main_install.function(main_install, a, b).
    void CallMainInstall(const char* function, int a, int b);

    // Script methods. Reserved calls are kept, due at the frame clock's time +
    // delay, and never run: they go with RemoveAllReservingCall or Close.
    void RemoveAllReservingCall();
    void ReserveCallFunction(unsigned int delay, const char* function);
    void ReserveCallMemberFunction(unsigned int delay, const char* table, const char* function);
    size_t GetReservedCallCount() const { return m_ReservedCalls.size(); }

private:
    void Reserve(unsigned int delay, const char* table, const char* function);
    // Steps 3 to 10 of building a state, inside a protected call.
    static int BuildState(lua_State* L);

    // Equal due times keep their insertion order.
    std::multimap<uint32_t, ILuaTinkerEvent*> m_ReservedCalls;
    lua_State* m_L;
};

}  // namespace ks::script
