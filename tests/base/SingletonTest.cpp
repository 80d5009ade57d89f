/*
 * Tests Singleton<T> through three calls: GetInstance, SingletonDestroyListSize and
 * RunSingletonDestroyList. Threads calling GetInstance at once get one shared instance, and that
 * instance is added once to a process-wide destroy list. Running the list destroys the instances
 * in creation order and empties it. After that, GetInstance returns null and creates nothing. Both
 * tests share that list, so the first test's SlowManager is destroyed by the second.
 */
#include "base/Singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/K_ObjPool.h"

using ks::base::K_MemoryManager;
using ks::base::K_ObjPool;
using ks::base::RunSingletonDestroyList;
using ks::base::Singleton;
using ks::base::SingletonDestroyListSize;

namespace {

// Counts constructor runs across all threads; the first test expects exactly 1.
std::atomic<int> g_SlowMade{0};

// Slow to make, so that threads meet inside the guard.
class SlowManager : public K_ObjPool, public Singleton<SlowManager> {
public:
    SlowManager()
    {
        ++g_SlowMade;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
};

std::string g_DestroyLog;
bool g_FirstSawSecond = true;

class FirstManager : public Singleton<FirstManager> {
public:
    ~FirstManager() override;
};
class SecondManager : public K_ObjPool, public Singleton<SecondManager> {
public:
    ~SecondManager() override { g_DestroyLog += "second "; }
};
class ThirdManager : public Singleton<ThirdManager> {
public:
    ~ThirdManager() override { g_DestroyLog += "third "; }
};

FirstManager::~FirstManager()
{
    g_DestroyLog += "first ";
    // Made before SecondManager, so destroyed before it: still there.
    g_FirstSawSecond = Singleton<SecondManager>::GetInstance() != nullptr;
}

// Declared in run order: the destroy-list test ends every singleton of this program.
TEST(Singleton, ThreadsMeetingAtCreationGetOneInstance)
{
    // Measured before, so singletons already made in the process don't affect the expected growth
    // of one.
    const size_t listBefore = SingletonDestroyListSize();
    std::vector<SlowManager*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] { seen[t] = SlowManager::GetInstance(); });
    for (auto& thread : threads)
        thread.join();
    ASSERT_NE(seen[0], nullptr);
    for (SlowManager* instance : seen)
        EXPECT_EQ(instance, seen[0]);
    EXPECT_EQ(g_SlowMade.load(), 1);
    EXPECT_EQ(SingletonDestroyListSize(), listBefore + 1);
    // Its memory comes from the memory manager.
    EXPECT_NE(K_MemoryManager::GetInstance()->BlockClass(seen[0]), 0u);
}

TEST(Singleton, DestroyListRunsInCreationOrderAndSpendsTheGuard)
{
    g_DestroyLog.clear();
    FirstManager* first = FirstManager::GetInstance();
    SecondManager* second = SecondManager::GetInstance();
    ThirdManager* third = ThirdManager::GetInstance();
    ASSERT_TRUE(first && second && third);
    // A second call returns the same pointer rather than making another instance.
    EXPECT_EQ(FirstManager::GetInstance(), first);

    // Destroys every listed singleton, SlowManager from the earlier test included.
    RunSingletonDestroyList();
    EXPECT_EQ(g_DestroyLog, "first second third ");
    EXPECT_TRUE(g_FirstSawSecond);
    EXPECT_EQ(SingletonDestroyListSize(), 0u);
    // Zero for a pointer whose block was freed.
    EXPECT_EQ(K_MemoryManager::GetInstance()->BlockClass(second), 0u) << "memory given back";

    // After the list has run, GetInstance returns null without constructing: g_SlowMade stays 1
    // and the list stays empty.
    EXPECT_EQ(FirstManager::GetInstance(), nullptr);
    EXPECT_EQ(SecondManager::GetInstance(), nullptr);
    EXPECT_EQ(SlowManager::GetInstance(), nullptr);
    EXPECT_EQ(g_SlowMade.load(), 1);
    EXPECT_EQ(SingletonDestroyListSize(), 0u) << "nothing made after shutdown";
}

}  // namespace
