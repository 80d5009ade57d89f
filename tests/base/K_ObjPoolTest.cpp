/*
 * Exercises K_ObjPool through its whole cycle: NewObject hands out a registered object, Register
 * and RegisterWithKey add a reference or move it under a key, and Release drops references until
 * the last one resets the object and pushes it on a free stack, or destroys it once the cap is
 * reached. Widget records every Reset and destruction in the global g_Tally, which each test
 * clears first so its counts start at zero. The tests read the pool's fields directly to check
 * that the live map, the free stack and the cached count agree. K_LiveSet serials and
 * K_MemoryManager::BlockClass tell a live, a cached and a destroyed object apart.
 */
#include "base/K_ObjPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/K_LiveSet.h"
#include "base/K_MemoryManager.h"
#include "base/K_Object.h"

using ks::base::K_LiveSet;
using ks::base::K_MemoryManager;
using ks::base::K_Object;
using ks::base::K_ObjectBase;
using ks::base::K_ObjPool;

namespace {

// `destroyedIds` records the m_ID each object had when its destructor ran, in order.
struct Tally {
    int resets = 0;
    int destroyed = 0;
    std::vector<int64_t> destroyedIds;
};
Tally g_Tally;

class Widget : public K_Object {
public:
    ~Widget() override
    {
        ++g_Tally.destroyed;
        g_Tally.destroyedIds.push_back(m_ID);
    }
    // The tests expect the id and name to be cleared on recycling as well; this override clears
    // only m_Value.
    void Reset() override
    {
        ++g_Tally.resets;
        m_Value = 0;
    }
    int m_Value = 0;
};

// A second base first, so the object root does not sit at the start of the block.
struct Padding {
    // The virtual destructor and 24 bytes put the Widget subobject at a nonzero offset in
    // OffsetWidget.
    virtual ~Padding() {}
    char m_Bytes[24] = {};
};
class OffsetWidget : public Padding, public Widget {};

class ObjPoolTest : public ::testing::Test {
protected:
    // Each fixture test starts with zero resets and destructions.
    void SetUp() override { g_Tally = Tally(); }

    Widget* New() { return m_Pool.NewObject<Widget>(); }
    std::vector<Widget*> NewMany(int count)
    {
        std::vector<Widget*> widgets;
        for (int i = 0; i < count; ++i)
            widgets.push_back(New());
        return widgets;
    }

    K_ObjPool m_Pool;
};

TEST_F(ObjPoolTest, NewRegistersUnderOwnAddressAndReleaseRecycles)
{
    Widget* widget = New();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->m_RefCount, 1);
    // An object made by NewObject is keyed by its own address.
    EXPECT_EQ(widget->m_ID, static_cast<int64_t>(reinterpret_cast<intptr_t>(widget)));
    EXPECT_EQ(m_Pool.Find(widget->m_ID), widget);

    widget->m_Name = "button";
    widget->m_Value = 42;
    // Registering an object that is already live adds a reference but keeps one map entry.
    EXPECT_TRUE(m_Pool.Register(widget));
    EXPECT_EQ(widget->m_RefCount, 2);
    EXPECT_EQ(m_Pool.m_Live.size(), 1u);

    // The first release only drops the count to 1; the object stays live and is not reset.
    m_Pool.Release(widget);
    EXPECT_EQ(widget->m_RefCount, 1);
    EXPECT_EQ(g_Tally.resets, 0);
    // Saved because the last release zeroes m_ID.
    const int64_t id = widget->m_ID;
    m_Pool.Release(widget);
    EXPECT_EQ(m_Pool.Find(id), nullptr);
    EXPECT_EQ(widget->m_ID, 0);
    EXPECT_EQ(widget->m_Name, "");
    EXPECT_EQ(widget->m_Value, 0);
    EXPECT_EQ(g_Tally.resets, 1);
    EXPECT_EQ(m_Pool.m_CachedCount, 1);
    EXPECT_EQ(g_Tally.destroyed, 0);
}

TEST_F(ObjPoolTest, NewReusesLastReleasedFirst)
{
    std::vector<Widget*> widgets = NewMany(3);
    // Released in the order 0, 2, 1; the free stack gives them back last-in first-out, so 1, 2, 0.
    m_Pool.Release(widgets[0]);
    m_Pool.Release(widgets[2]);
    m_Pool.Release(widgets[1]);
    EXPECT_EQ(New(), widgets[1]);
    EXPECT_EQ(New(), widgets[2]);
    EXPECT_EQ(New(), widgets[0]);
    EXPECT_EQ(m_Pool.m_CachedCount, 0);
    EXPECT_EQ(m_Pool.m_Live.size(), 3u);
}

// Handles keep an object's serial: it holds while any reference does, and is gone for good once
// the last one is released, also when the pool hands the same object out again.
TEST_F(ObjPoolTest, EachLifeOfAnObjectHasASerialOfItsOwn)
{
    Widget* widget = New();
    // A live object has a nonzero serial.
    const uint32_t first = K_LiveSet::Serial(widget);
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(m_Pool.Register(widget));
    m_Pool.Release(widget);
    EXPECT_TRUE(K_LiveSet::Is(widget, first)) << "a reference is left";

    m_Pool.Release(widget);
    // Once cached, the first life's serial no longer matches.
    EXPECT_FALSE(K_LiveSet::Is(widget, first)) << "cached";
    ASSERT_EQ(New(), widget);
    const uint32_t second = K_LiveSet::Serial(widget);
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_FALSE(K_LiveSet::Is(widget, first)) << "out again";

    // A copy gets a serial of its own and leaves the original's unchanged.
    Widget copy(*widget);
    EXPECT_NE(K_LiveSet::Serial(&copy), 0u) << "a copy lives on its own";
    EXPECT_TRUE(K_LiveSet::Is(widget, second));

    m_Pool.Release(widget);
    // FlushFreeList destroys the cached object, so it has no serial at all.
    m_Pool.FlushFreeList();
    EXPECT_EQ(K_LiveSet::Serial(widget), 0u) << "destroyed";
}

TEST(ObjPoolCap, ReleasedBeyondTheCapAreDestroyed)
{
    const struct {
        int32_t cap;
        int objects;
        int32_t cached;
    } cases[] = {{20, 21, 20}, {20, 5, 5}, {2, 5, 2}, {0, 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cap);
        g_Tally = Tally();
        K_ObjPool pool(c.cap);
        std::vector<Widget*> widgets;
        for (int i = 0; i < c.objects; ++i)
            widgets.push_back(pool.NewObject<Widget>());
        for (Widget* widget : widgets)
            pool.Release(widget);
        EXPECT_EQ(pool.m_CachedCount, c.cached);
        EXPECT_EQ(static_cast<int32_t>(pool.m_FreeStack.size()), c.cached);
        EXPECT_EQ(g_Tally.destroyed, c.objects - c.cached);
        // Destroyed through the default release function: the memory went back to the manager.
        for (int i = c.cached; i < c.objects; ++i)
            EXPECT_EQ(K_MemoryManager::GetInstance()->BlockClass(widgets[i]), 0u);
    }
}

TEST(ObjPoolRelease, DefaultReleaseFunctionFreesTheWholeObject)
{
    g_Tally = Tally();
    K_ObjPool pool(0);
    OffsetWidget* widget = pool.NewObject<OffsetWidget>();
    ASSERT_NE(widget, nullptr);
    // Confirms that the object root sits at a different address from the block.
    ASSERT_NE(static_cast<void*>(static_cast<K_ObjectBase*>(widget)), static_cast<void*>(widget));
    // The full-object pointer is the block the manager handed out.
    EXPECT_NE(K_MemoryManager::GetInstance()->BlockClass(widget), 0u);
    pool.Release(widget);
    EXPECT_EQ(g_Tally.destroyed, 1);
    // Cap 0 destroys the object at once, and the block at the full-object address is freed.
    EXPECT_EQ(K_MemoryManager::GetInstance()->BlockClass(widget), 0u);
}

TEST_F(ObjPoolTest, RegisterWithKeyAndIdCollisions)
{
    // Construct gives objects that are not registered: count 0 and id 0.
    Widget* a = K_ObjPool::Construct<Widget>();
    Widget* b = K_ObjPool::Construct<Widget>();
    a->m_Name = "a";
    EXPECT_TRUE(m_Pool.RegisterWithKey(5, a));
    EXPECT_EQ(m_Pool.Find(5), a);

    // A second object under a live id is refused and left as it was.
    EXPECT_FALSE(m_Pool.RegisterWithKey(5, b));
    EXPECT_EQ(b->m_RefCount, 0);
    EXPECT_EQ(b->m_ID, 0);
    // Forced to the taken key so that Register, which uses m_ID, meets the collision.
    b->m_ID = 5;
    EXPECT_FALSE(m_Pool.Register(b));
    EXPECT_EQ(b->m_RefCount, 0);
    EXPECT_EQ(m_Pool.Find(5), a);

    // Releasing the refused object neither drops the entry of the first nor recycles it.
    m_Pool.Release(b);
    EXPECT_EQ(m_Pool.Find(5), a);
    EXPECT_EQ(g_Tally.resets, 0);
    EXPECT_EQ(m_Pool.m_CachedCount, 0);

    m_Pool.Release(a);
    EXPECT_EQ(m_Pool.Find(5), nullptr);
    EXPECT_EQ(a->m_ID, 0);
    EXPECT_EQ(a->m_Name, "");
    EXPECT_EQ(m_Pool.m_CachedCount, 1);

    EXPECT_FALSE(m_Pool.Register(nullptr));
    EXPECT_FALSE(m_Pool.RegisterWithKey(9, nullptr));
    // b was never taken by the pool, so it is destroyed by hand.
    K_ObjPool::Destroy(b);
}

TEST_F(ObjPoolTest, RekeyingALiveObjectLeavesNoStaleEntry)
{
    Widget* widget = New();
    const int64_t address = widget->m_ID;
    // Moves the object from its address key to 7 and adds a reference.
    EXPECT_TRUE(m_Pool.RegisterWithKey(7, widget));
    EXPECT_EQ(widget->m_RefCount, 2);
    EXPECT_EQ(m_Pool.Find(address), nullptr);
    EXPECT_EQ(m_Pool.Find(7), widget);
    m_Pool.Release(widget);
    m_Pool.Release(widget);
    // Neither the address key nor key 7 is left behind.
    EXPECT_TRUE(m_Pool.m_Live.empty()) << "a cached object still reachable as live";
    EXPECT_EQ(m_Pool.m_CachedCount, 1);
}

TEST_F(ObjPoolTest, ReleaseOfAnObjectThatIsNotLiveIsIgnored)
{
    Widget* widget = New();
    m_Pool.Release(widget);
    ASSERT_EQ(m_Pool.m_CachedCount, 1);

    // Twice released: must not sit on the free stack twice.
    m_Pool.Release(widget);
    m_Pool.Del(widget);
    EXPECT_EQ(m_Pool.m_CachedCount, 1);
    EXPECT_EQ(g_Tally.resets, 1);
    EXPECT_EQ(g_Tally.destroyed, 0);
    Widget* first = New();
    Widget* second = New();
    EXPECT_EQ(first, widget);
    EXPECT_NE(second, widget) << "one object handed out twice";

    // Never registered, and a count forced out of step with the map.
    Widget* stranger = K_ObjPool::Construct<Widget>();
    m_Pool.Release(stranger);
    // A count out of step with the map is ignored too, because the object is not in the map.
    stranger->m_RefCount = 3;
    m_Pool.Release(stranger);
    EXPECT_EQ(stranger->m_RefCount, 3);
    // A live object with its count forced to 0 is not released either and stays in the map.
    second->m_RefCount = 0;
    m_Pool.Release(second);
    EXPECT_EQ(m_Pool.Find(second->m_ID), second);
    EXPECT_EQ(g_Tally.resets, 1);
    // Restored before the fixture's pool is destroyed.
    second->m_RefCount = 1;
    K_ObjPool::Destroy(stranger);
}

TEST_F(ObjPoolTest, DelIgnoresNullAndReleases)
{
    // Del on null does nothing; otherwise it acts like Release.
    m_Pool.Del(nullptr);
    Widget* widget = New();
    m_Pool.Register(widget);
    m_Pool.Del(widget);
    EXPECT_EQ(widget->m_RefCount, 1);
    m_Pool.Del(widget);
    EXPECT_EQ(m_Pool.m_CachedCount, 1);
}

TEST_F(ObjPoolTest, RecycleCachesUnregisteredObjectsOnce)
{
    Widget* loose = K_ObjPool::Construct<Widget>();
    loose->m_Name = "particle";
    // Recycle resets an object that is not registered and caches it; a second Recycle of the same
    // object is ignored.
    m_Pool.Recycle(loose);
    EXPECT_EQ(m_Pool.m_CachedCount, 1);
    EXPECT_EQ(loose->m_Name, "");
    m_Pool.Recycle(loose);
    EXPECT_EQ(m_Pool.m_CachedCount, 1);

    Widget* live = New();  // takes `loose` back
    EXPECT_EQ(live, loose);
    // A live object is left alone, so it keeps its entry and is not reset.
    m_Pool.Recycle(live);
    EXPECT_EQ(m_Pool.Find(live->m_ID), live) << "a live object is not recycled behind its owners";
    EXPECT_EQ(g_Tally.resets, 1);
}

TEST_F(ObjPoolTest, ReleaseWhileDestroyingLeavesTheObjectAlone)
{
    Widget* widget = New();
    // While this flag is set, Release neither drops the count nor unregisters the object; it is
    // cleared again before the fixture's pool is destroyed.
    m_Pool.m_Destroying = true;
    m_Pool.Release(widget);
    EXPECT_EQ(widget->m_RefCount, 1);
    EXPECT_EQ(m_Pool.Find(widget->m_ID), widget);
    EXPECT_EQ(g_Tally.resets, 0);
    m_Pool.m_Destroying = false;
}

TEST(ObjPoolTeardown, DestructorDestroysLiveInIdOrderThenCached)
{
    g_Tally = Tally();
    {
        K_ObjPool pool;
        // Inserted out of order; the destructor destroys them by id, 10, 20, 30.
        const int64_t keys[] = {30, 10, 20};
        for (int64_t key : keys)
            pool.RegisterWithKey(key, K_ObjPool::Construct<Widget>());
        pool.Register(pool.Find(20));  // a second reference does not keep it alive
        Widget* cached = pool.NewObject<Widget>();
        pool.Release(cached);
    }
    // Live objects come first in id order, then the cached one, whose id was zeroed when it was
    // released.
    const std::vector<int64_t> expected = {10, 20, 30, 0};
    EXPECT_EQ(g_Tally.destroyedIds, expected);
    // The single reset is the cached object's, done when it was released.
    EXPECT_EQ(g_Tally.resets, 1) << "live objects are destroyed, not reset";
}

TEST(ObjPoolLock, ThreadsShareALockedPool)
{
    g_Tally = Tally();
    K_ObjPool pool;
    // Makes the pool take its own lock, so four threads can share it.
    pool.CreatePoolLock();
    std::atomic<int> clashes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                Widget* widget = pool.NewObject<Widget>();
                // Each thread writes its own value; the yield gives another thread the chance to
                // receive the same object, which would overwrite it.
                widget->m_Value = t + 1;
                std::this_thread::yield();
                clashes += widget->m_Value != t + 1;
                // Callers may hold the lock around Release as well.
                pool.LockPool();
                pool.Release(widget);
                pool.UnlockPool();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(clashes.load(), 0) << "one object handed to two threads";
    EXPECT_TRUE(pool.m_Live.empty());
    // The cached count never exceeds the cap and matches the free stack's size.
    EXPECT_LE(pool.m_CachedCount, pool.m_Cap);
    EXPECT_EQ(pool.m_CachedCount, static_cast<int32_t>(pool.m_FreeStack.size()));
}

}  // namespace
