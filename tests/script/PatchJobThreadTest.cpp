// Patch file jobs started by their script globals on real threads: each kind's result in its
// script callback, a check chain that the callback drives, two merges at once, and a list
// deleted while a check job holds it. Every wait has a time-out.
#include "HostTestUtil.h"
#include "net/KS_PatchList.h"
#include "script/KSL_Thread.h"
#include "script/KS_ScriptManager.h"
#include "script/LuaTinker.h"
#include "script/PatchJobStarters.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

using namespace ks::script;
using ks::file::KS_PatchList;
using host_test::Eval;

namespace {

// Shared by every test in this file: the Lua `note` global raises `count` under `mutex` from
// whichever job thread runs a callback, then wakes `changed`, and the test thread waits on it in
// WaitNotes.
struct Notes {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
} g_notes;

// Counts add up over a test, so each wait names the running total (1, then 2, then 4). It returns
// false after 20 seconds rather than hanging, so the ASSERT around it fails when a job never calls
// back.
bool WaitNotes(int n)
{
    std::unique_lock<std::mutex> lock(g_notes.mutex);
    return g_notes.changed.wait_for(lock, std::chrono::seconds(20), [n] { return g_notes.count >= n; });
}

// A list is alive while the download it compared is still checked (a size other than the one
// byte it lists fails): its destructor forgets it.
std::string g_listed;
// In the check-chain test, patchlist.txt lists dl.bin with size 1, so the size 22 can match only
// once no list knows dl.bin. Alive is therefore true from Compare until that list's destructor
// runs.
bool Alive() { return !KS_PatchList::Verify_Download(g_listed.c_str(), 22, 0); }

// Each callback updates its globals before calling note(), so once a wait returns, the globals
// reflect that job. `step` starts the next CRC job only while the result is 1, so the chain stops
// at the first 0. `drop` deletes the list from inside the callback of the job that holds it.
const char kScript[] = R"(calls = 0
results = ''
Job = {}
function Job.done(self, thread)
    calls = calls + 1
    results = results .. thread:Get_SubResult()
    note()
end
-- One CRC step per job until the end of the list.
function Job.step(self, thread)
    calls = calls + 1
    results = results .. thread:Get_SubResult()
    if thread:Get_SubResult() == 1 then
        Check_Current_CRC_Next_CallBack(list, script, 'Job', 'step')
    end
    note()
end
function Job.drop(self, thread)
    Del_PatchList(list)
    alive = Alive()
    note()
end
)";

// Passed to Load as its callback, so these classes and globals exist before kScript runs. The
// KSL_Thread, KS_PatchList and KS_Script classes let the pushed pointers reach the callbacks as
// userdata with methods.
void RegisterJobApi(CLuaTinkerWrapper* wrapper)
{
    lua_State* L = wrapper->GetState();
    lua_tinker::register_class<KSL_Thread>(L, "KSL_Thread");
    lua_tinker::bind_method(L, "Get_SubResult", &KSL_Thread::Get_SubResult);
    lua_tinker::register_class<KS_PatchList>(L, "KS_PatchList");
    lua_tinker::register_class<KS_Script>(L, "KS_Script");
    lua_tinker::bind_global(L, "Check_Current_CRC_Next_CallBack", &Check_Current_CRC_Next_CallBack);
    lua_tinker::bind_global(L, "Del_PatchList", &ks::file::Del_PatchList);
    lua_tinker::bind_global(L, "Alive", &Alive);
    // A lambda with no captures converts to a lua_CFunction. The lock is released in the inner
    // block before notify_all, so a woken waiter does not block on it at once.
    lua_register(L, "note", [](lua_State*) -> int {
        {
            std::lock_guard<std::mutex> lock(g_notes.mutex);
            ++g_notes.count;
        }
        g_notes.changed.notify_all();
        return 0;
    });
}

class PatchJobThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        // g_notes is global and outlives each test, so the count restarts here.
        g_notes.count = 0;
        script = manager.Load(folder.Write("jobs.lua", kScript).c_str(), RegisterJobApi);
        ASSERT_EQ(script->GetRunResult(), KS_ScriptRun::Completed);
        // `script` becomes a Lua global so that Job.step can pass its own context when it starts
        // the next job.
        Bind("script", script);
    }
    void TearDown() override { manager.Release(script); }

    template <class T>
    void Bind(const char* name, T* object)
    {
        // Every access to the context's state from the test thread in these files is made inside a
        // KS_Script::Scope.
        KS_Script::Scope hold(script);
        lua_State* L = script->GetState();
        lua_tinker::push_ptr(L, object);
        lua_setglobal(L, name);
    }
    std::string Read(const std::string& path)
    {
        std::string content;
        // A file that cannot be read compares as "(missing)" instead of an empty string.
        return host_test::ReadFile(path, content) ? content : "(missing)";
    }

    host_test::ScratchFolder folder;
    KS_ScriptManager manager;
    KS_Script* script = nullptr;
};

TEST_F(PatchJobThreads, RenameCopyAndMergeReportInTheirCallback)
{
    const std::string a = folder.Write("a.txt", "file a"), b = folder.Write("b.txt", "file b");
    // The target already exists, so the rename reports 0 and leaves both files as they were.
    File_Rename_CallBack(a.c_str(), b.c_str(), script, "Job", "done");
    ASSERT_TRUE(WaitNotes(1));
    EXPECT_EQ(Eval(script, "return results"), "0") << "a rename never replaces";
    EXPECT_EQ(Read(a), "file a");
    EXPECT_EQ(Read(b), "file b");

    // The copy reports 1 and overwrites b, so the results read "01".
    File_Copy_CallBack(a.c_str(), b.c_str(), script, "Job", "done");
    ASSERT_TRUE(WaitNotes(2));
    EXPECT_EQ(Eval(script, "return results"), "01");
    EXPECT_EQ(Read(b), "file a");

    // Two merges at once, on two files.
    std::string after[2], file[2], patch[2];
    for (int i = 0; i < 2; ++i) {
        // The first file starts with 20000 'p', the second with 20000 'q'. Each `after` inserts
        // "edited" at offset 15000 and appends "tail", so each patch changes the file in two
        // places.
        const std::string before = std::string(20000, char('p' + i)) + "middle" + std::string(20000, 'q');
        after[i] = before.substr(0, 15000) + "edited" + before.substr(15000) + "tail";
        file[i] = folder.Write("m" + std::to_string(i), before);
        const std::string next = folder.Write("n" + std::to_string(i), after[i]);
        patch[i] = folder.File("p" + std::to_string(i));
        ASSERT_TRUE(ks::file::XDelta_DIFF_File(file[i].c_str(), next.c_str(), patch[i].c_str()));
    }
    // Both merges start before any wait, so they can run at the same time. Both report 1, so the
    // order of the last two digits does not matter.
    for (int i = 0; i < 2; ++i)
        XDelta_MERGE_CallBack(file[i].c_str(), patch[i].c_str(), script, "Job", "done");
    ASSERT_TRUE(WaitNotes(4));
    EXPECT_EQ(Eval(script, "return results"), "0111");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Read(file[i]), after[i]);
}

TEST_F(PatchJobThreads, ACheckChainEndsWithZero)
{
    folder.Write("ok.bin", "abc");
    // Three entries: ok.bin matches the "abc" just written in size, while the other two are
    // absent. The chain reports 1 for each entry and 0 at the end ("1110"), and keeps the two
    // failures, missing.bin first.
    folder.Write("cpatchlist.txt", "ok.bin\t352441c2\t3\nmissing.bin\t1\t1\nother.bin\t2\t2\n");
    folder.Write("patchlist.txt", "dl.bin\t1\t1\n");
    g_listed = folder.File("dl.bin");
    KS_PatchList* list = ks::file::Make_PatchList();
    ASSERT_TRUE(list->Load_Current(folder.Path().c_str(), "cpatchlist.txt"));
    ASSERT_TRUE(list->Load_Next(folder.Path().c_str(), "patchlist.txt"));
    ASSERT_TRUE(list->Compare());
    // The order Load_Current, Load_Next, Compare, Check_Current_CRC_Start is the one this test
    // uses before any check job starts.
    ASSERT_TRUE(list->Check_Current_CRC_Start());
    Bind("list", list);

    Check_Current_CRC_Next_CallBack(list, script, "Job", "step");
    ASSERT_TRUE(WaitNotes(4));
    EXPECT_EQ(Eval(script, "return results"), "1110");
    EXPECT_EQ(list->Get_CheckCount(), 2);
    EXPECT_STREQ(list->Get_Check_FileName(0), "missing.bin");

    // A list deleted by the callback of a job that holds it lives until that job has ended.
    ASSERT_TRUE(list->Check_Current_CRC_Start());
    // `drop` deletes the list while this size job still holds it. `alive` is recorded inside the
    // callback, before the job has ended.
    Check_Current_Size_Next_CallBack(list, script, "Job", "drop");
    ASSERT_TRUE(WaitNotes(5));
    EXPECT_EQ(Eval(script, "return alive"), "true");
    // The list is freed only after the job ends, which is after its callback has returned. So the
    // test polls Alive until it turns false or 20 seconds pass.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Alive() && std::chrono::steady_clock::now() < deadline)
        Sleep(1);
    EXPECT_FALSE(Alive()) << "freed when the job ended";
}

}  // namespace
