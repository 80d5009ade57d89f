// Class tables: member lookup along "__parent", "__find", keys shared by a class,
// dropped assignments, member variables and the collection of object userdata.
#include "BindingFixture.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct Case {
    const char* chunk;
    const char* expected;
};

void CheckCases(Binding* test, const Case* begin, const Case* end,
                std::string (Binding::*eval)(const std::string&))
{
    for (const Case* c = begin; c != end; ++c)
        EXPECT_EQ((test->*eval)(c->chunk), c->expected) << c->chunk;
}

}  // namespace

class ClassLookup : public Binding {
};

TEST_F(ClassLookup, KeysOfObjects)
{
    const Case cases[] = {
        {"return base.__typeof", "MockBase"},
        {"return derived.__typeof", "MockDerived"},
        {"return derived_as_base.__typeof", "MockBase"},
        {"return derived.__parent == getmetatable(base)", "true"},
        {"return multi.__parent == getmetatable(base)", "true"},
        {"return base.__parent", "nil"},
        {"return pool.__parent", "nil"},
        {"return base.Nope", "nil"},
        {"return derived.Nope", "nil"},
        {"return base:Nope()", "error: t(1): attempt to call method 'Nope' (a nil value)"},
        // through "__parent": the base class's methods on the derived object
        {"return derived:GetType()", "2"},
        {"return derived:Add(2, 3)", "5"},
        {"return derived:BaseAdd(4, 5)", "9"},
        {"return multi:GetType()", "3"},
        {"return multi:Name()", "base"},
        // a derived object handed out as its base finds the base's methods only
        {"return derived_as_base:GetType()", "2"},
        {"return derived_as_base:Name()", "derived"},
        {"return derived_as_base.Set_Color", "nil"},
        {"return type(derived.Set_Color)", "function"},
        {"return tostring(base.GetType == derived.GetType)", "true"},
        // no "__call", "__eq", "__tostring" in a class table
        {"return GetBase() == GetBase()", "false"},
        {"return rawequal(base, GetBase())", "false"},
        {"return (tostring(base):match('^userdata: '))", "userdata: "},
        {"return pcall(function() return base() end)", "false"},
        {"return GetNull()", "nil"},
        {"return GetNullText()", "nil"},
        // handles have no class table
        {"return getmetatable(handle)", "nil"},
        {"return handle.x", "error: t(1): attempt to index global 'handle' (a userdata value)"},
        {"return RetValue8().x", "error: t(1): attempt to index a userdata value"},
    };
    CheckCases(this, std::begin(cases), std::end(cases), &Binding::Eval);
}

TEST_F(ClassLookup, AssignedKeysAreSharedByTheClass)
{
    const Case cases[] = {
        {"local a, b = GetBase(), GetBase()\n"
         "a.extra = 5\n"
         "b.extra = 6\n"
         "return a.extra .. ',' .. b.extra .. ',' .. tostring(getmetatable(a).extra)",
         "5,5,5"},
        // a key stored in the base class is found from derived objects
        {"base.shared = 7 return derived.shared", "7"},
        // but one stored in the derived class is not seen by the base
        {"derived.own = 8 return tostring(base.own) .. ',' .. derived.own", "nil,8"},
        // assigning to a method's name is dropped
        {"base.GetType = 1 return base:GetType()", "1"},
        {"derived.Set_Color = false return type(derived.Set_Color)", "function"},
        {"base.__typeof = 'x' return base.__typeof", "MockBase"},
        {"base.__gc = 1 return type(getmetatable(base).__gc)", "function"},
        // a userdata stored as a key's value stays a value, it is not a member record
        {"base.buddy = pool return base.buddy == pool", "true"},
        {"base.buddy = pool base.buddy = 1 return base.buddy:Count()", "0"},
        {"base[nil] = 1", "error: table index is nil"},
        {"base.key = nil return base.key", "nil"},
    };
    CheckCases(this, std::begin(cases), std::end(cases), &Binding::Eval);
}

TEST_F(ClassLookup, FindAnswersUnknownKeys)
{
    EXPECT_EQ(Eval("base.__find = function(object, key) return key end\n"
                   "return base.anything .. ',' .. GetBase().other .. ',' .. type(base.GetType)"),
              "anything,other,function");
    // "__find" of a base class is not asked for a derived object's keys
    EXPECT_EQ(Eval("return tostring(derived.anything)"), "nil");
    // the object itself is the first argument
    EXPECT_EQ(Eval("pool.__find = function(object, key) return object:Count() + #key end\n"
                   "pool:Grow(10) return pool.abc"),
              "13");
    // a value that is not a function is the answer for every unknown key
    EXPECT_EQ(Eval("record.__find = 42 return record.whatever"), "42");
}

TEST_F(ClassLookup, FindThatRaisesIsReportedAndReadsNil)
{
    LogCapture log;
    std::string result;
    const std::string lines = log.Run([&] {
        result = Eval("base.__find = function(object, key) error('no ' .. key) end\n"
                      "local v = base.missing\n"
                      "return tostring(v) .. ' and on'");
    });
    EXPECT_EQ(result, "nil and on");
    EXPECT_EQ(lines.substr(0, lines.find('\n')), "[lua_tinker::print_error] t(1): no missing");
}

TEST_F(ClassLookup, ParentCycleMadeByAScriptEndsTheSearch)
{
    EXPECT_EQ(Eval("pool.__parent = getmetatable(pool) return tostring(pool.unknown)"), "nil");
    EXPECT_EQ(Eval("return pool:Count()"), "0");
}

TEST_F(ClassLookup, MetamethodsCalledDirectlyDoNotCrash)
{
    const Case cases[] = {
        {"return getmetatable(base).__index(5, 'GetType')", "nil"},
        {"return getmetatable(base).__index()", "nil"},
        {"return getmetatable(base).__newindex(5, 'x', 1)", "nil"},
        {"return getmetatable(base).GetType(5)",
         "error: no class at first argument. (forgot ':' expression ?)"},
        {"return getmetatable(base).GetType(S(1))",
         "error: no class at first argument. (forgot ':' expression ?)"},
        {"return getmetatable(record).__index(pool, 'm_Type')", "nil"},
        // a member record read raw is no object
        {"return TakeVoid(getmetatable(record).m_Type)",
         "error: no class at first argument. (forgot ':' expression ?)"},
        {"getmetatable(base).__gc(S(5)) return 'kept'", "kept"},
        // "__gc" run by hand destroys the record once; the userdata is refused after
        {"local b = GetBase() getmetatable(b).__gc(b) getmetatable(b).__gc(b) return TakeBase(b)",
         "error: no class at first argument. (forgot ':' expression ?)"},
    };
    CheckCases(this, std::begin(cases), std::end(cases), &Binding::Eval);
    EXPECT_EQ(Eval("return base:GetType()"), "1");
}

TEST_F(ClassLookup, RegistrationReusesTheTableAndSkipsMissingClasses)
{
    ASSERT_EQ(Eval("base.kept = 'yes'"), "nil");
    lua_tinker::register_class<mock::Base>(L, "MockBase");
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(Eval("return base.kept .. base:GetType()"), "yes1");

    // binding into a class without table does nothing
    struct Unregistered {
        int Get() { return 1; }
        int m_X;
    };
    lua_tinker::bind_method(L, "Get", &Unregistered::Get);
    lua_tinker::bind_member(L, "m_X", &Unregistered::m_X);
    EXPECT_EQ(lua_gettop(L), 0);
    lua_getfield(L, LUA_REGISTRYINDEX, "");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);

    // a base registered after its derived class gives no "__parent"
    struct Late {};
    struct Early : Late {};
    lua_tinker::register_class<Early>(L, "MockEarly");
    lua_tinker::set_base<Early, Late>(L);
    lua_tinker::register_class<Late>(L, "MockLate");
    lua_getfield(L, LUA_REGISTRYINDEX, "MockEarly");
    lua_getfield(L, -1, "__parent");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);
}

TEST_F(ClassLookup, MembersReadAndWrite)
{
    mock::g_record.m_Size = 4294967295ul;
    mock::g_branch.m_ValueCount = 3;
    const Case cases[] = {
        {"record.m_Type = 2.5 return record.m_Type", "2"},
        {"record.m_Type = '7' return record.m_Type", "7"},
        {"record.m_Type = 'x'", "error: t(1): bad argument #3 to '?' (int)"},
        {"return record.m_Size", "4294967295"},
        {"return record.m_Data", "nil"},
        {"return branch.m_ValueCount", "3"},
        {"record.m_Size = 1", "error: t(1): cannot assign read-only member 'm_Size'"},
        {"record.m_Data = handle", "error: t(1): cannot assign read-only member 'm_Data'"},
        {"branch.m_ValueCount = 0", "error: t(1): cannot assign read-only member 'm_ValueCount'"},
        {"return record.m_Size .. ',' .. branch.m_ValueCount", "4294967295,3"},
        // a member variable of one class is no member of another
        {"return base.m_Type", "nil"},
    };
    CheckCases(this, std::begin(cases), std::end(cases), &Binding::Eval);
    EXPECT_EQ(mock::g_record.m_Type, 7);

    unsigned char bytes[2] = {};
    mock::g_record.m_Data = bytes;
    EXPECT_EQ(Eval("local data = record.m_Data\n"
                   "return type(data) .. ',' .. tostring(getmetatable(data)) .. ',' .. tostring(data ~= record.m_Data)"),
              "userdata,nil,true");
    EXPECT_EQ(Eval("return TakeBytes(record.m_Data)"), "nil");
    char text[32];
    std::snprintf(text, sizeof(text), "%p", static_cast<void*>(bytes));
    EXPECT_EQ(mock::g_got, text);
    mock::g_record.m_Data = nullptr;
}

TEST_F(ClassLookup, MemberAssignmentOfTheWrongTypeLogsTheReader)
{
    LogCapture log;
    const std::string lines = log.Run([&] { Eval("record.m_Type = {}"); });
    EXPECT_EQ(lines, "[lua_tinker::expected] t(1): ?(): bad argument #3 - expected int, got table\n");
}

TEST_F(ClassLookup, CollectingUserdataTouchesNoEngineObject)
{
    const int bases = mock::Base::s_destroyed;
    const int pools = mock::PoolBase::s_destroyed;
    ASSERT_EQ(Eval("for i = 1, 1000 do local a, b, c = GetBase(), GetDerived(), GetPool() end\n"
                   "base, derived, pool = nil, nil, nil\n"
                   "collectgarbage('collect')"),
              "nil");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(mock::Base::s_destroyed, bases);
    EXPECT_EQ(mock::PoolBase::s_destroyed, pools);
    EXPECT_EQ(Eval("return GetDerived():GetType() + GetPool():Count()"), "2");
}
