// A script job thread: runs one file job and then calls a script function, or
// (kind 0) calls a script function on every wake-up until Exit.
//
// Job kinds: 0 repeating script call; 1 apply a delta patch; 2 move SubData1 to
// SubData2; 3 copy SubData1 to SubData2, replacing; 4, 5 next checksum or size
// step of a patch list; any other kind does no job. The script function
// table.function(table, thread) runs on the job thread under the owning
// context's script lock.
//
// Made with plain new; the object deletes itself when its loop ends, so nobody
// may use it after its last script call has returned. From construction to just
// before that delete it is in the binding layer's live set (as a KSL_Thread), so
// a script value of a thread that has ended is refused, and methods bound with
// lua_tinker::bind_live_method (Signal, Exit, Sleep) run under the set's lock,
// never on a thread that is gone.
#pragma once

#include "base/K_Thread.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace ks::file {
class KS_PatchList;
}

namespace ks::script {

class CLuaTinkerWrapper;
class KS_Script;

class KSL_Thread : public ks::base::K_Thread {
public:
    enum Kind : int32_t {
        KIND_SCRIPT = 0,
        KIND_XDELTA_MERGE = 1,
        KIND_RENAME = 2,
        KIND_COPY = 3,
        KIND_CHECK_CRC = 4,
        KIND_CHECK_SIZE = 5,
    };

    // Empty names and texts, kind 0, result 0, no owner, no event, not started.
    KSL_Thread();
    // Leaves the live set first, then empties its fields.
    ~KSL_Thread() override;

    // The step: Process.
    bool Run() override;
    virtual const char* GetClassName() const { return "KSL_Thread"; }

    // Kind 0: calls the script when owner and both names are set, and keeps
    // looping (true); otherwise false. Other kinds: the job, the script call, false.
    bool Process();

    void Set_ProcessCall(KS_Script* script, const char* table, const char* function);
    // Kind, each text that is not null, and SubResult 0.
    void Set_SubData(int32_t kind, const char* data1, const char* data2);
    // With ownEvent, first gives the thread its own wake-up event (no time limit);
    // then starts it. A second call does nothing. A failed start is not reported.
    void Start_Process(bool ownEvent);
    // The list of a check job (kinds 4, 5), held until the thread is deleted, so that
    // Del_PatchList meanwhile frees it only when the job has ended.
    void Set_PatchList(ks::file::KS_PatchList* list);
    // For the job starters: the thread's own event, then the start. False when either
    // fails: the thread did not start and the caller deletes it.
    bool Start_Job();

    int32_t Get_SubResult() const { return m_SubResult; }
    const char* Get_SubData1() const { return m_SubData1.c_str(); }
    const char* Get_SubData2() const { return m_SubData2.c_str(); }

    KS_Script* m_Owner;
    std::string m_TableName;
    std::string m_FunctionName;
    int32_t m_Kind;
    std::string m_SubData1;
    std::string m_SubData2;
    ks::file::KS_PatchList* m_PatchList;  // kinds 4 and 5, held (Set_PatchList)
    int32_t m_SubResult;

private:
    // The job of kinds 1 to 5 (SubResult); nothing for other kinds.
    void RunJob();
    // table.function(table, this) under the owner's lock, when its state is open.
    void CallScript();

    std::atomic<bool> m_Started;
};

// table.function(table, thread) by the call convention; the caller holds the lock.
void CallLuaThreadFunction(CLuaTinkerWrapper* wrapper, const char* table, const char* function,
                           KSL_Thread* thread);

}  // namespace ks::script
