// The Lua state of a script context: building, running files, reserved calls and
// the engine's calls into the script.
#include "script/CLuaTinkerWrapper.h"

#include "base/FrameTimer.h"
#include "base/Logger.h"
#include "file/KS_FileSystem.h"
#include "script/CLuaFunctionCallEventInfo.h"
#include "script/LuaCall.h"
#include "script/LuaDialect.h"
#include "script/LuaHostGlobals.h"
#include "script/LuaScriptFile.h"
#include "script/LuaTinker.h"

#include <lauxlib.h>

#include <string>

namespace ks::script {

using ks::base::Logger;

CLuaTinkerWrapper::CLuaTinkerWrapper() : m_L(nullptr) {}

CLuaTinkerWrapper::~CLuaTinkerWrapper()
{
    m_ReservedCalls.clear();
}

int CLuaTinkerWrapper::BuildState(lua_State* L)
{
    // lua_cpcall hands the wrapper in as a light userdata in slot 1; clearing the stack next gives
    // the libraries an empty stack.
    auto* self = static_cast<CLuaTinkerWrapper*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    OpenLuaLibraries(L);
    lua_tinker::register_s64(L);
    lua_tinker::register_u64(L);
    lua_settop(L, 0);
    OpenHostGlobals(L);
    // Works on m_L, which Init_State set to this same state before the protected call.
    self->Add_PackFileLoader();

    lua_tinker::register_class<CLuaTinkerWrapper>(L, "CLuaTinkerWrapper");
    lua_tinker::bind_method(L, "RemoveAllReservingCall", &CLuaTinkerWrapper::RemoveAllReservingCall);
    lua_tinker::bind_method(L, "ReserveCallFunction", &CLuaTinkerWrapper::ReserveCallFunction);
    lua_tinker::bind_method(L, "ReserveCallMemberFunction", &CLuaTinkerWrapper::ReserveCallMemberFunction);
    // The global luaTinker is this wrapper, so scripts reach the three bound methods through it.
    lua_tinker::push_ptr(L, self);
    lua_setglobal(L, "luaTinker");
    return 0;
}

bool CLuaTinkerWrapper::Init_State()
{
    // Close first, so the reserved records of an earlier state go before that state does, and a
    // failed build leaves no state at all.
    Close();
    m_L = luaL_newstate();
    if (!m_L) {
        Logger::Report(nullptr, "CLuaTinkerWrapper::Init_State", "# Failed to create the Lua state.");
        return false;
    }
    // Set before building, so a Lua error outside any protected call reaches the binding layer's
    // handler.
    lua_atpanic(m_L, lua_tinker::panic_handler);
    // Protected: a state that runs out of memory while it is built is closed, not a panic exit.
    if (lua_cpcall(m_L, BuildState, this) != 0) {
        // On failure lua_cpcall leaves the error value on top; it need not be a string, hence the
        // fallback text.
        const char* reason = lua_tostring(m_L, -1);
        Logger::Report(nullptr, "CLuaTinkerWrapper::Init_State", "# Failed to build the Lua state: %s",
                       reason ? reason : "?");
        lua_close(m_L);
        m_L = nullptr;
        return false;
    }
    // Later calls start from an empty stack.
    lua_settop(m_L, 0);
    return true;
}

void CLuaTinkerWrapper::Close()
{
    RemoveAllReservingCall();
    if (m_L) {
        lua_close(m_L);
        m_L = nullptr;
    }
}

KS_ScriptRun CLuaTinkerWrapper::Run(const char* file)
{
    if (!m_L)
        return KS_ScriptRun::NoState;
    LuaScriptFile source;
    if (!source.Open(file)) {
        Logger::Report(nullptr, "CLuaTinkerWrapper::Run", "@ Failed to open file reader [%s]", file ? file : "");
        return KS_ScriptRun::ReadFailed;
    }
    std::string fullPath;
    ks::file::KS_FileSystem::GetFullPath(fullPath, file);
    // The full path is the chunk name, so compile and runtime messages name the file; any result
    // other than ran or compile error counts as a runtime error.
    switch (lua_tinker::dobuffer(m_L, source.Data(), source.Size(), fullPath.c_str())) {
    case lua_tinker::dobuffer_ran:
        return KS_ScriptRun::Completed;
    case lua_tinker::dobuffer_compile_error:
        return KS_ScriptRun::CompileError;
    default:
        return KS_ScriptRun::RuntimeError;
    }
}

void CLuaTinkerWrapper::Add_PackFileLoader()
{
    lua_getglobal(m_L, "package");
    lua_getfield(m_L, -1, "loaders");
    if (lua_istable(m_L, -1)) {
        // Shifts entries 2..n up by one, from the top down so none is overwritten: with four
        // loaders, 4 goes to 5, 3 to 4 and 2 to 3, then slot 2 takes the pack loader while slot 1
        // keeps its place ahead of it.
        for (int i = static_cast<int>(lua_objlen(m_L, -1)); i >= 2; --i) {
            lua_rawgeti(m_L, -1, i);
            lua_rawseti(m_L, -2, i + 1);
        }
        lua_pushcfunction(m_L, LUA_PackFileLoader);
        lua_rawseti(m_L, -2, 2);
        lua_setfield(m_L, -2, "loaders");
    }
    // Pops package and loaders, also when loaders was not a table.
    lua_settop(m_L, 0);
}

void CLuaTinkerWrapper::CallTableFunction(const char* table, const char* function, ks::ui::KS_UIModelDraw* a,
                                          ks::ui::KS_UIModelDraw* b, ks::ui::KS_UI_Lua_Param* param)
{
    lua_tinker::call_table(m_L, table, function, a, b, param);
}

void CLuaTinkerWrapper::CallTableFunction_Event(const char* table, const char* function,
                                                ks::ui::KS_UIModelDraw* a, ks::ui::KS_UIModelDraw* b, int c,
                                                int d)
{
    lua_tinker::call_table(m_L, table, function, a, b, c, d);
}

void CLuaTinkerWrapper::CallTableFunction_Gui(const char* table, const char* function,
                                              ks::ui::KS_UIModelDraw* node, ks::ui::KS_UI_Lua_Param* param,
                                              const char* text)
{
    lua_tinker::call_table(m_L, table, function, node, param, text);
}

void CLuaTinkerWrapper::CallMainInstall(const char* function, int a, int b)
{
    lua_tinker::call_table_ints(m_L, "main_install", function, a, b);
}

void CLuaTinkerWrapper::RemoveAllReservingCall()
{
    // Each record is released before the map is cleared, so no record outlives its entry.
    for (auto& entry : m_ReservedCalls)
        entry.second->Release();
    m_ReservedCalls.clear();
}

void CLuaTinkerWrapper::Reserve(unsigned int delay, const char* table, const char* function)
{
    CLuaFunctionCallEventInfo* info = CLuaFunctionCallEventInfo::New(this, table, function);
    // A failed allocation drops the reservation without a report.
    if (!info)
        return;
    // Unsigned 32-bit arithmetic: a due time past the clock's wrap wraps with it.
    const uint32_t due = static_cast<uint32_t>(ks::base::FrameTimer::GetNow()) + delay;
    // Example: now 0xFFFFFFF0 plus a delay of 0x20 gives a due time of 0x10, which sorts before
    // due times reserved just before the wrap.
    m_ReservedCalls.emplace(due, info);
}

void CLuaTinkerWrapper::ReserveCallFunction(unsigned int delay, const char* function)
{
    // The null table becomes an empty table name, which Execute reads as the global function.
    Reserve(delay, nullptr, function);
}

void CLuaTinkerWrapper::ReserveCallMemberFunction(unsigned int delay, const char* table, const char* function)
{
    Reserve(delay, table, function);
}

}  // namespace ks::script
