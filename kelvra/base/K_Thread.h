// Engine thread: loops over a step function and sleeps on an auto-reset event between steps.
// Threads are never joined; a thread leaves its loop and deletes its own object.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace ks::base {

struct KSS_PoolCounts;
struct KSS_PoolWorker;

// The event a thread sleeps on, with what other threads may read about that sleep.
struct KSS_ThreadEvent {
    void* m_Event = nullptr;                // auto-reset, unsignalled, in process memory
    std::atomic<bool> m_Waiting{false};     // the owner is idle: blocked, or about to block
    std::atomic<int32_t> m_SignalCount{0};  // raised per wake-up, lowered per wait; informative
    std::atomic<int32_t> m_WaitTime{0};     // milliseconds; 0 waits without limit

    // Makes the event; false when the system refuses.
    bool Create();
    // Closes the event; the record stays usable as one without an event.
    void Close();
    // Count up, then set the event.
    void Wake();
    // Until the event is set, and resets it; 0 waits without limit. Returns at once without
    // an event.
    void Wait(uint32_t milliseconds);
};

class K_Thread {
public:
    typedef bool (*StepFunc)(void* context);

    K_Thread(StepFunc step = nullptr, void* context = nullptr);
    virtual ~K_Thread();
    K_Thread(const K_Thread&) = delete;
    K_Thread& operator=(const K_Thread&) = delete;

    // One step: the step function with the context, or with this thread when the context is
    // null. False (the thread ends) without a step function.
    virtual bool Run();

    // The procedure every engine thread runs (`arg` is the K_Thread). Returns 0.
    static unsigned __stdcall ThreadProc(void* arg);
    // Whether the caller runs on an engine thread (in ThreadProc), not on the window thread
    // or another thread of the program's own.
    static bool OnEngineThread();

    // Gives the thread its own event record; false when the event cannot be made.
    bool CreateOwnEvent(int32_t waitTime = 0);
    // Starts ThreadProc on a new thread. The object may be gone as soon as this returns true
    // when its step ends the thread; false when the thread could not be started.
    bool Start();

    // Wait time of the own record, else of the shared one.
    void Sleep(int32_t milliseconds);
    // Wakes the thread through its own record; nothing without one.
    void Signal();
    // Asks the loop to end, then wakes the thread as Signal does.
    void Exit();

    // Called by a step on its own thread when it found no work, while it still holds the lock
    // that guards that work: from then on the thread counts as waiting, so a producer that
    // queues work under the same lock and then signals the pool wakes it.
    void MarkIdle();
    // Called by a pool worker's step under the queue's lock for each job it takes, and after
    // that job, before it looks at the queue again: only a worker between two jobs is counted
    // on to take the jobs queued meanwhile. Nothing outside a pool.
    void TakeJob();
    void EndJob();

    // Under the thread list's lock, ends `thread` if it is still running: exit flag set, own
    // record woken. A thread that has already ended is not touched. False when it had ended.
    static bool ExitRunning(K_Thread* thread);
    // Under the thread list's lock, wakes the first worker of the pool with `counts` (in the
    // order they started) that is still running and whose own record is waiting, and clears its
    // flag so that the next call picks another. False when none waits.
    static bool WakeFirstWaiting(const KSS_PoolCounts* counts);
    // Number of threads in the thread list (started and not yet ended).
    static int32_t RunningCount();
    // Shutdown: every listed thread is told to end and woken (ExitRunning on each).
    static void ExitAll();
    // Waits until every started thread has ended, its object deleted and its system thread
    // gone; false when one still runs after `milliseconds`.
    static bool WaitAllEnded(int32_t milliseconds);

    KSS_ThreadEvent* GetWaitRecord() const { return m_OwnEvent ? m_OwnEvent : m_SharedEvent; }

    void* m_Handle;  // from _beginthreadex
    KSS_ThreadEvent* m_OwnEvent;
    KSS_ThreadEvent* m_SharedEvent;  // used when there is no own record; not owned
    std::atomic<bool> m_Exit;
    StepFunc m_StepFunc;
    void* m_StepContext;

private:
    friend class K_ThreadPool;
    // The waiting flag, counted in the pool of a pool worker.
    void RaiseWaiting(KSS_ThreadEvent* record);
    void ClearWaiting(KSS_ThreadEvent* record);

    bool m_MarkedIdle;             // touched only by the thread itself
    KSS_PoolWorker* m_PoolWorker;  // owned; null outside a pool
};

}  // namespace ks::base
