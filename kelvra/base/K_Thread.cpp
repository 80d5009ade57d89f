// Engine threads: the common thread procedure, event records and the thread list.
#include "base/K_Thread.h"

#include <windows.h>
#include <process.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <vector>

#include "base/K_Lock.h"
#include "base/K_ThreadPool.h"

namespace ks::base {

namespace {

// Every started thread until its procedure ends. The list also proves that a thread object is
// still alive: a thread leaves it, under its lock, before it deletes itself.
struct ThreadList {
    K_Lock m_Lock;
    std::vector<K_Thread*> m_Threads;
    // Threads that left the list but may still be on their way out (their object's destructor,
    // the runtime's end of the thread): one handle each, until seen signalled.
    std::vector<HANDLE> m_Ending;

    bool Contains(K_Thread* thread) const
    {
        return std::find(m_Threads.begin(), m_Threads.end(), thread) != m_Threads.end();
    }
};

// Whether this thread runs ThreadProc.
thread_local bool t_EngineThread = false;

ThreadList& Threads()
{
    // Never destroyed: threads may still end while the process runs its static destructors.
    static ThreadList* list = new ThreadList;
    return *list;
}

void AddToList(K_Thread* thread)
{
    ThreadList& list = Threads();
    K_Lock::Scope scope(list.m_Lock);
    if (!list.Contains(thread))
        list.m_Threads.push_back(thread);
}

// `ending`, when given, is the thread's own handle, now owned by the list.
void RemoveFromList(K_Thread* thread, HANDLE ending)
{
    ThreadList& list = Threads();
    K_Lock::Scope scope(list.m_Lock);
    list.m_Threads.erase(std::remove(list.m_Threads.begin(), list.m_Threads.end(), thread),
                         list.m_Threads.end());
    // Threads long gone are closed here, so that a long run keeps few handles.
    auto gone = std::remove_if(list.m_Ending.begin(), list.m_Ending.end(), [](HANDLE handle) {
        if (WaitForSingleObject(handle, 0) != WAIT_OBJECT_0)
            return false;
        CloseHandle(handle);
        return true;
    });
    list.m_Ending.erase(gone, list.m_Ending.end());
    if (ending)
        list.m_Ending.push_back(ending);
}

// The auto-reset event of a record, kept in process memory: under Wine every SetEvent and
// every wait on an event object is a round trip to the wine server, which put tens of
// microseconds into each hand-off between engine threads; this lock and condition variable
// wait and wake without one.
struct AutoResetEvent {
    SRWLOCK m_Lock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_Changed = CONDITION_VARIABLE_INIT;
    bool m_Set = false;
};

}  // namespace

bool KSS_ThreadEvent::Create()
{
    if (!m_Event)
        m_Event = new (std::nothrow) AutoResetEvent;
    return m_Event != nullptr;
}

void KSS_ThreadEvent::Close()
{
    delete static_cast<AutoResetEvent*>(m_Event);
    m_Event = nullptr;
}

void KSS_ThreadEvent::Wake()
{
    m_SignalCount.fetch_add(1);
    AutoResetEvent* event = static_cast<AutoResetEvent*>(m_Event);
    if (!event)
        return;
    AcquireSRWLockExclusive(&event->m_Lock);
    event->m_Set = true;
    ReleaseSRWLockExclusive(&event->m_Lock);
    WakeConditionVariable(&event->m_Changed);
}

void KSS_ThreadEvent::Wait(uint32_t milliseconds)
{
    AutoResetEvent* event = static_cast<AutoResetEvent*>(m_Event);
    if (!event)
        return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    AcquireSRWLockExclusive(&event->m_Lock);
    while (!event->m_Set) {
        DWORD left = INFINITE;
        if (milliseconds != 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= end)
                break;
            // Rounded up, so that the wait never ends before its limit.
            left = static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(end - now).count());
        }
        SleepConditionVariableSRW(&event->m_Changed, &event->m_Lock, left, 0);
    }
    // A wake-up is taken by one wait; a time-out leaves nothing set.
    event->m_Set = false;
    ReleaseSRWLockExclusive(&event->m_Lock);
}

K_Thread::K_Thread(StepFunc step, void* context)
    : m_Handle(nullptr),
      m_OwnEvent(nullptr),
      m_SharedEvent(nullptr),
      m_Exit(false),
      m_StepFunc(step),
      m_StepContext(context),
      m_MarkedIdle(false),
      m_PoolWorker(nullptr)
{
}

K_Thread::~K_Thread()
{
    if (m_Handle)
        CloseHandle(m_Handle);
    m_Handle = nullptr;
    if (m_OwnEvent) {
        m_OwnEvent->Close();
        delete m_OwnEvent;
        m_OwnEvent = nullptr;
    }
    m_SharedEvent = nullptr;
    m_StepFunc = nullptr;
    m_StepContext = nullptr;
    delete m_PoolWorker;
    m_PoolWorker = nullptr;
}

bool K_Thread::Run()
{
    if (!m_StepFunc)
        return false;
    return m_StepFunc(m_StepContext ? m_StepContext : this);
}

bool K_Thread::OnEngineThread() { return t_EngineThread; }

unsigned __stdcall K_Thread::ThreadProc(void* arg)
{
    K_Thread* thread = static_cast<K_Thread*>(arg);
    if (!thread)
        return 0;
    // Start has listed it already; a thread begun on this procedure directly lists itself.
    AddToList(thread);
    t_EngineThread = true;

    while (!thread->m_Exit.load()) {
        thread->m_MarkedIdle = false;
        if (!thread->Run())
            break;
        KSS_ThreadEvent* record = thread->GetWaitRecord();
        if (!record || !record->m_Event)
            continue;
        // A step that marked itself idle may have been claimed by a signal since; raising the
        // flag again would let a second signal land on the same, already set, event.
        if (!thread->m_MarkedIdle) {
            if (thread->m_PoolWorker)
                thread->m_PoolWorker->StopFree();
            thread->RaiseWaiting(record);
        }
        int32_t count = record->m_SignalCount.load();
        while (count > 0 && !record->m_SignalCount.compare_exchange_weak(count, count - 1)) {
        }
        const int32_t wait = record->m_WaitTime.load();
        record->Wait(static_cast<uint32_t>(wait > 0 ? wait : 0));
        thread->ClearWaiting(record);
    }

    // Unlisted first: no signal can claim it after that. The list keeps the handle, so that
    // WaitAllEnded also waits for the rest: the destructor and the thread's own end.
    HANDLE handle = thread->m_Handle;
    thread->m_Handle = nullptr;
    RemoveFromList(thread, handle);
    // A pool worker whose step marked itself idle and then ended the thread.
    KSS_ThreadEvent* record = thread->GetWaitRecord();
    if (thread->m_PoolWorker && record)
        thread->ClearWaiting(record);
    delete thread;
    return 0;
}

bool K_Thread::CreateOwnEvent(int32_t waitTime)
{
    if (!m_OwnEvent)
        m_OwnEvent = new (std::nothrow) KSS_ThreadEvent;
    if (!m_OwnEvent)
        return false;
    m_OwnEvent->m_WaitTime.store(waitTime);
    return m_OwnEvent->Create();
}

bool K_Thread::Start()
{
    // Listed and started suspended, so that the handle is stored before the thread can run
    // (and perhaps delete this object), and so that ExitRunning reaches it from the start.
    AddToList(this);
    const uintptr_t handle = _beginthreadex(nullptr, 0, &K_Thread::ThreadProc, this,
                                            CREATE_SUSPENDED, nullptr);
    if (!handle) {
        RemoveFromList(this, nullptr);
        return false;
    }
    m_Handle = reinterpret_cast<void*>(handle);
    ResumeThread(m_Handle);
    return true;
}

void K_Thread::Sleep(int32_t milliseconds)
{
    if (KSS_ThreadEvent* record = GetWaitRecord())
        record->m_WaitTime.store(milliseconds);
}

void K_Thread::Signal()
{
    if (m_OwnEvent && m_OwnEvent->m_Event)
        m_OwnEvent->Wake();
}

void K_Thread::Exit()
{
    m_Exit.store(true);
    Signal();
}

void K_Thread::MarkIdle()
{
    m_MarkedIdle = true;
    if (m_PoolWorker)
        m_PoolWorker->Idle();
    if (KSS_ThreadEvent* record = GetWaitRecord())
        RaiseWaiting(record);
}

void K_Thread::RaiseWaiting(KSS_ThreadEvent* record)
{
    if (m_PoolWorker)
        m_PoolWorker->Raising();
    record->m_Waiting.store(true);
}

void K_Thread::ClearWaiting(KSS_ThreadEvent* record)
{
    if (record->m_Waiting.exchange(false) && m_PoolWorker)
        m_PoolWorker->Cleared();
}

void K_Thread::TakeJob()
{
    if (m_PoolWorker)
        m_PoolWorker->TakeJob();
}

void K_Thread::EndJob()
{
    if (m_PoolWorker)
        m_PoolWorker->EndJob();
}

bool K_Thread::ExitRunning(K_Thread* thread)
{
    ThreadList& list = Threads();
    K_Lock::Scope scope(list.m_Lock);
    if (!thread || !list.Contains(thread))
        return false;
    thread->m_Exit.store(true);
    if (thread->m_OwnEvent)
        thread->m_OwnEvent->Wake();
    return true;
}

bool K_Thread::WakeFirstWaiting(const KSS_PoolCounts* counts)
{
    ThreadList& list = Threads();
    K_Lock::Scope scope(list.m_Lock);
    for (K_Thread* thread : list.m_Threads) {
        KSS_PoolWorker* worker = thread->m_PoolWorker;
        if (!worker || worker->m_Counts.get() != counts || !thread->m_OwnEvent)
            continue;
        // Claiming the flag sends two signals that meet here to two workers, not one.
        bool waiting = true;
        if (thread->m_OwnEvent->m_Waiting.compare_exchange_strong(waiting, false)) {
            worker->Cleared();
            worker->Claimed();
            thread->m_OwnEvent->Wake();
            return true;
        }
    }
    return false;
}

int32_t K_Thread::RunningCount()
{
    ThreadList& list = Threads();
    K_Lock::Scope scope(list.m_Lock);
    return static_cast<int32_t>(list.m_Threads.size());
}

void K_Thread::ExitAll()
{
    ThreadList& list = Threads();
    K_Lock::Scope scope(list.m_Lock);
    for (K_Thread* thread : list.m_Threads) {
        thread->m_Exit.store(true);
        if (thread->m_OwnEvent)
            thread->m_OwnEvent->Wake();
    }
}

bool K_Thread::WaitAllEnded(int32_t milliseconds)
{
    // Threads delete themselves as they end: first the list empties, then their handles.
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(milliseconds > 0 ? milliseconds : 0);
    while (RunningCount() > 0) {
        if (GetTickCount64() >= deadline)
            return false;
        ::Sleep(2);
    }
    ThreadList& list = Threads();
    for (;;) {
        HANDLE handle = nullptr;
        {
            K_Lock::Scope scope(list.m_Lock);
            if (list.m_Ending.empty())
                return true;
            handle = list.m_Ending.back();
            list.m_Ending.pop_back();
        }
        const ULONGLONG now = GetTickCount64();
        if (WaitForSingleObject(handle, now < deadline ? static_cast<DWORD>(deadline - now) : 0) != WAIT_OBJECT_0) {
            K_Lock::Scope scope(list.m_Lock);
            list.m_Ending.push_back(handle);
            return false;
        }
        CloseHandle(handle);
    }
}

}  // namespace ks::base
