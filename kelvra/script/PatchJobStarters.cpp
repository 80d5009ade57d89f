// Job starters: one self-owning KSL_Thread per call.
#include "script/PatchJobStarters.h"

#include "base/Logger.h"
#include "script/KSL_Thread.h"

#include <new>

namespace ks::script {

namespace {

// Shared by the five callbacks below. Each passes its kind, its two texts and its patch list. The
// file jobs fill the texts and pass no list; the check jobs pass the list and null texts. The
// thread is built, configured and then started.
void StartJob(int32_t kind, const char* data1, const char* data2, ks::file::KS_PatchList* list,
              KS_Script* script, const char* table, const char* function)
{
    // Without a table and a function there is nothing to call back, so the function returns before
    // allocating anything, and it reports nothing.
    if (!table || !function)
        return;
    // With nothrow, a failed allocation gives null and the job is silently dropped instead of
    // throwing into the script's caller.
    KSL_Thread* thread = new (std::nothrow) KSL_Thread;
    if (!thread)
        return;
    // All settings must be in place before Start_Job. After that call the thread runs on its own
    // and may already have deleted itself.
    thread->Set_ProcessCall(script, table, function);
    thread->Set_SubData(kind, data1, data2);
    thread->Set_PatchList(list);
    // Once started the thread owns itself; only a thread that never ran is deleted here.
    if (!thread->Start_Job()) {
        // The report carries the job's kind number and the callback's table.function names.
        ks::base::Logger::Report(nullptr, "ks::script::StartJob", "# job %d of %s.%s could not start",
                                 kind, table, function);
        delete thread;
    }
}

}  // namespace

void XDelta_MERGE_CallBack(const char* file, const char* patch, KS_Script* script, const char* table,
                           const char* function)
{
    // The target file goes in the first text and the patch in the second.
    StartJob(KSL_Thread::KIND_XDELTA_MERGE, file, patch, nullptr, script, table, function);
}

void File_Copy_CallBack(const char* source, const char* destination, KS_Script* script,
                        const char* table, const char* function)
{
    StartJob(KSL_Thread::KIND_COPY, source, destination, nullptr, script, table, function);
}

void File_Rename_CallBack(const char* source, const char* destination, KS_Script* script,
                          const char* table, const char* function)
{
    StartJob(KSL_Thread::KIND_RENAME, source, destination, nullptr, script, table, function);
}

void Check_Current_CRC_Next_CallBack(ks::file::KS_PatchList* list, KS_Script* script,
                                     const char* table, const char* function)
{
    // Only the list is passed. Each call runs one step, and the callback decides whether to call
    // again.
    StartJob(KSL_Thread::KIND_CHECK_CRC, nullptr, nullptr, list, script, table, function);
}

void Check_Current_Size_Next_CallBack(ks::file::KS_PatchList* list, KS_Script* script,
                                      const char* table, const char* function)
{
    StartJob(KSL_Thread::KIND_CHECK_SIZE, nullptr, nullptr, list, script, table, function);
}

}  // namespace ks::script
