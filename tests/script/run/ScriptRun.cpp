// script_run: runs one Lua file in a script context the way the program's host
// does, as a test. A test tool, never shipped.
//
//   script_run [--net] [--test-ca] [--gl] <file.lua> [arguments...]
//
// Start-up as the program's: the frame clock stamped, the memory manager keeping
// 10 percent, the logger made with its output on (log lines go to the standard
// output), COM initialised. The file is loaded by KS_ScriptManager::Load, so it is
// read through the pack front (an MKZ container inflated, a byte-order mark
// skipped) and its chunk name is its full path; `require` finds modules through
// the same loader, relative to the current folder. CTest entries (the CMake
// function kelvra_lua_test) run it from the Lua file's own folder.
//
// Globals the file gets from Load's registration callback, before it runs:
//   arg                                     {[0] = file, [1..n] = the further arguments}
//   check(value [, message])                passes when value is neither nil nor false
//   check_eq(actual, expected [, message])  passes when actual == expected (__eq applies)
//   check_error(f [, text [, message]])     calls f(); passes when it raises an error whose
//                                           text contains `text` (plain); returns that text
// Each check returns whether it passed; a failing one prints
//   FAIL <chunk name>(<line>): <message>
// with the position of the check in the calling script.
//
// Test globals of every run:
//   thread_id()                             the calling thread's id (main's thread: the file's)
//   requesters_in_use()                     requesters the requester pool holds out (live)
//
// Options (before the file):
//   --net      the network fixture server (KELVRA_NET_SERVER, set by kelvra_use_net_server):
//              arg.net = {plain = "http://127.0.0.1:<port>/", trusted = "https://...",
//                         untrusted = ..., wronghost = ..., silent = ...,
//                         files = <served folder: a file put there is served as /file/<name>>,
//                         control = function(pathAndQuery) -> body of a control call}
//              without a ready server the run fails (exit 3) before the file runs
//   --test-ca  the HTTP client's PEM list set to the server's test CA alone (needs --net),
//              before the file runs; scripts cannot make a PEM list
//   --gl       a main render view and a UI context with a GL context on hidden windows: the
//              context is the global test_ui (UITestTools.cpp); when either cannot be made the
//              run fails (exit 3) before the file runs
//
// When the file defines a global function `main`, script_run calls it after the
// file has run, under the context's script lock, as the engine calls scripts
// (errors reported by the host's message handler). For main only:
//   this_script                             the context (the KS_Script handle job threads need)
//   wait_until(cond [, timeout_ms])         calls cond() until it returns true (true) or the
//                                           time-out passes (false; default 10000 ms); between
//                                           tries it lets go of the script lock, so job threads
//                                           and other callers can call into the script
//
// Tools for the Windows shell API's tests (windows, handles, dialogs): ShellTestTools.cpp;
// for the UI API's tests (parameter blocks, unit lists, GUI windows): UITestTools.cpp.
//
// The output ends with "N passed, N failed". Exit code: 0 when the file (and main)
// ran to the end, a check ran and none failed; 2 when a check failed; 3 when the
// file could not be read or compiled or an error escaped it or main, or the
// network server of --net is not there; 4 when no check ran; 64 for a missing
// file argument or an unknown option. (1 is the Lua core's own exit after an
// error outside any protected call.)
#include "ShellTestTools.h"
#include "UITestTools.h"
#include "base/FrameTimer.h"
#include "base/K_MemoryManager.h"
#include "base/K_Thread.h"
#include "base/Logger.h"
#include "net/HttpCurlOption.h"
#include "net/KS_HttpClientManager.h"
#include "net/KS_HttpRequesterManager.h"
#include "script/KS_ScriptManager.h"
#include "script/LuaTinker.h"
#include "support/NetTestServer.h"

#include <lauxlib.h>
#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace ks::script;

namespace {

int g_argc = 0;
char** g_argv = nullptr;
int g_passed = 0;
int g_failed = 0;
KS_Script* g_script = nullptr;  // set while main runs
bool g_net = false;             // --net

std::string Text(lua_State* L, int index)
{
    if (index < 0)
        index = lua_gettop(L) + index + 1;
    lua_getglobal(L, "tostring");
    lua_pushvalue(L, index);
    lua_call(L, 1, 1);
    const char* text = lua_tostring(L, -1);
    std::string result = text ? text : "?";
    lua_pop(L, 1);
    return result;
}

// Counts one check; a failure is printed with the position of the calling script line.
bool Record(lua_State* L, bool passed, const std::string& message)
{
    if (passed) {
        ++g_passed;
        return true;
    }
    ++g_failed;
    lua_Debug ar;
    const char* source = "?";
    int line = -1;
    if (lua_getstack(L, 1, &ar) && lua_getinfo(L, "Sl", &ar)) {
        source = ar.source;
        line = ar.currentline;
    }
    std::printf("FAIL %s(%d): %s\n", source, line, message.c_str());
    std::fflush(stdout);
    return false;
}

// The optional message argument, followed by ": " when there is one.
std::string Lead(lua_State* L, int index)
{
    return lua_isnoneornil(L, index) ? std::string() : Text(L, index) + ": ";
}

int Check(lua_State* L)
{
    const bool passed = lua_toboolean(L, 1) != 0;
    const std::string message = lua_isnoneornil(L, 2) ? "check failed" : Text(L, 2);
    lua_pushboolean(L, Record(L, passed, message));
    return 1;
}

int CheckEq(lua_State* L)
{
    lua_settop(L, 3);
    const bool passed = lua_equal(L, 1, 2) != 0;
    std::string message;
    if (!passed) {
        message = Lead(L, 3) + "expected " + Text(L, 2);
        if (lua_type(L, 1) != lua_type(L, 2))
            message += std::string(" (") + luaL_typename(L, 2) + ")";
        message += ", got " + Text(L, 1);
        if (lua_type(L, 1) != lua_type(L, 2))
            message += std::string(" (") + luaL_typename(L, 1) + ")";
    }
    lua_pushboolean(L, Record(L, passed, message));
    return 1;
}

int CheckError(lua_State* L)
{
    lua_settop(L, 3);
    if (lua_type(L, 1) != LUA_TFUNCTION) {
        Record(L, false, Lead(L, 3) + "check_error needs a function, got " + luaL_typename(L, 1));
        return 0;
    }
    lua_pushvalue(L, 1);
    if (lua_pcall(L, 0, 0, 0) == 0) {
        Record(L, false, Lead(L, 3) + "no error raised");
        return 0;
    }
    const std::string error = Text(L, -1);
    lua_pop(L, 1);
    bool passed = true;
    if (!lua_isnil(L, 2)) {
        const char* want = lua_tostring(L, 2);
        passed = want && error.find(want) != std::string::npos;
        if (!passed)
            Record(L, false, Lead(L, 3) + "error \"" + error + "\" lacks \"" + (want ? want : "?") + "\"");
    }
    if (passed)
        Record(L, true, "");
    lua_pushlstring(L, error.data(), error.size());
    return 1;
}

int WaitUntil(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const DWORD timeout = static_cast<DWORD>(luaL_optnumber(L, 2, 10000));
    if (!g_script)
        return luaL_error(L, "wait_until: only inside main, which holds the script lock");
    const DWORD start = GetTickCount();
    for (;;) {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        const bool done = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        if (done || GetTickCount() - start >= timeout) {
            lua_pushboolean(L, done);
            return 1;
        }
        // The stack above this frame is all another caller may use; it leaves it as it found it.
        g_script->Unlock();
        Sleep(2);
        g_script->Lock();
    }
}

int ThreadId(lua_State* L)
{
    lua_pushnumber(L, static_cast<lua_Number>(GetCurrentThreadId()));
    return 1;
}

int RequestersInUse(lua_State* L)
{
    ks::net::KS_HttpRequesterManager* pool = ks::net::Get_HttpRequesterManager();
    size_t live = 0;
    if (pool) {
        pool->LockPool();
        live = pool->m_Live.size();
        pool->UnlockPool();
    }
    lua_pushnumber(L, static_cast<lua_Number>(live));
    return 1;
}

int NetControl(lua_State* L)
{
    const std::string body = ks::test::NetTestServer::Get().Control(luaL_checkstring(L, 1));
    lua_pushlstring(L, body.data(), body.size());
    return 1;
}

// arg.net: the fixture server's addresses and its control call.
void SetNetTable(lua_State* L)
{
    const ks::test::NetTestServer& server = ks::test::NetTestServer::Get();
    lua_newtable(L);
    for (const char* listener : {"plain", "trusted", "untrusted", "wronghost", "silent"}) {
        lua_pushstring(L, server.Url(listener).c_str());
        lua_setfield(L, -2, listener);
    }
    lua_pushstring(L, server.FilesDir().c_str());
    lua_setfield(L, -2, "files");
    lua_pushcfunction(L, NetControl);
    lua_setfield(L, -2, "control");
    lua_setfield(L, -2, "net");
}

void InstallTestGlobals(CLuaTinkerWrapper* wrapper)
{
    lua_State* L = wrapper->GetState();
    lua_newtable(L);
    for (int i = 1; i < g_argc; ++i) {
        lua_pushstring(L, g_argv[i]);
        lua_rawseti(L, -2, i - 1);
    }
    if (g_net)
        SetNetTable(L);
    lua_setglobal(L, "arg");
    lua_register(L, "thread_id", ThreadId);
    lua_register(L, "requesters_in_use", RequestersInUse);
    lua_register(L, "check", Check);
    lua_register(L, "check_eq", CheckEq);
    lua_register(L, "check_error", CheckError);
    lua_register(L, "wait_until", WaitUntil);
    InstallShellTestTools(L);
    InstallUITestTools(L);
}

// Runs main() under the script lock; true when there is none or it ran to its end.
bool RunMain(KS_Script* script)
{
    KS_Script::Scope hold(script);
    lua_State* L = script->GetState();
    if (!L)
        return true;
    lua_getglobal(L, "main");
    const bool hasMain = lua_isfunction(L, -1);
    lua_pop(L, 1);
    if (!hasMain)
        return true;
    lua_tinker::push_ptr(L, script);
    lua_setglobal(L, "this_script");
    g_script = script;
    const bool ran = lua_tinker::call(L, "main");
    g_script = nullptr;
    return ran;
}

}  // namespace

int main(int argc, char** argv)
{
    bool testCa = false;
    bool gl = false;
    int first = 1;
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
        if (std::strcmp(argv[first], "--net") == 0)
            g_net = true;
        else if (std::strcmp(argv[first], "--test-ca") == 0)
            testCa = true;
        else if (std::strcmp(argv[first], "--gl") == 0)
            gl = true;
        else
            break;
    }
    if (first >= argc || std::strncmp(argv[first], "--", 2) == 0 || (testCa && !g_net)) {
        std::fprintf(stderr, "usage: script_run [--net] [--test-ca] [--gl] <file.lua> [arguments...]\n");
        return 64;
    }
    // The file is arg[0].
    g_argc = argc - first + 1;
    g_argv = argv + first - 1;

    // Unbuffered: a run that dies on the way still shows how far it got.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    ks::base::FrameTimer::Stamp();
    ks::base::K_MemoryManager::GetInstance()->SetKeepPercent(10);
    ks::base::Logger* logger = ks::base::Logger::Create();
    if (logger)
        logger->SetOutput(1);
    CoInitialize(nullptr);

    if (g_net && !ks::test::NetTestServer::Get().Ready()) {
        std::printf("%s\n0 passed, 0 failed\n", ks::test::NetTestServer::Get().Error().c_str());
        std::fflush(nullptr);
        _exit(3);
    }
    if (gl && !OpenTestGL()) {
        std::printf("no GL context for the test UI\n0 passed, 0 failed\n");
        std::fflush(nullptr);
        _exit(3);
    }
    if (testCa) {
        static const std::string ca = ks::test::NetTestServer::Get().CaPem();
        static const char* const list[] = {ca.c_str(), nullptr};
        ks::net::HTTP_Set_SSL_PEM(list);
    }

    KS_ScriptManager* manager = KS_ScriptManager::GetInstance();
    KS_Script* script = manager ? manager->Load(argv[first], InstallTestGlobals) : nullptr;
    bool ranToEnd = script && script->GetRunResult() == KS_ScriptRun::Completed;
    if (ranToEnd)
        ranToEnd = RunMain(script);
    // Threads first, as the program ends: job threads a test left running are told to end, and
    // none is cut off by the process exit on its way out.
    if (ks::net::KS_HttpClientManager* http = ks::net::KS_HttpClientManager::PeekInstance())
        http->Release();
    ks::base::K_Thread::ExitAll();
    if (!ks::base::K_Thread::WaitAllEnded(5000))
        std::printf("%d job threads still running at the end\n", ks::base::K_Thread::RunningCount());
    if (script)
        manager->Release(script);

    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    const int code = !ranToEnd ? 3 : g_failed > 0 ? 2 : g_passed == 0 ? 4 : 0;
    std::fflush(nullptr);
    _exit(code);
}
