// A job whose script context closes before its callback: the callback is skipped, the job's
// work is done all the same and its thread still ends.
#include "HostTestUtil.h"
#include "base/K_Thread.h"
#include "script/KS_ScriptManager.h"
#include "script/PatchJobStarters.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

using namespace ks::script;

TEST(ClosedContext, JobEndsWithoutItsCallback)
{
    host_test::ScratchFolder folder;
    KS_ScriptManager manager;
    KS_Script* script = manager.Load(folder.Write("jobs.lua", "Job = {}\nfunction Job.done() error('called') end\n").c_str(),
                                     nullptr);
    ASSERT_EQ(script->GetRunResult(), KS_ScriptRun::Completed);
    const std::string source = folder.Write("source.txt", "copied");
    const std::string copy = folder.File("copy.txt");
    const int32_t running = ks::base::K_Thread::RunningCount();
    {
        // The job's callback waits for the lock this thread holds while the state closes.
        KS_Script::Scope hold(script);
        File_Copy_CallBack(source.c_str(), copy.c_str(), script, "Job", "done");
        manager.Release(script);
        EXPECT_EQ(script->GetWrapper(), nullptr);
    }
    // The copy is done on the job's thread, which is running by then; its end follows.
    std::string content;
    const DWORD start = GetTickCount();
    while (!(host_test::ReadFile(copy, content) && content == "copied") && GetTickCount() - start < 20000)
        Sleep(1);
    EXPECT_EQ(content, "copied");
    while (ks::base::K_Thread::RunningCount() > running && GetTickCount() - start < 20000)
        Sleep(1);
    EXPECT_EQ(ks::base::K_Thread::RunningCount(), running) << "the job thread ended";
}
