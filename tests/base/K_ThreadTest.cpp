#include "base/K_Thread.h"
#include "base/K_ThreadPool.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "base/K_Lock.h"

using ks::base::K_Lock;
using ks::base::K_Thread;
using ks::base::K_ThreadPool;

namespace {

// Every wait in these tests is bounded: a stall fails the test instead of hanging the run.
bool WaitFor(const std::function<bool()>& done, int milliseconds = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// ---- single threads ----------------------------------------------------------------------

struct Counter {
    std::atomic<int> runs{0};
    std::atomic<int> stopAfter{-1};  // the step returns false on this run
};

bool CountStep(void* context)
{
    Counter* counter = static_cast<Counter*>(context);
    const int run = ++counter->runs;
    return run != counter->stopAfter.load();
}

// Says when it is deleted, which its own thread does once the loop ends.
class TrackedThread : public K_Thread {
public:
    TrackedThread(StepFunc step, void* context, std::atomic<bool>* gone)
        : K_Thread(step, context), m_Gone(gone)
    {
    }
    ~TrackedThread() override { *m_Gone = true; }

private:
    std::atomic<bool>* m_Gone;
};

TEST(K_Thread, RunPassesTheContextOrElseTheThreadAndFailsWithoutAStep)
{
    K_Thread bare;
    EXPECT_FALSE(bare.Run());

    void* seen = nullptr;
    static void** s_Seen;
    s_Seen = &seen;
    auto record = [](void* context) {
        *s_Seen = context;
        return true;
    };
    K_Thread withoutContext(record);
    EXPECT_TRUE(withoutContext.Run());
    EXPECT_EQ(seen, &withoutContext);

    int value = 0;
    K_Thread withContext(record, &value);
    withContext.Run();
    EXPECT_EQ(seen, &value);
}

TEST(K_Thread, StepsOnceAtStartThenOncePerSignalAndEndsOnExit)
{
    const int before = K_Thread::RunningCount();
    std::atomic<bool> gone{false};
    Counter counter;
    TrackedThread* thread = new TrackedThread(&CountStep, &counter, &gone);
    ASSERT_TRUE(thread->CreateOwnEvent());
    ASSERT_TRUE(thread->Start());

    ASSERT_TRUE(WaitFor([&] { return thread->m_OwnEvent->m_Waiting.load(); }));
    EXPECT_EQ(counter.runs.load(), 1);
    thread->Signal();
    ASSERT_TRUE(WaitFor([&] { return counter.runs.load() == 2; }));
    ASSERT_TRUE(WaitFor([&] { return thread->m_OwnEvent->m_Waiting.load(); }));
    // Without a wait time nothing else wakes it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(counter.runs.load(), 2);

    thread->Exit();
    ASSERT_TRUE(WaitFor([&] { return gone.load(); }));
    EXPECT_EQ(K_Thread::RunningCount(), before);
}

TEST(K_Thread, WaitTimeWakesTheThreadWithoutSignals)
{
    std::atomic<bool> gone{false};
    Counter counter;
    TrackedThread* thread = new TrackedThread(&CountStep, &counter, &gone);
    ASSERT_TRUE(thread->CreateOwnEvent());
    thread->Sleep(10);
    ASSERT_TRUE(thread->Start());
    EXPECT_TRUE(WaitFor([&] { return counter.runs.load() >= 5; }));
    ASSERT_TRUE(K_Thread::ExitRunning(thread));
    ASSERT_TRUE(WaitFor([&] { return gone.load(); }));
}

// The record's event resets itself: a wake-up made before the wait is kept for it, and each
// wait takes one, however many wake-ups came before it.
TEST(K_Thread, TheRecordEventIsAutoReset)
{
    using Clock = std::chrono::steady_clock;
    auto waitedMs = [](ks::base::KSS_ThreadEvent& event, uint32_t limit) {
        const auto start = Clock::now();
        event.Wait(limit);
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    ks::base::KSS_ThreadEvent event;
    event.Wait(5000);  // no event yet: returns at once
    ASSERT_TRUE(event.Create());
    EXPECT_GE(waitedMs(event, 60), 50) << "an unset event ends the wait at its limit";

    event.Wake();
    event.Wake();
    EXPECT_LT(waitedMs(event, 5000), 1000) << "set before the wait";
    EXPECT_GE(waitedMs(event, 60), 50) << "two wake-ups are one set event, taken by the first wait";
    EXPECT_EQ(event.m_SignalCount.load(), 2);

    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        event.Wake();
    });
    EXPECT_LT(waitedMs(event, 5000), 4000) << "a wake-up from another thread ends the wait";
    waker.join();
    event.Close();
    EXPECT_EQ(event.m_Event, nullptr);
}

// A thread without a record of its own sleeps on the shared one: only a wake of that record
// steps it, Sleep sets that record's wait time, and Signal (own record only) reaches nothing.
TEST(K_Thread, WithoutAnOwnRecordTheSharedRecordIsTheOneWaitedOn)
{
    ks::base::KSS_ThreadEvent shared;
    ASSERT_TRUE(shared.Create());
    std::atomic<bool> gone{false};
    Counter counter;
    TrackedThread* thread = new TrackedThread(&CountStep, &counter, &gone);
    thread->m_SharedEvent = &shared;
    ASSERT_TRUE(thread->Start());

    ASSERT_TRUE(WaitFor([&] { return shared.m_Waiting.load(); }));
    EXPECT_EQ(counter.runs.load(), 1);
    thread->Signal();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(counter.runs.load(), 1) << "Signal woke a thread through a record it does not own";

    shared.Wake();
    ASSERT_TRUE(WaitFor([&] { return counter.runs.load() == 2; }));

    thread->Sleep(10);
    EXPECT_EQ(shared.m_WaitTime.load(), 10);
    shared.Wake();
    EXPECT_TRUE(WaitFor([&] { return counter.runs.load() >= 6; }));

    // Exit sets the flag; the thread sees it at its next time-out.
    thread->Exit();
    ASSERT_TRUE(WaitFor([&] { return gone.load(); }));
    shared.Close();
}

TEST(K_Thread, AStepReturningFalseEndsTheThreadAndDeletesIt)
{
    struct Case {
        const char* name;
        bool ownEvent;
    };
    // Without an event the loop does not wait between steps at all.
    const Case cases[] = {{"with event", true}, {"without event", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> gone{false};
        Counter counter;
        counter.stopAfter = c.ownEvent ? 1 : 50;
        TrackedThread* thread = new TrackedThread(&CountStep, &counter, &gone);
        if (c.ownEvent) {
            ASSERT_TRUE(thread->CreateOwnEvent());
        }
        ASSERT_TRUE(thread->Start());
        ASSERT_TRUE(WaitFor([&] { return gone.load(); }));
        EXPECT_EQ(counter.runs.load(), counter.stopAfter.load());
        // An ended thread is no longer reachable through the thread list.
        EXPECT_FALSE(K_Thread::ExitRunning(thread));
    }
}

TEST(K_Thread, ExitEndsAThreadThatNeverWaits)
{
    std::atomic<bool> gone{false};
    Counter counter;
    TrackedThread* thread = new TrackedThread(&CountStep, &counter, &gone);
    ASSERT_TRUE(thread->Start());
    ASSERT_TRUE(WaitFor([&] { return counter.runs.load() > 1000; }));
    ASSERT_TRUE(K_Thread::ExitRunning(thread));
    ASSERT_TRUE(WaitFor([&] { return gone.load(); }));
}

// Takes its time to delete itself, as a script job thread releasing a patch list does, and
// notes its system thread id for the test.
class SlowEndingThread : public K_Thread {
public:
    SlowEndingThread(int deleteMs, std::atomic<bool>* deleted, std::atomic<DWORD>* id)
        : K_Thread(&SlowEndingThread::Step, nullptr), m_DeleteMs(deleteMs), m_Deleted(deleted), m_Id(id)
    {
    }
    ~SlowEndingThread() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(m_DeleteMs));
        *m_Deleted = true;
    }

private:
    static bool Step(void* self)
    {
        SlowEndingThread* thread = static_cast<SlowEndingThread*>(self);
        *thread->m_Id = GetCurrentThreadId();
        return !thread->m_Exit.load();
    }
    int m_DeleteMs;
    std::atomic<bool>* m_Deleted;
    std::atomic<DWORD>* m_Id;
};

// After a true WaitAllEnded nothing of an engine thread runs any more: the process may free
// what the threads' destructors touch and exit without cutting a thread off on its way out.
TEST(K_Thread, WaitAllEndedCoversEveryThreadsWayOut)
{
    ASSERT_TRUE(K_Thread::WaitAllEnded(5000));
    struct Case {
        const char* name;
        int deleteMs;
        int waitMs;
        bool ended;
    };
    const Case cases[] = {
        {"a destructor within the time-out", 300, 5000, true},
        {"a destructor longer than the time-out", 1500, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> deleted{false};
        std::atomic<DWORD> id{0};
        SlowEndingThread* thread = new SlowEndingThread(c.deleteMs, &deleted, &id);
        ASSERT_TRUE(thread->CreateOwnEvent());
        ASSERT_TRUE(thread->Start());
        ASSERT_TRUE(WaitFor([&] { return id.load() != 0; }));
        HANDLE handle = OpenThread(SYNCHRONIZE, FALSE, id.load());
        ASSERT_NE(handle, nullptr);

        K_Thread::ExitAll();
        EXPECT_EQ(K_Thread::WaitAllEnded(c.waitMs), c.ended);
        EXPECT_EQ(deleted.load(), c.ended);
        if (c.ended) {
            EXPECT_EQ(WaitForSingleObject(handle, 0), static_cast<DWORD>(WAIT_OBJECT_0));
        } else {
            // A later wait still sees it end.
            EXPECT_TRUE(K_Thread::WaitAllEnded(5000));
            EXPECT_TRUE(deleted.load());
        }
        CloseHandle(handle);
    }
}

// ---- pool --------------------------------------------------------------------------------

// Holds the CPU for `micros`, as a job that computes.
void Spin(int micros)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(micros);
    while (std::chrono::steady_clock::now() < end) {
    }
}

// A job queue served the way the HTTP workers serve theirs: each worker takes jobs until the
// queue is empty, then marks itself idle under the queue's lock. While `jobGateOpen` is clear a
// worker stays inside the job it took; while `freeGateOpen` is clear a worker that ended a job
// stays there, between two jobs.
struct JobQueue {
    K_Lock lock;
    std::deque<int> jobs;
    std::vector<int> taken;         // in the order the workers took them
    std::vector<K_Thread*> takers;  // the worker that took each
    std::atomic<int> steps{0};      // one at each worker's start and after each wake-up
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    std::atomic<int> done{0};
    std::atomic<int> between{0};  // workers held at the closed free gate
    std::atomic<bool> jobGateOpen{true};
    std::atomic<bool> freeGateOpen{true};
    std::atomic<int> jobMicros{0};
    std::function<void()> afterIdle;  // runs after a worker marked itself idle

    void Push(int job)
    {
        K_Lock::Scope scope(lock);
        jobs.push_back(job);
    }
    size_t Pending()
    {
        K_Lock::Scope scope(lock);
        return jobs.size();
    }
};
JobQueue* g_Queue = nullptr;

bool WorkerStep(void* arg)
{
    K_Thread* self = static_cast<K_Thread*>(arg);
    JobQueue& queue = *g_Queue;
    ++queue.steps;
    for (;;) {
        queue.lock.Enter();
        if (queue.jobs.empty()) {
            self->MarkIdle();
            queue.lock.Leave();
            if (queue.afterIdle)
                queue.afterIdle();
            return !self->m_Exit.load();
        }
        queue.taken.push_back(queue.jobs.front());
        queue.takers.push_back(self);
        queue.jobs.pop_front();
        self->TakeJob();
        queue.lock.Leave();

        const int now = ++queue.running;
        int seen = queue.maxRunning.load();
        while (now > seen && !queue.maxRunning.compare_exchange_weak(seen, now)) {
        }
        WaitFor([&] { return queue.jobGateOpen.load(); }, 10000);
        Spin(queue.jobMicros.load());
        --queue.running;
        ++queue.done;
        self->EndJob();
        if (!queue.freeGateOpen.load()) {
            ++queue.between;
            WaitFor([&] { return queue.freeGateOpen.load(); }, 10000);
            --queue.between;
        }
    }
}

class ThreadPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Before = K_Thread::RunningCount();
        g_Queue = &m_Queue;
    }
    void TearDown() override
    {
        DropPool();
        g_Queue = nullptr;
    }
    void DropPool()
    {
        m_Queue.jobGateOpen = true;
        m_Queue.freeGateOpen = true;
        delete m_Pool;
        m_Pool = nullptr;
        // The workers end on their own; the queue must outlive them.
        EXPECT_TRUE(WaitFor([&] { return K_Thread::RunningCount() == m_Before; }));
    }
    // For the next case of a table: no pool, an empty queue.
    void NextCase()
    {
        DropPool();
        K_Lock::Scope scope(m_Queue.lock);
        m_Queue.jobs.clear();
        m_Queue.taken.clear();
        m_Queue.takers.clear();
        m_Queue.done = 0;
        m_Queue.maxRunning = 0;
        m_Queue.jobMicros = 0;
    }
    void MakePool(int workers)
    {
        m_Pool = new K_ThreadPool;
        for (int i = 0; i < workers; ++i)
            ASSERT_NE(m_Pool->AddWorker(&WorkerStep), nullptr);
        ASSERT_EQ(m_Pool->m_WorkerCount, workers);
        ASSERT_TRUE(WaitFor([&] { return WaitingWorkers() == workers; }));
    }
    int WaitingWorkers()
    {
        int n = 0;
        for (K_Thread* worker : m_Pool->m_Workers)
            n += worker->m_OwnEvent->m_Waiting.load() ? 1 : 0;
        return n;
    }
    int SignalCountSum()
    {
        int n = 0;
        for (K_Thread* worker : m_Pool->m_Workers)
            n += worker->m_OwnEvent->m_SignalCount.load();
        return n;
    }

    int m_Before = 0;
    JobQueue m_Queue;
    K_ThreadPool* m_Pool = nullptr;
};

TEST_F(ThreadPoolTest, SixWorkersRunSixOfSevenJobsAtOnceThenFinishAll)
{
    MakePool(6);
    m_Queue.jobGateOpen = false;
    for (int job = 0; job < 7; ++job) {
        m_Queue.Push(job);
        m_Pool->Signal();
    }
    ASSERT_TRUE(WaitFor([&] { return m_Queue.running.load() == 6; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(m_Queue.running.load(), 6);
    EXPECT_EQ(m_Queue.Pending(), 1u);

    m_Queue.jobGateOpen = true;
    EXPECT_TRUE(WaitFor([&] { return m_Queue.done.load() == 7; }));
    EXPECT_EQ(m_Queue.maxRunning.load(), 6);
}

TEST_F(ThreadPoolTest, SignalWithEveryWorkerBusyReturnsFalseAndWakesNobody)
{
    MakePool(3);
    m_Queue.jobGateOpen = false;
    for (int job = 0; job < 3; ++job) {
        m_Queue.Push(job);
        EXPECT_TRUE(m_Pool->Signal()) << "job " << job;
    }
    ASSERT_TRUE(WaitFor([&] { return m_Queue.running.load() == 3; }));
    const int signalled = SignalCountSum();

    EXPECT_FALSE(m_Pool->Signal());
    EXPECT_EQ(SignalCountSum(), signalled);

    // Once a worker waits again, it is the one woken.
    m_Queue.jobGateOpen = true;
    ASSERT_TRUE(WaitFor([&] { return WaitingWorkers() == 3; }));
    EXPECT_TRUE(m_Pool->Signal());
}

TEST_F(ThreadPoolTest, SignalWithoutWorkersReturnsFalse)
{
    m_Pool = new K_ThreadPool;
    EXPECT_NE(m_Pool->m_SharedEvent, nullptr);
    EXPECT_FALSE(m_Pool->Signal());
}

TEST_F(ThreadPoolTest, WorkerThatJustFoundTheQueueEmptyIsWokenByTheNextSignal)
{
    std::atomic<int> idleSteps{0};
    std::atomic<bool> slowIdle{false};
    // Holds the worker between finding the queue empty and going to sleep.
    m_Queue.afterIdle = [&] {
        ++idleSteps;
        if (slowIdle.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    MakePool(1);
    slowIdle = true;

    const int steps = idleSteps.load();
    m_Pool->m_Workers[0]->Signal();
    ASSERT_TRUE(WaitFor([&] { return idleSteps.load() > steps; }));
    // The worker is inside the window now.
    m_Queue.Push(1);
    EXPECT_TRUE(m_Pool->Signal());
    EXPECT_TRUE(WaitFor([&] { return m_Queue.done.load() == 1; }, 3000));
}

// Two jobs queued, then two signals back to back: both jobs run at once, each on its own worker,
// whatever either signal returns.
TEST_F(ThreadPoolTest, TwoJobsSignalledTogetherRunOnTwoWorkers)
{
    MakePool(2);
    m_Queue.jobGateOpen = false;
    m_Queue.Push(1);
    m_Queue.Push(2);
    m_Pool->Signal();
    m_Pool->Signal();
    // One worker woken twice would run the two jobs one after the other.
    ASSERT_TRUE(WaitFor([&] { return m_Queue.running.load() == 2; }, 3000));
    K_Lock::Scope scope(m_Queue.lock);
    ASSERT_EQ(m_Queue.takers.size(), 2u);
    EXPECT_NE(m_Queue.takers[0], m_Queue.takers[1]);
}

// Jobs queued faster than a woken worker arrives wake one sleeper, not one each; that worker,
// once it holds a job, wakes the next, so the jobs still run side by side.
TEST_F(ThreadPoolTest, OneWakeUpAtATimeThenEachWokenWorkerWakesTheNext)
{
    MakePool(3);
    m_Queue.jobGateOpen = false;
    const int steps = m_Queue.steps.load();
    m_Queue.lock.Enter();
    for (int job = 1; job <= 3; ++job) {
        m_Queue.jobs.push_back(job);
        EXPECT_TRUE(m_Pool->Signal()) << "job " << job;
    }
    // The woken worker waits for the lock held here.
    ASSERT_TRUE(WaitFor([&] { return m_Queue.steps.load() > steps; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(m_Queue.steps.load() - steps, 1);
    m_Queue.lock.Leave();

    ASSERT_TRUE(WaitFor([&] { return m_Queue.running.load() == 3; }, 3000));
    EXPECT_EQ(m_Queue.steps.load() - steps, 3);
    K_Lock::Scope scope(m_Queue.lock);
    ASSERT_EQ(m_Queue.takers.size(), 3u);
    EXPECT_NE(m_Queue.takers[0], m_Queue.takers[1]);
    EXPECT_NE(m_Queue.takers[1], m_Queue.takers[2]);
    EXPECT_NE(m_Queue.takers[0], m_Queue.takers[2]);
}

// A signal wakes a sleeper while the queued jobs outnumber the workers between two jobs: a
// worker inside a job takes none of them until it is done, a worker between two jobs takes one.
TEST_F(ThreadPoolTest, SleepersAreWokenWhileQueuedJobsOutnumberFreeWorkers)
{
    enum First { kNoFirstJob, kInsideFirstJob, kAfterFirstJob };
    struct Case {
        const char* name;
        int workers;
        First first;            // a first job, and where its worker is held
        bool emptySignal;       // a signal with nothing queued comes before all
        int jobs;               // queued and signalled one by one
        int running;            // of those, jobs inside workers once the signals are sent
        size_t pending;
        int woken;              // wake-ups the signals caused
    };
    const Case cases[] = {
        {"three jobs, three sleeping workers", 3, kNoFirstJob, false, 3, 3, 0, 3},
        {"three jobs, two sleeping workers", 2, kNoFirstJob, false, 3, 2, 1, 2},
        {"a worker inside a job, one more", 2, kInsideFirstJob, false, 1, 1, 0, 1},
        {"a worker inside a job, three more, three workers", 3, kInsideFirstJob, false, 3, 2, 1, 2},
        {"a worker inside a job, three more, four workers", 4, kInsideFirstJob, false, 3, 3, 0, 3},
        {"a worker between jobs, one more", 2, kAfterFirstJob, false, 1, 0, 1, 0},
        {"a worker between jobs, three more", 3, kAfterFirstJob, false, 3, 2, 1, 2},
        {"a worker between jobs, one more, after a signal without a job", 2, kAfterFirstJob, true, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakePool(c.workers);
        if (c.emptySignal) {
            const int steps = m_Queue.steps.load();
            m_Pool->Signal();
            ASSERT_TRUE(WaitFor([&] { return m_Queue.steps.load() > steps && WaitingWorkers() == c.workers; }));
        }
        int total = c.jobs;
        if (c.first != kNoFirstJob) {
            ++total;
            m_Queue.jobGateOpen = c.first == kAfterFirstJob;
            m_Queue.freeGateOpen = c.first != kAfterFirstJob;
            m_Queue.Push(0);
            m_Pool->Signal();
            std::atomic<int>& held = c.first == kAfterFirstJob ? m_Queue.between : m_Queue.running;
            ASSERT_TRUE(WaitFor([&] { return held.load() == 1; }));
        }
        m_Queue.jobGateOpen = false;
        const int steps = m_Queue.steps.load();
        for (int job = 1; job <= c.jobs; ++job) {
            m_Queue.Push(job);
            m_Pool->Signal();
        }
        const int first = c.first == kInsideFirstJob ? 1 : 0;
        WaitFor([&] {
            return m_Queue.running.load() == first + c.running && m_Queue.Pending() == c.pending;
        }, 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(m_Queue.running.load(), first + c.running);
        EXPECT_EQ(m_Queue.Pending(), c.pending);
        EXPECT_EQ(m_Queue.steps.load() - steps, c.woken);

        // The workers that finish take what is left without a signal.
        m_Queue.jobGateOpen = true;
        m_Queue.freeGateOpen = true;
        EXPECT_TRUE(WaitFor([&] { return m_Queue.done.load() == total && WaitingWorkers() == c.workers; }));
        NextCase();
    }
}

// Holds the worker that takes the next job between the two steps of taking it, under the
// queue's lock, until the test has sent the signal it wants to land there.
struct TakeWindow {
    std::atomic<bool> armed{false};
    std::atomic<bool> inside{false};
    std::atomic<bool> signalled{false};
};
TakeWindow g_Window;

void HoldInTakeWindow()
{
    if (!g_Window.armed.exchange(false))
        return;
    g_Window.inside = true;
    WaitFor([] { return g_Window.signalled.load(); });
}

// Two jobs queued, and the second one's signal sent while a worker is halfway through taking
// the first (as a producer that signals after leaving the queue's lock may): the signal either
// wakes a sleeper or that worker does, so the second job starts while the first still runs.
TEST_F(ThreadPoolTest, ASignalWhileAWorkerTakesAJobStillBringsAWorkerForTheNext)
{
    struct Case {
        const char* name;
        bool betweenJobs;  // the taker ended a job before; else a signal woke it for this one
    };
    const Case cases[] = {{"the worker woken for the first job", false},
                          {"a worker between two jobs", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakePool(2);
        m_Pool->m_Counts->m_BetweenTakeSteps = &HoldInTakeWindow;
        int total = 2;
        if (c.betweenJobs) {
            ++total;
            m_Queue.freeGateOpen = false;
            m_Queue.Push(0);
            m_Pool->Signal();
            ASSERT_TRUE(WaitFor([&] { return m_Queue.between.load() == 1; }));
        }
        m_Queue.jobGateOpen = false;
        g_Window.inside = false;
        g_Window.signalled = false;
        g_Window.armed = true;
        m_Queue.Push(1);
        m_Queue.Push(2);
        m_Pool->Signal();
        m_Queue.freeGateOpen = true;
        ASSERT_TRUE(WaitFor([] { return g_Window.inside.load(); }));
        m_Pool->Signal();
        g_Window.signalled = true;

        EXPECT_TRUE(WaitFor([&] { return m_Queue.running.load() == 2; }, 2000))
            << "the second job waits for the first: running " << m_Queue.running.load() << ", pending "
            << m_Queue.Pending();
        m_Queue.jobGateOpen = true;
        EXPECT_TRUE(WaitFor([&] { return m_Queue.done.load() == total && WaitingWorkers() == 2; }));
        NextCase();
    }
}

// Several producers, one worker and six, jobs of no time and of 20 us: every job runs once, and
// the jobs of one producer are taken in the order it queued them.
TEST_F(ThreadPoolTest, ManyJobsFromSeveralProducersRunOnceEachInQueueOrder)
{
    struct Case {
        const char* name;
        int workers;
        int jobMicros;
    };
    const Case cases[] = {
        {"1 worker, empty jobs", 1, 0},
        {"6 workers, empty jobs", 6, 0},
        {"6 workers, 20 us jobs", 6, 20},
    };
    const int producers = 4;
    const int perProducer = 3000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakePool(c.workers);
        m_Queue.jobMicros = c.jobMicros;
        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p) {
            threads.emplace_back([&, p] {
                for (int i = 0; i < perProducer; ++i) {
                    m_Queue.Push(p * perProducer + i);
                    m_Pool->Signal();
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
        EXPECT_TRUE(WaitFor([&] { return m_Queue.done.load() == producers * perProducer; }, 20000))
            << "done " << m_Queue.done.load() << ", pending " << m_Queue.Pending();
        EXPECT_LE(m_Queue.maxRunning.load(), c.workers);

        std::vector<int> runs(producers * perProducer, 0);
        std::vector<int> last(producers, -1);
        {
            K_Lock::Scope scope(m_Queue.lock);
            for (int job : m_Queue.taken) {
                ++runs[job];
                EXPECT_GT(job, last[job / perProducer]) << "producer " << job / perProducer;
                last[job / perProducer] = job;
            }
        }
        EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), producers * perProducer);
        NextCase();
    }
}

TEST_F(ThreadPoolTest, DestroyingThePoolEndsEveryWorkerEvenMidJob)
{
    MakePool(4);
    m_Queue.jobGateOpen = false;
    m_Queue.Push(1);
    ASSERT_TRUE(m_Pool->Signal());
    ASSERT_TRUE(WaitFor([&] { return m_Queue.running.load() == 1; }));
    EXPECT_EQ(K_Thread::RunningCount(), m_Before + 4);

    delete m_Pool;
    m_Pool = nullptr;
    // The three idle workers end at once; the busy one after its job.
    EXPECT_TRUE(WaitFor([&] { return K_Thread::RunningCount() == m_Before + 1; }));
    m_Queue.jobGateOpen = true;
    EXPECT_TRUE(WaitFor([&] { return K_Thread::RunningCount() == m_Before; }));
    EXPECT_EQ(m_Queue.done.load(), 1);
}

}  // namespace
