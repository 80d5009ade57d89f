// Engine-to-script calls: lookup and its reports, the arguments each call form
// passes, the Lua stack left as found, and the script lock around calls from
// several threads.
#include "HostTestUtil.h"
#include "LogCapture.h"
#include "script/KS_ScriptManager.h"
#include "script/LuaTinker.h"

#include <gtest/gtest.h>

#include <lauxlib.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

using namespace ks::script;
using host_test::Eval;
using ks::ui::KS_UI_Lua_Param;
using ks::ui::KS_UIModelDraw;

namespace {

// describe turns each argument into text, using addr for userdata so tests can compare addresses.
// The T, Indexed and Raising tables cover each lookup path: a number member, a plain table, a
// table with __call, an __index that supplies functions, and an __index that raises an error.
// Locked.work brackets a pause between enter and leave.
const char kScript[] = R"(calls = 0
function describe(...)
    local parts = {}
    for i = 1, select('#', ...) do
        local v = select(i, ...)
        parts[#parts + 1] = type(v) == 'userdata' and addr(v) or tostring(v)
    end
    return table.concat(parts, ',')
end
T = {number = 5, plain = {}}
function T.record(self, ...) calls = calls + 1; last = (self == T and 'T:' or '?:') .. describe(...) end
function T.fail(self) calls = calls + 1; error('failed on purpose') end
function T.size(self, s) calls = calls + 1; last = 'size:' .. #s .. ':' .. s:byte(2) end
T.callable = setmetatable({}, {__call = function(c, t) calls = calls + 1; last = 'callable:' .. tostring(t == T) end})
Indexed = setmetatable({}, {__index = function(t, k) return function(self) calls = calls + 1; last = 'indexed:' .. k end end})
Raising = setmetatable({}, {__index = function(t, k) error('no member ' .. k) end})
main_install = {}
function main_install.OnFocus(self, a, b) last = 'focus:' .. tostring(self == main_install) .. a .. ',' .. b end
Locked = {}
function Locked.work(self) enter(); pause(); leave(); calls = calls + 1 end
)";

// Natives of the fixture: addr(v) is the address a userdata refers to; enter,
// pause and leave measure how many calls are inside the state at once.
std::atomic<int> g_inside{0};
// This holds the largest value g_inside has reached. It is an atomic global, so each test that
// reads it must reset it first.
std::atomic<int> g_mostInside{0};

std::string Address(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%p", p);
    return text;
}

void RegisterNatives(CLuaTinkerWrapper* wrapper)
{
    lua_State* L = wrapper->GetState();
    lua_register(L, "addr", [](lua_State* S) -> int {
        // When the value is not a recorded userdata, to_user gives null, and the script receives
        // "not a record" instead of an address.
        const lua_tinker::user* record = lua_tinker::to_user(S, 1);
        lua_pushstring(S, record ? Address(record->m_p).c_str() : "not a record");
        return 1;
    });
    lua_register(L, "enter", [](lua_State*) -> int {
        const int now = ++g_inside;
        // This raises the maximum without a lock. On failure, compare_exchange_weak reloads most,
        // and the loop ends once most is at least now. For example, with now = 2 and most = 1, the
        // stored maximum becomes 2.
        int most = g_mostInside.load();
        while (now > most && !g_mostInside.compare_exchange_weak(most, now)) {
        }
        return 0;
    });
    lua_register(L, "pause", [](lua_State*) -> int {
        // Sleeping 1 ms keeps each call inside the state long enough that a second thread would be
        // caught there if calls could overlap.
        Sleep(1);
        return 0;
    });
    lua_register(L, "leave", [](lua_State*) -> int {
        --g_inside;
        return 0;
    });
}

class CallConvention : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = folder.Write("calls.lua", kScript);
        full = host_test::FullPath(path);
        // RegisterNatives is passed to Load, so addr, enter, pause and leave exist on this state.
        // full is the absolute path that appears in the error reports.
        script = manager.Load(path.c_str(), RegisterNatives);
        ASSERT_EQ(script->GetRunResult(), KS_ScriptRun::Completed);
    }
    void TearDown() override
    {
        // Releases only if the test has not already done so; CloseRacingACall makes the last
        // release itself.
        if (script->m_RefCount > 0)
            manager.Release(script);
    }

    // std::stoi throws if Eval returns error text instead of a number.
    int Calls() { return std::stoi(Eval(script, "return calls")); }
    std::string Last() { return Eval(script, "return last"); }

    host_test::ScratchFolder folder;
    KS_ScriptManager manager;
    KS_Script* script = nullptr;
    std::string full;
};

TEST_F(CallConvention, LookupReportsAndStackHeight)
{
    const std::string noTable =
        "[lua_tinker::print_error] lua_tinker::push_table_member() Failed to find table [c_szTableName = '%s', "
        "c_szFunctionName = '%s']\n\n";
    const std::string noFunction =
        "[lua_tinker::print_error] lua_tinker::push_table_member() Failed to find function [c_szTableName = "
        "'%s', c_szFunctionName = '%s']\n\n";
    // Fills the first %s with the table name and the next one with the function name.
    auto named = [](std::string text, const char* table, const char* function) {
        text.replace(text.find("%s"), 2, table);
        text.replace(text.find("%s"), 2, function);
        return text;
    };
    const struct {
        const char* table;
        const char* function;
        bool called;
        std::string report;  // first line only where a stack dump follows
        bool whole;
    } cases[] = {
        {"T", "record", true, "", true},
        {"Missing", "f", false, named(noTable, "Missing", "f"), true},
        {"calls", "f", false, named(noTable, "calls", "f"), true},
        {"T", "missing", false, named(noFunction, "T", "missing"), true},
        {"T", "number", false, named(noFunction, "T", "number"), true},
        // Found, but no function runs yet: no position, an empty dump.
        {"T", "plain", false, "[lua_tinker::print_error] attempt to call a table value\n", true},
        {"T", "callable", true, "", true},
        {"Indexed", "viaIndex", true, "", true},
        {"Raising", "f", false, "[lua_tinker::print_error] " + full + "(16): no member f\n", false},
        {"T", "fail", true, "[lua_tinker::print_error] " + full + "(12): failed on purpose\n", false},
    };
    LogCapture log;
    // Each case runs once on an empty stack and once above three integers, to check that
    // call_table leaves exactly what was below it.
    for (int below : {0, 3}) {
        for (const auto& c : cases) {
            const int before = Calls();
            // The Scope is held while the state is touched directly through its lua_State.
            KS_Script::Scope hold(script);
            lua_State* L = script->GetState();
            lua_settop(L, 0);
            for (int i = 0; i < below; ++i)
                lua_pushinteger(L, i);
            bool ran = false;
            const std::string lines =
                log.Run([&] { ran = lua_tinker::call_table(L, c.table, c.function, 7); }, c.whole);
            EXPECT_EQ(lua_gettop(L), below) << c.table << "." << c.function;
            lua_settop(L, 0);
            EXPECT_EQ(lines, c.report) << c.table << "." << c.function;
            // A function that raises an error still counts: T.fail increments calls before its
            // error, but Raising.f never reaches a function.
            EXPECT_EQ(Calls() - before, c.called ? 1 : 0) << c.table << "." << c.function;
            // ran is true only when the function ran and nothing was reported.
            EXPECT_EQ(ran, c.called && c.report.empty()) << c.table << "." << c.function;
        }
    }
    // T.callable sets last, then Indexed sets "indexed:viaIndex". The Raising and fail cases that
    // follow never assign last, so after both passes it still holds that value.
    EXPECT_EQ(Last(), "indexed:viaIndex");
}

TEST_F(CallConvention, ArgumentsOfEachCallForm)
{
    // The three ints only supply distinct addresses; the script compares them as text through
    // addr.
    int storage[3] = {};
    auto* a = reinterpret_cast<KS_UIModelDraw*>(&storage[0]);
    auto* b = reinterpret_cast<KS_UIModelDraw*>(&storage[1]);
    auto* param = reinterpret_cast<KS_UI_Lua_Param*>(&storage[2]);
    const std::string A = Address(a), B = Address(b), P = Address(param);

    script->Call_Param("T", "record", a, b, param);
    EXPECT_EQ(Last(), "T:" + A + "," + B + "," + P);
    // A null first node: the second one twice.
    script->Call_Param("T", "record", nullptr, b, param);
    EXPECT_EQ(Last(), "T:" + B + "," + B + "," + P);
    script->Call_Param("T", "record", nullptr, nullptr, nullptr);
    EXPECT_EQ(Last(), "T:nil,nil,nil");
    // Unlike Call_Param, a null first node here stays nil instead of being replaced by the second
    // node.
    script->Call_Event("T", "record", nullptr, b, 3, -4);
    EXPECT_EQ(Last(), "T:nil," + B + ",3,-4");
    {
        KS_Script::Scope hold(script);
        script->GetWrapper()->CallTableFunction_Gui("T", "record", a, param, "text");
        script->GetWrapper()->CallMainInstall("OnFocus", 1, 2);
    }
    EXPECT_EQ(Eval(script, "return last"), "focus:true1,2");
    script->Call("T", "record", a, nullptr, 0, "x", static_cast<const char*>(nullptr));
    EXPECT_EQ(Last(), "T:" + A + ",nil,0,x,nil");
    // The explicit length carries the embedded zero through: s has length 3, and its second byte
    // is 0.
    EXPECT_TRUE(script->Call("T", "size", lua_tinker::bytes{"a\0b", 3}));
    EXPECT_EQ(Last(), "size:3:0");

    // Null names make no call and no report.
    const int before = Calls();
    LogCapture log;
    EXPECT_EQ(log.Run([&] {
        EXPECT_EQ(script->Call_Param(nullptr, "record", a, b, param), 0);
        EXPECT_EQ(script->Call_Event("T", nullptr, a, b, 1, 2), 0);
        EXPECT_FALSE(script->Call(nullptr, "record"));
    }), "");
    EXPECT_EQ(Calls(), before);
}

TEST_F(CallConvention, ContextCarriesOnAfterErrors)
{
    LogCapture log;
    log.Run([&] {
        for (int i = 0; i < 100; ++i) {
            // With i % 3, 0 to 99 gives 34 "fail", 33 "missing" and 33 "record". Fail and record
            // both count, so calls rises by 34 + 33 = 67, and the last record runs at i = 98.
            const char* function = i % 3 == 0 ? "fail" : i % 3 == 1 ? "missing" : "record";
            script->Call_Event("T", function, nullptr, nullptr, i, i);
        }
    });
    KS_Script::Scope hold(script);
    EXPECT_EQ(lua_gettop(script->GetState()), 0);
    EXPECT_EQ(Calls(), 67);
    EXPECT_EQ(Last(), "T:nil,nil,98,98");
}

// Two threads calling one context: never two calls inside the state at once.
TEST_F(CallConvention, CallsFromTwoThreadsNeverInterleave)
{
    // Reset because the atomic outlives earlier tests.
    g_mostInside = 0;
    auto work = [this] {
        for (int i = 0; i < 40; ++i)
            script->Call("Locked", "work");
    };
    std::thread other(work);
    work();
    other.join();
    // A maximum of 1 means no second call ever entered while one was between enter and leave; 80
    // is two threads times 40 calls.
    EXPECT_EQ(g_mostInside.load(), 1);
    EXPECT_EQ(Calls(), 80);
}

// The last release closes the state under the lock while another thread keeps
// calling: each call either runs whole or finds the context closed.
TEST_F(CallConvention, CloseRacingACall)
{
    std::atomic<int> ran{0};
    std::atomic<bool> closed{false};
    std::thread caller([&] {
        while (!closed) {
            if (script->Call("Locked", "work"))
                ++ran;
        }
        // Once closed, a call does nothing.
        EXPECT_FALSE(script->Call("Locked", "work"));
    });
    // Waits up to 10 s for five successful calls, so that the release lands while the caller is
    // still calling.
    const DWORD deadline = GetTickCount() + 10000;
    while (ran < 5 && GetTickCount() < deadline)
        Sleep(1);
    manager.Release(script);
    closed = true;
    caller.join();
    EXPECT_GE(ran.load(), 5);
    // After the last release the wrapper is gone. g_inside returning to 0 shows that no call was
    // cut off between enter and leave.
    EXPECT_EQ(script->GetWrapper(), nullptr);
    EXPECT_EQ(g_inside.load(), 0);
}

}  // namespace
