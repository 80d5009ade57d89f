// Invokers: methods and globals of several signatures, surplus and missing
// arguments, "." calls, one signature in two classes, classes with two bases,
// virtual dispatch, and natives that must not see the script's own strings.
#include "BindingFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

// Every allocation of operator new in this test program, for the leak checks.
namespace {
std::atomic<long> g_liveAllocations{0};
}

void* operator new(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    ++g_liveAllocations;
    return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept
{
    if (p) {
        --g_liveAllocations;
        std::free(p);
    }
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

class Invoke : public Binding {
protected:
    // What the native received, or the error's first line.
    std::string Call(const std::string& chunk)
    {
        mock::g_got = "(not called)";
        std::string result = Eval(chunk);
        return result.compare(0, 7, "error: ") == 0 ? result : mock::g_got;
    }
};

TEST_F(Invoke, MethodCalls)
{
    const struct {
        const char* chunk;
        const char* expected;
    } cases[] = {
        {"return base:GetType(1, 2, 3)", "1"},
        {"return base:Add(2, 3, 'surplus', {})", "5"},
        {"return base:Add(2)", "error: t(1): bad argument #2 to 'Add' (int)"},
        {"return base.GetType()", "error: no class at first argument. (forgot ':' expression ?)"},
        {"return base.Add(2, 3)", "error: no class at first argument. (forgot ':' expression ?)"},
        {"return base.Add(base, 2, 3)", "5"},
        {"base:SetValue(7) return base:Add(base.m_Value or 0, 0)", "0"},
        // virtual methods reach the override of the object's class
        {"return derived_as_base:Name() .. derived:Name() .. base:Name()", "derivedderivedbase"},
        // two bases: methods of each, called on the right part of the object
        {"pool:Grow(4) pool:SetId(9) pool:Grow(1) return pool:Count() .. ',' .. pool:Id()", "5,9"},
        {"return pool:Count(1, 2)", "5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.chunk), c.expected) << c.chunk;
    EXPECT_EQ(mock::g_pool.m_Count, 5);
    EXPECT_EQ(mock::g_pool.m_Id, 9);
    EXPECT_EQ(mock::g_base.m_Value, 7);
}

TEST_F(Invoke, OneSignatureInTwoClassesConvertsAlike)
{
    EXPECT_EQ(Call("base:SetPair(2.5, '3')"), "2,3");
    EXPECT_EQ(Call("pool:Resize(2.5, '3')"), "2,3");
    EXPECT_EQ(Call("pool:Resize(2.5)"), "error: t(1): bad argument #2 to 'Resize' (int)");

    // one invoker per signature, whatever the class
    lua_getfield(L, LUA_REGISTRYINDEX, "MockBase");
    lua_getfield(L, -1, "SetPair");
    lua_getfield(L, LUA_REGISTRYINDEX, "MockPool");
    lua_getfield(L, -1, "Resize");
    EXPECT_EQ(lua_tocfunction(L, 2), lua_tocfunction(L, 4));
    // (self) -> int: const, and neither const nor noexcept
    lua_getfield(L, 3, "Count");
    lua_getfield(L, 3, "Version");
    EXPECT_EQ(lua_tocfunction(L, 5), lua_tocfunction(L, 6));
    lua_getfield(L, 1, "GetType");
    EXPECT_EQ(lua_tocfunction(L, 5), lua_tocfunction(L, 7));
    lua_settop(L, 0);
    EXPECT_EQ(Eval("return pool:Version()"), "7");
}

TEST_F(Invoke, ObjectsOfOtherClassesAreRefused)
{
    const int bases = mock::Base::s_destroyed;
    const struct {
        const char* chunk;
        std::string expected;
    } cases[] = {
        {"TakeBase(base)", "base"},
        {"TakeBase(derived)", "derived"},
        // the base inside a class with two bases, by the native conversion
        {"TakeBase(multi)", "base (multi's base)"},
        {"TakeConstBase(multi)", "3"},
        {"TakeDerived(derived)", "derived"},
        {"TakeDerived(derived_as_base)", "error: no class at first argument. (forgot ':' expression ?)"},
        {"TakeDerived(base)", "error: no class at first argument. (forgot ':' expression ?)"},
        {"TakeBase(pool)", "error: no class at first argument. (forgot ':' expression ?)"},
        {"TakeBase(record)", "error: no class at first argument. (forgot ':' expression ?)"},
        {"TakeBase(handle)", "error: no class at first argument. (forgot ':' expression ?)"},
        {"TakeBase(nil)", "error: no class at first argument. (forgot ':' expression ?)"},
        {"TakeBase()", "error: no class at first argument. (forgot ':' expression ?)"},
        {"TakeBase(5)", "error: no class at first argument. (forgot ':' expression ?)"},
        {"TakeBase('base')", "error: no class at first argument. (forgot ':' expression ?)"},
        {"TakeBase(io.stdout)", "error: no class at first argument. (forgot ':' expression ?)"},
        {"TakeBase(newproxy())", "error: no class at first argument. (forgot ':' expression ?)"},
        {"TakeBase(RetValue8())", "error: no class at first argument. (forgot ':' expression ?)"},
        {"TakeHandle(handle)", "handle"},
        {"TakeHandle(base)", "error: no class at first argument. (forgot ':' expression ?)"},
        {"TakeBytes(handle)", "error: no class at first argument. (forgot ':' expression ?)"},
        // void* takes any record
        {"TakeVoid(record)", "record"},
        {"TakeVoid(handle)", "handle"},
        {"TakeVoid(GetNull())", "error: no class at first argument. (forgot ':' expression ?)"},
        // a method of one class on an object of another
        {"getmetatable(pool).Count(base)", "error: no class at first argument. (forgot ':' expression ?)"},
        {"getmetatable(derived).Set_Color(multi, 1)", "error: no class at first argument. (forgot ':' expression ?)"},
        // structures by value: only a record of exactly that type
        {"TakeKey(RetKey())", "3,4"},
        {"TakeKey(RetValue8())", "error: no class at first argument. (forgot ':' expression ?)"},
        {"TakeKey(5)", "error: no class at first argument. (forgot ':' expression ?)"},
        {"TakeName('name')", "error: no class at first argument. (forgot ':' expression ?)"},
        {"TakeName(GetLongName())", std::string(64, 'n')},
        {"TakeBase(S(1))", "error: no class at first argument. (forgot ':' expression ?)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(c.chunk), c.expected) << c.chunk;
    EXPECT_EQ(mock::Base::s_destroyed, bases);
}

TEST_F(Invoke, NativesWorkOnCopiesOfTheScriptsStrings)
{
    EXPECT_EQ(Eval("local path = 'C:\\\\dir\\\\file'\n"
                   "local same = 'C:\\\\dir' .. '\\\\file'\n"
                   "Rewrite(path)\n"
                   "return path .. '|' .. same"),
              "C:\\dir\\file|C:\\dir\\file");
    EXPECT_EQ(mock::g_got, "C:/dir/file");
    EXPECT_EQ(Call("Rewrite(12)"), "12");
}

TEST_F(Invoke, GetFocusThroughItsWrapper)
{
    const std::string result = Eval("local w = WinUtil_Get_Focus()\n"
                                    "return w == nil or (type(w) == 'userdata' and getmetatable(w) == nil)");
    EXPECT_EQ(result, "true");
}

// A reader that raises after a copy was built: the copy is freed as the error unwinds.
TEST_F(Invoke, ReaderRaisingAfterACopyLeaksNothing)
{
    const char* chunks[] = {
        "NameThenInt(GetLongName(), 'x')",
        "CharsThenInt(string.rep('c', 100), {})",
        "NameThenInt(GetLongName(), 1)",
    };
    mock::g_got.reserve(256);  // the natives' own result text allocates nothing
    for (const char* chunk : chunks) {
        ASSERT_EQ(luaL_loadstring(L, chunk), 0);
        const long before = g_liveAllocations.load();
        const int status = lua_pcall(L, 0, 0, 0);
        const long after = g_liveAllocations.load();
        lua_settop(L, 0);
        EXPECT_EQ(after, before) << chunk << " status " << status;
    }
    EXPECT_EQ(mock::g_got, std::string(64, 'n') + "1");
}

}  // namespace
