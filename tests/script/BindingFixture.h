// Mock engine classes bound into a Lua state the way the script API binds the
// engine's: a base with virtual methods and a derived class linked to it, a class
// with two bases like the pool managers, a class whose bound base is its second
// base, plain structures with members, script-made objects, and handle types
// that are never registered.
#pragma once

#include "LuaRunner.h"
#include "script/LuaTinker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace mock {

// What the last bound native received, as text.
extern std::string g_got;

struct Base {
    virtual ~Base() { ++s_destroyed; }
    virtual int GetType() const { return 1; }
    virtual const char* Name() { return "base"; }
    int Add(int a, int b) const { return a + b; }
    void SetValue(int value) { m_Value = value; }
    void SetPair(int a, int b);
    void SetFlag(bool flag) { g_got = flag ? "true" : "false"; }
    int m_Value = 0;
    static int s_destroyed;
};

struct Derived : Base {
    int GetType() const override { return 2; }
    const char* Name() override { return "derived"; }
    void Set_Color(unsigned int colour) { m_Colour = colour; }
    unsigned int m_Colour = 0;
};

// Bound with set_base<Multi, Base>; Base is its second base, so a Multi* and
// the Base* inside it differ.
struct Other {
    virtual ~Other() {}
    double m_Padding[3] = {};
};
struct Multi : Other, Base {
    int GetType() const override { return 3; }
};

// Two bases, like the pool managers (an object pool and a singleton).
struct PoolBase {
    virtual ~PoolBase() { ++s_destroyed; }
    int Count() const { return m_Count; }
    void Grow(int n) { m_Count += n; }
    int m_Count = 0;
    static int s_destroyed;
};
template <class T>
struct SingletonBase {
    int Id() const { return m_Id; }
    void SetId(int id) { m_Id = id; }
    int m_Id = 0;
};
struct Pool : PoolBase, SingletonBase<Pool> {
    void Resize(int w, int h);
    int Version() noexcept { return 7; }
};

// Plain structures with members, as the registry record and the JSON branch.
struct Record {
    int m_Type = 0;
    unsigned char* m_Data = nullptr;
    unsigned long m_Size = 0;
};
struct Branch {
    int m_ValueCount = 0;
};

// A 4-byte key passed by value, and an 8-byte value union returned by value.
struct Key {
    int16_t m_Row;
    int16_t m_Column;
};
union Value8 {
    uint64_t m_U64;
    double m_Double;
    int32_t m_Int[2];
};

// Made by a Make_* global and freed by the matching Del_*.
struct Made {
    explicit Made(int id) : m_Id(id) {}
    ~Made() { ++s_destroyed; }
    int Id() const { return m_Id; }
    int m_Id;
    static int s_destroyed;
};
struct OtherMade {
    ~OtherMade() { ++s_destroyed; }
    static int s_destroyed;
};

enum Kind { Kind_Zero, Kind_One, Kind_Two };

struct Handle;  // never defined, never registered

// The objects the fixture's globals hand out.
extern Base g_base;
extern Derived g_derived;
extern Multi g_multi;
extern Pool g_pool;
extern Record g_record;
extern Branch g_branch;

}  // namespace mock

// A Lua state with the mocks registered and objects for the scripts:
// globals base, derived, derived_as_base, multi, pool, record, branch, handle,
// and S and U, which make "__s64" and "__u64" values.
class Binding : public ::testing::Test {
public:
    Binding();

    // tostring of the chunk's first result, or "error: " and the first line of
    // the error text.
    std::string Eval(const std::string& chunk);

protected:
    LuaRunner lua;
    lua_State* L;
};
