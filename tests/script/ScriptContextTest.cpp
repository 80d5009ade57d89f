// Script contexts and their pool: sharing by path key, release and reuse, the
// cache cap, teardown, and the Lua state a context starts with.
#include "HostTestUtil.h"
#include "LogCapture.h"
#include "script/KS_ScriptManager.h"
#include "script/ScriptRegistrations.h"

#include <gtest/gtest.h>

#include <lauxlib.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace ks::script;
using host_test::Eval;

namespace {

// Every global name of the context's state, sorted.
std::vector<std::string> GlobalNames(KS_Script* script)
{
    std::vector<std::string> names;
    KS_Script::Scope hold(script);
    lua_State* L = script->GetState();
    lua_pushnil(L);
    // lua_next needs the previous key on top: the value is popped and the key stays at -1 for the
    // next step. Keys that are not strings are skipped.
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TSTRING)
            names.push_back(lua_tostring(L, -1));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The globals that the script API's registrations set, on a bare state.
std::vector<std::string> ApiGlobalNames()
{
    // A bare state without libraries, so only what the registrations set remains. The stack is
    // cleared after each one so that leftovers from one do not affect the next. The result is
    // unsorted; the caller sorts it.
    lua_State* L = luaL_newstate();
    for (const KS_ScriptRegistration& registration : kScriptRegistrations) {
        registration.registerFunc(L);
        lua_settop(L, 0);
    }
    std::vector<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TSTRING)
            names.push_back(lua_tostring(L, -1));
    }
    lua_close(L);
    return names;
}

TEST(ScriptContext, SamePathKeySharesOneContextAndRunsOnce)
{
    host_test::ScratchFolder folder;
    const std::string path = folder.Write("shared.lua", "runs = (runs or 0) + 1\nshared = {}\n");
    // The second path differs only in letter case and in '\' for '/', yet Load returns the same
    // context. The file runs once, and m_Name keeps the path of the first load.
    std::string upper = path;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    std::replace(upper.begin(), upper.end(), '/', '\\');

    KS_ScriptManager manager;
    KS_Script* first = manager.Load(path.c_str(), nullptr);
    KS_Script* second = manager.Load(upper.c_str(), nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->m_RefCount, 2);
    EXPECT_EQ(first->m_Name, path);
    EXPECT_EQ(first->GetRunResult(), KS_ScriptRun::Completed);
    EXPECT_EQ(Eval(first, "return runs"), "1");

    // The first Release drops the count from 2 to 1 and leaves the state usable. The second closes
    // the wrapper, clears m_ID and puts the context in the cache.
    manager.Release(first);
    ASSERT_NE(first->GetState(), nullptr);
    EXPECT_EQ(Eval(first, "return runs"), "1");
    manager.Release(first);
    EXPECT_EQ(first->GetWrapper(), nullptr);
    EXPECT_EQ(first->m_ID, 0);
    EXPECT_EQ(manager.m_CachedCount, 1);
    // A null path gives no context.
    EXPECT_EQ(manager.Load(nullptr, nullptr), nullptr);
}

TEST(ScriptContext, MissingFileGivesTheApiAndHostGlobalsOnly)
{
    KS_ScriptManager manager;
    LogCapture log({"CLuaTinkerWrapper::"});
    KS_Script* script = nullptr;
    EXPECT_EQ(log.Run([&] { script = manager.Load("no/such/script.lua", nullptr); }),
              "[CLuaTinkerWrapper::Run] @ Failed to open file reader [no/such/script.lua]\n");
    ASSERT_NE(script, nullptr);
    // A missing file still yields a context with a count of 1, which the test must release.
    EXPECT_EQ(script->GetRunResult(), KS_ScriptRun::ReadFailed);
    EXPECT_EQ(script->m_RefCount, 1);

    // The host's own globals and the libraries. The API names are added and the list is sorted, so
    // equality shows that nothing else is global.
    std::vector<std::string> expected = {
        "Print", "_G", "_VERSION", "assert", "collectgarbage", "coroutine", "create_debugcoroutine", "debug",
        "dofile", "error", "gcinfo", "getfenv", "getglobal", "getluastacksize", "getmetatable", "io", "ipairs",
        "load", "loadfile", "loadstring", "luaTinker", "math", "module", "newproxy", "next", "os", "package",
        "pairs", "pcall", "print", "rawequal", "rawget", "rawset", "require", "select", "setfenv",
        "setmetatable", "string", "table", "tonumber", "tostring", "type", "unpack", "utf8", "xpcall",
    };
    const std::vector<std::string> api = ApiGlobalNames();
    expected.insert(expected.end(), api.begin(), api.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(GlobalNames(script), expected);
    // The wrapper's class table lives in the registry only.
    EXPECT_EQ(Eval(script, "return getmetatable(luaTinker).__typeof"), "CLuaTinkerWrapper");
    EXPECT_EQ(Eval(script, "return package.loaders[2] ~= nil and #package.loaders"), "5");
    manager.Release(script);
}

TEST(ScriptContext, ReusedContextStartsFromAFreshState)
{
    host_test::ScratchFolder folder;
    const std::string a = folder.Write("a.lua", "onlyA = 'a'");
    const std::string b = folder.Write("b.lua", "onlyB = 'b'");
    KS_ScriptManager manager;
    KS_Script* first = manager.Load(a.c_str(), nullptr);
    manager.Release(first);
    // The released context is reused: it gets the new name and a state where a.lua's global is
    // gone.
    KS_Script* second = manager.Load(b.c_str(), nullptr);
    EXPECT_EQ(second, first);  // taken from the free stack
    EXPECT_EQ(second->m_Name, b);
    EXPECT_EQ(Eval(second, "return tostring(onlyA) .. onlyB"), "nilb");
    manager.Release(second);
}

TEST(ScriptContext, TwentyFirstReleasedContextIsDestroyed)
{
    KS_ScriptManager manager;
    std::vector<KS_Script*> scripts;
    // Each path is a distinct key, so 21 contexts are live at once.
    for (int i = 0; i < 21; ++i)
        scripts.push_back(manager.Load(("missing/" + std::to_string(i) + ".lua").c_str(), nullptr));
    EXPECT_EQ(manager.m_Live.size(), 21u);
    for (KS_Script* script : scripts)
        manager.Release(script);
    EXPECT_TRUE(manager.m_Live.empty());
    EXPECT_EQ(manager.m_CachedCount, 20);
    ASSERT_EQ(manager.m_FreeStack.size(), 20u);
    // The first twenty wait on the stack; the last one went.
    EXPECT_EQ(std::set<ks::base::K_ObjectBase*>(manager.m_FreeStack.begin(), manager.m_FreeStack.end()),
              std::set<ks::base::K_ObjectBase*>(scripts.begin(), scripts.end() - 1));
}

// Teardown closes what is open under each context's lock and keeps the
// contexts and their locks, which a job thread may still reach.
TEST(ScriptContext, TeardownClosesStatesAndKeepsLocks)
{
    // On the heap so that it can be deleted mid-test while `live` and `cached` are still used
    // afterwards.
    auto* manager = new KS_ScriptManager;
    KS_Script* live = manager->Load("missing/live.lua", nullptr);
    KS_Script* cached = manager->Load("missing/cached.lua", nullptr);
    manager->Release(cached);
    ASSERT_NE(live->GetState(), nullptr);
    delete manager;
    EXPECT_EQ(live->GetWrapper(), nullptr);
    EXPECT_EQ(cached->GetWrapper(), nullptr);
    live->Lock();
    // With its state closed, a context's Call fails instead of running.
    EXPECT_FALSE(live->Call("t", "f"));
    live->Unlock();
}

// The callback runs after the registrations and before the file, on the
// context's own wrapper.
TEST(ScriptContext, CallbackRunsBeforeTheFile)
{
    // Static so that the lambdas, which have no captures, can write it and still convert to the
    // callback type.
    static CLuaTinkerWrapper* seen = nullptr;
    host_test::ScratchFolder folder;
    const std::string path = folder.Write("cb.lua", "fromFile = fromCallback * 2");
    KS_ScriptManager manager;
    KS_Script* script = manager.Load(path.c_str(), [](CLuaTinkerWrapper* wrapper) {
        seen = wrapper;
        // The file doubles this 21, giving 42, which shows the callback ran first.
        lua_pushnumber(wrapper->GetState(), 21);
        lua_setglobal(wrapper->GetState(), "fromCallback");
    });
    EXPECT_EQ(seen, script->GetWrapper());
    EXPECT_EQ(Eval(script, "return fromFile"), "42");
    // A second load of the same file neither runs it nor the callback.
    seen = nullptr;
    // The second Load returns the same context and raises its count to 2, hence the two Releases.
    EXPECT_EQ(manager.Load(path.c_str(), [](CLuaTinkerWrapper* wrapper) { seen = wrapper; }), script);
    EXPECT_EQ(seen, nullptr);
    manager.Release(script);
    manager.Release(script);
}

TEST(ScriptContext, InitStateAgainStartsEmpty)
{
    CLuaTinkerWrapper wrapper;
    ASSERT_TRUE(wrapper.Init_State());
    lua_State* L = wrapper.GetState();
    luaL_dostring(L, "leftover = 1");
    // A second Init_State replaces the state. The old global is gone, and the stack holds only the
    // nil just fetched.
    ASSERT_TRUE(wrapper.Init_State());
    lua_getglobal(wrapper.GetState(), "leftover");
    EXPECT_TRUE(lua_isnil(wrapper.GetState(), -1));
    EXPECT_EQ(lua_gettop(wrapper.GetState()), 1);
    wrapper.Close();
    EXPECT_EQ(wrapper.GetState(), nullptr);
    // Without a state a run does nothing.
    EXPECT_EQ(wrapper.Run("anything.lua"), KS_ScriptRun::NoState);
}

}  // namespace
