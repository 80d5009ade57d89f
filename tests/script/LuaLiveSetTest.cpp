// Script-made objects: a Del_* frees only what its Make_* made and nothing has
// freed since; a userdata of a freed object is refused, also when a new object
// took its address; objects that end on another thread leave the set; objects
// held by another go with it.
#include "BindingFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

const char kRefused[] = "error: no class at first argument. (forgot ':' expression ?)";

class LiveSet : public Binding {
};

TEST_F(LiveSet, DelFreesOnlyWhatItsMakeMade)
{
    const int freed = mock::Made::s_destroyed;
    const int otherFreed = mock::OtherMade::s_destroyed;
    const struct {
        const char* chunk;
        std::string expected;
        int freedSince;  // Made destructors run so far in this test
    } cases[] = {
        {"a = Make_Made() return a:Id() > 0", "true", 0},
        {"b = Make_Made() return a:Id() ~= b:Id()", "true", 0},
        {"Del_Made(a)", "nil", 1},
        // the same object again, its userdata again, or an object of another type
        {"Del_Made(a)", kRefused, 1},
        {"return a:Id()", kRefused, 1},
        {"o = Make_OtherMade() Del_Made(o)", kRefused, 1},
        {"Del_OtherMade(b)", kRefused, 1},
        {"Del_Made(base)", kRefused, 1},
        {"Del_Made(handle)", kRefused, 1},
        {"Del_Made(nil)", kRefused, 1},
        {"Del_Made()", kRefused, 1},
        // a second push of a made object carries its serial
        {"c = Echo_Made(b) return c:Id() == b:Id()", "true", 1},
        {"Del_Made(c)", "nil", 2},
        {"return b:Id()", kRefused, 2},
        {"return Echo_Made(b)", kRefused, 2},
        {"Del_Made(b)", kRefused, 2},
        {"Del_OtherMade(o)", "nil", 2},
        {"return Make_Null()", "nil", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Eval(c.chunk), c.expected) << c.chunk;
        EXPECT_EQ(mock::Made::s_destroyed - freed, c.freedSince) << c.chunk;
    }
    EXPECT_EQ(mock::OtherMade::s_destroyed - otherFreed, 1);
}

TEST_F(LiveSet, NewObjectAtAFreedAddressDoesNotReviveOldValues)
{
    const int freed = mock::Made::s_destroyed;
    ASSERT_EQ(Eval("old = Make_InSlot() old_id = old:Id() Del_InSlot(old)"), "nil");
    ASSERT_EQ(Eval("new = Make_InSlot() return new:Id() == old_id"), "true");
    EXPECT_EQ(Eval("return old:Id()"), kRefused);
    EXPECT_EQ(Eval("Del_InSlot(old)"), kRefused);
    EXPECT_EQ(mock::Made::s_destroyed - freed, 1);
    EXPECT_EQ(Eval("Del_InSlot(new)"), "nil");
    EXPECT_EQ(mock::Made::s_destroyed - freed, 2);
}

TEST_F(LiveSet, ObjectThatEndsOnItsOwnThreadLeavesTheSet)
{
    ASSERT_EQ(Eval("job = Make_Made() return job:Id() > 0"), "true");
    lua_getglobal(L, "job");
    mock::Made* job = lua_tinker::read_object<mock::Made>(L, -1);
    lua_pop(L, 1);

    // as a job thread does at its end: leave the set, then delete itself
    std::thread([job] {
        lua_tinker::live_leave(job);
        delete job;
    }).join();

    EXPECT_EQ(Eval("return job:Id()"), kRefused);
    EXPECT_EQ(Eval("Del_Made(job)"), kRefused);
}

// Objects that go with what holds them (set_holder): a handle answers while its holder keeps
// the entry it had at the push, and a held reader takes only objects of the holder it names.
struct Item {
    int m_Value;
    const void* m_Shelf;
};
const void* ShelfOf(const Item* item) { return item->m_Shelf; }
int g_shelf = 0;
int g_otherShelf = 0;
int OnShelf(lua_State* L)
{
    lua_pushinteger(L, lua_tinker::read_held<Item>(L, 1, &g_shelf)->m_Value);
    return 1;
}

TEST_F(LiveSet, HeldObjectGoesWithItsHolder)
{
    using namespace lua_tinker;
    register_class<Item>(L, "MockItem");
    bind_member(L, "m_Value", &Item::m_Value);
    set_holder<Item, &ShelfOf>();
    lua_register(L, "OnShelf", OnShelf);
    live_enter(&g_shelf, nullptr);
    live_enter(&g_otherShelf, nullptr);
    Item mine{5, &g_shelf}, other{6, &g_otherShelf};
    push_ptr(L, &mine);
    lua_setglobal(L, "mine");
    push_ptr(L, &other);
    lua_setglobal(L, "other");
    const struct {
        const char* chunk;
        std::string whileHeld;
        std::string afterRenewal;  // the shelf entered again: what it held has gone
    } cases[] = {
        {"return mine.m_Value", "5", kRefused},
        {"return OnShelf(mine)", "5", kRefused},
        {"return OnShelf(other)", kRefused, kRefused},
        {"return other.m_Value", "6", "6"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.chunk), c.whileHeld) << c.chunk;
    live_enter(&g_shelf, nullptr);
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.chunk), c.afterRenewal) << c.chunk;
    // A push after the renewal answers again.
    push_ptr(L, &mine);
    lua_setglobal(L, "mine");
    EXPECT_EQ(Eval("return OnShelf(mine)"), "5");
    live_leave(&g_shelf);
    live_leave(&g_otherShelf);
    EXPECT_EQ(Eval("return other.m_Value"), kRefused);
}

TEST_F(LiveSet, CollectingAMadeObjectsUserdataFreesNothing)
{
    const int freed = mock::Made::s_destroyed;
    ASSERT_EQ(Eval("keep = Make_Made() local id = keep:Id()\n"
                   "for i = 1, 100 do Echo_Made(keep) end\n"
                   "keep_id = id keep = nil collectgarbage('collect')"),
              "nil");
    EXPECT_EQ(mock::Made::s_destroyed, freed);
}

}  // namespace
