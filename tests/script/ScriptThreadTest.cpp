// Script job threads on a real context: the repeating kind with and without its
// own event, the file jobs, unknown kinds, missing names, and script values of a
// thread that has ended. Every wait has a time-out.
#include "HostTestUtil.h"
#include "LogCapture.h"
#include "script/KSL_Thread.h"
#include "script/KS_ScriptManager.h"
#include "script/LuaTinker.h"

#include <gtest/gtest.h>

#include <lauxlib.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

using namespace ks::script;
using host_test::Eval;

namespace {

const auto kTimeOut = std::chrono::seconds(20);

// What the threads and their script calls report to the test.
struct Events {
    std::mutex mutex;
    std::condition_variable changed;
    int notes = 0;
    int ended = 0;

    template <class Ready>
    bool WaitFor(Ready ready)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kTimeOut, ready);
    }
    void Reset(int Events::*counter)
    {
        std::lock_guard<std::mutex> lock(mutex);
        this->*counter = 0;
    }
    void Bump(int Events::*counter)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++(this->*counter);
        }
        changed.notify_all();
    }
};
Events g_events;

// A job thread that tells the test when it deletes itself.
struct WatchedThread : KSL_Thread {
    ~WatchedThread() override { g_events.Bump(&Events::ended); }
};

const char kScript[] = R"(ticks = 0
exitAt = 0
sleepFor = 0
Job = {}
function Job.tick(self, thread)
    ticks = ticks + 1
    saved = thread
    if ticks == 1 and sleepFor > 0 then thread:Sleep(sleepFor) end
    if ticks == exitAt then thread:Exit() end
    note()
end
function Job.done(self, thread)
    ticks = ticks + 1
    saved = thread
    result = thread:Get_SubResult() .. '|' .. thread:Get_SubData1() .. '|' .. thread:Get_SubData2()
    note()
end
)";

// The thread's script names as the script API binds them.
void RegisterThreadApi(CLuaTinkerWrapper* wrapper)
{
    lua_State* L = wrapper->GetState();
    using ks::base::K_Thread;
    lua_tinker::register_class<KSL_Thread>(L, "KSL_Thread");
    lua_tinker::bind_live_method<KSL_Thread>(L, "Sleep", &K_Thread::Sleep);
    lua_tinker::bind_live_method<KSL_Thread>(L, "Signal", &K_Thread::Signal);
    lua_tinker::bind_live_method<KSL_Thread>(L, "Exit", &K_Thread::Exit);
    lua_tinker::bind_method(L, "Get_SubResult", &KSL_Thread::Get_SubResult);
    lua_tinker::bind_method(L, "Get_SubData1", &KSL_Thread::Get_SubData1);
    lua_tinker::bind_method(L, "Get_SubData2", &KSL_Thread::Get_SubData2);
    lua_register(L, "note", [](lua_State*) -> int {
        g_events.Bump(&Events::notes);
        return 0;
    });
}

class ScriptThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_events.Reset(&Events::notes);
        g_events.Reset(&Events::ended);
        script = manager.Load(folder.Write("jobs.lua", kScript).c_str(), RegisterThreadApi);
        ASSERT_EQ(script->GetRunResult(), KS_ScriptRun::Completed);
    }
    void TearDown() override { manager.Release(script); }

    WatchedThread* Make(int kind, const char* function, const std::string& from = "", const std::string& to = "")
    {
        auto* thread = new WatchedThread;
        thread->Set_ProcessCall(script, "Job", function);
        thread->Set_SubData(kind, from.c_str(), to.c_str());
        return thread;
    }
    bool WaitNotes(int n)
    {
        return g_events.WaitFor([n] { return g_events.notes >= n; });
    }
    // The thread deleted itself and left the live set.
    bool WaitEnded(const KSL_Thread* thread)
    {
        if (!g_events.WaitFor([] { return g_events.ended >= 1; }))
            return false;
        const DWORD deadline = GetTickCount() + 20000;
        while (lua_tinker::live_serial(thread, lua_tinker::class_of<KSL_Thread>()) != 0) {
            if (GetTickCount() > deadline)
                return false;
            Sleep(1);
        }
        return true;
    }
    void Set(const std::string& assignments) { EXPECT_EQ(Eval(script, assignments + " return true"), "true"); }

    host_test::ScratchFolder folder;
    KS_ScriptManager manager;
    KS_Script* script = nullptr;
};

// With its own event and no time limit the function runs at start and once per
// Signal; Exit from the script ends the loop without a further call.
TEST_F(ScriptThread, RepeatingWithEventRunsAtStartAndPerSignal)
{
    Set("exitAt = 3");
    WatchedThread* thread = Make(KSL_Thread::KIND_SCRIPT, "tick");
    thread->Start_Process(true);
    ASSERT_TRUE(WaitNotes(1));
    thread->Signal();
    ASSERT_TRUE(WaitNotes(2));
    thread->Signal();
    ASSERT_TRUE(WaitEnded(thread));
    EXPECT_EQ(Eval(script, "return ticks"), "3");
    // The script's value of the thread is refused once the thread has gone.
    EXPECT_EQ(Eval(script, "saved:Signal()"), "error: no class at first argument. (forgot ':' expression ?)");
    EXPECT_EQ(Eval(script, "return saved:Get_SubResult()"),
              "error: no class at first argument. (forgot ':' expression ?)");
}

// Without Signal the loop goes on by itself: woken by the time limit that Sleep
// gives the wait, or without any wait when the thread has no event. The script
// ends it with Exit.
TEST_F(ScriptThread, RepeatingRunsByItselfUntilExit)
{
    const struct {
        const char* settings;
        bool ownEvent;
        const char* ticks;
    } cases[] = {
        {"sleepFor = 5 exitAt = 4", true, "4"},
        {"exitAt = 100", false, "100"},
    };
    for (const auto& c : cases) {
        g_events.Reset(&Events::ended);
        Set(std::string("ticks = 0 ") + c.settings);
        WatchedThread* thread = Make(KSL_Thread::KIND_SCRIPT, "tick");
        thread->Start_Process(c.ownEvent);
        ASSERT_TRUE(WaitEnded(thread)) << c.settings;
        EXPECT_EQ(Eval(script, "return ticks"), c.ticks) << c.settings;
    }
}

TEST_F(ScriptThread, RepeatingWithoutNamesEndsAtOnce)
{
    for (const auto& names : {std::make_pair("", "tick"), std::make_pair("Job", "")}) {
        g_events.Reset(&Events::ended);
        auto* thread = new WatchedThread;
        thread->Set_ProcessCall(script, names.first, names.second);
        thread->Start_Process(true);
        ASSERT_TRUE(WaitEnded(thread));
    }
    EXPECT_EQ(Eval(script, "return ticks"), "0");
}

TEST_F(ScriptThread, FileJobsReportTheirResultOnce)
{
    const std::string source = folder.Write("source.txt", "new content");
    const std::string target = folder.Write("target.txt", "old");
    const std::string moved = folder.File("moved.txt");
    const struct {
        int kind;
        std::string from, to;
        int result;
        const char* targetAfter;  // content of `to` afterwards, null: missing
    } cases[] = {
        {KSL_Thread::KIND_COPY, source, target, 1, "new content"},  // onto an existing file
        {KSL_Thread::KIND_COPY, folder.File("missing.txt"), folder.File("copy2.txt"), 0, nullptr},
        {KSL_Thread::KIND_RENAME, target, source, 0, "new content"},  // never onto an existing file
        {KSL_Thread::KIND_RENAME, target, moved, 1, "new content"},
        {6, source, target, 0, nullptr},  // no such job
    };
    int calls = 0;
    for (const auto& c : cases) {
        g_events.Reset(&Events::ended);
        WatchedThread* thread = Make(c.kind, "done", c.from, c.to);
        thread->Start_Process(true);
        ASSERT_TRUE(WaitEnded(thread)) << c.kind;
        ++calls;
        EXPECT_EQ(Eval(script, "return ticks"), std::to_string(calls)) << c.kind;
        EXPECT_EQ(Eval(script, "return result"), std::to_string(c.result) + "|" + c.from + "|" + c.to) << c.kind;
        std::string content;
        if (c.targetAfter) {
            EXPECT_TRUE(host_test::ReadFile(c.to, content)) << c.kind;
            EXPECT_EQ(content, c.targetAfter) << c.kind;
        } else if (c.kind != 6) {
            EXPECT_FALSE(host_test::ReadFile(c.to, content)) << c.kind;
        }
    }
    std::string content;
    EXPECT_FALSE(host_test::ReadFile(target, content));  // moved away by the last rename
}

// A job whose script function is missing: reported, and the thread still ends.
TEST_F(ScriptThread, MissingFunctionIsReportedAndTheJobEnds)
{
    LogCapture log;
    const std::string lines = log.Run([&] {
        WatchedThread* thread = Make(KSL_Thread::KIND_COPY, "nothing", folder.File("none"), folder.File("none2"));
        thread->Start_Process(false);
        ASSERT_TRUE(WaitEnded(thread));
    });
    EXPECT_EQ(lines,
              "[lua_tinker::print_error] lua_tinker::push_table_member() Failed to find function "
              "[c_szTableName = 'Job', c_szFunctionName = 'nothing']\n");
    EXPECT_EQ(Eval(script, "return ticks"), "0");
}

// A second Start_Process starts no second loop on the same object.
TEST_F(ScriptThread, StartsOnce)
{
    Set("exitAt = 2");
    WatchedThread* thread = Make(KSL_Thread::KIND_SCRIPT, "tick");
    thread->Start_Process(true);
    ASSERT_TRUE(WaitNotes(1));
    thread->Start_Process(true);
    thread->Signal();
    ASSERT_TRUE(WaitEnded(thread));
    EXPECT_EQ(Eval(script, "return ticks"), "2");
}

TEST(ScriptThreadData, SetSubDataKeepsMissingTextsAndClearsTheResult)
{

    KSL_Thread idle;
    EXPECT_STREQ(idle.GetClassName(), "KSL_Thread");
    idle.Set_SubData(3, "a", nullptr);
    EXPECT_STREQ(idle.Get_SubData1(), "a");
    EXPECT_STREQ(idle.Get_SubData2(), "");
    idle.m_SubResult = 1;
    idle.Set_SubData(2, nullptr, "b");
    EXPECT_STREQ(idle.Get_SubData1(), "a");
    EXPECT_EQ(idle.Get_SubResult(), 0);
    EXPECT_EQ(idle.m_Kind, 2);
}

}  // namespace
