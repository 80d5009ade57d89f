// Registrations of the mock classes and the globals the binding tests call.
#include "BindingFixture.h"

#include "win32/WinUtil.h"

#include <lauxlib.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace mock {

// Each bound native writes its text here. The Binding constructor clears it, so a test reads only
// what its own calls produced.
std::string g_got;
// The destruction counters are never reset in this file, so tests must compare values taken before
// and after an action.
int Base::s_destroyed = 0;
int PoolBase::s_destroyed = 0;
int Made::s_destroyed = 0;
int OtherMade::s_destroyed = 0;

void Base::SetPair(int a, int b)
{
    g_got = std::to_string(a) + "," + std::to_string(b);
}

void Pool::Resize(int w, int h)
{
    g_got = std::to_string(w) + "," + std::to_string(h);
}

// These objects live for the whole test run and are handed out by the Get* globals. The Binding
// constructor resets the mutable fields of the record, the branch, the pool and the base's
// m_Value.
Base g_base;
Derived g_derived;
Multi g_multi;
Pool g_pool;
Record g_record;
Branch g_branch;

namespace {

// GetHandle reinterprets this array's address as a Handle*, so TakeHandle, TakeVoid and TakeBytes
// can each recognise that same address when a script passes it back.
unsigned char g_bytes[4] = {1, 2, 3, 4};
std::string g_longName(64, 'n');  // past the short-string buffer: a copy allocates

// Renders an unrecognised pointer with %p, so that a wrong address passed back from a script
// appears in g_got as text instead of being lost.
std::string Hex(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%p", p);
    return text;
}

Base* GetBase() { return &g_base; }
Derived* GetDerived() { return &g_derived; }
// The static return type is Base*, but the object is really a Derived; a script therefore receives
// a Base pointer whose virtual calls answer "derived".
Base* GetDerivedAsBase() { return &g_derived; }
Multi* GetMulti() { return &g_multi; }
Pool* GetPool() { return &g_pool; }
Record* GetRecord() { return &g_record; }
Branch* GetBranch() { return &g_branch; }
// Handle is an incomplete type, so the only way to produce one is to cast an unrelated address.
Handle* GetHandle() { return reinterpret_cast<Handle*>(&g_bytes); }
Base* GetNull() { return nullptr; }
const char* GetNullText() { return nullptr; }
std::string* GetLongName() { return &g_longName; }

void TakeBase(Base* b)
{
    // In g_multi, Base is the second base, so its address differs from &g_multi. The suffix
    // appears only when the pointer received equals that adjusted Base address.
    g_got = std::string(b->Name()) + (b == static_cast<Base*>(&g_multi) ? " (multi's base)" : "");
}
void TakeDerived(Derived* d) { g_got = d->Name(); }
// GetType is virtual, so the text is 1, 2 or 3 depending on the dynamic type, even though the
// pointer is const Base*.
void TakeConstBase(const Base* b) { g_got = std::to_string(b->GetType()); }
void TakeHandle(Handle* h) { g_got = h == GetHandle() ? "handle" : "other handle"; }
void TakeVoid(void* p) { g_got = p == &g_record ? "record" : p == GetHandle() ? "handle" : Hex(p); }
void TakeBytes(unsigned char* bytes) { g_got = bytes == g_bytes ? "bytes" : Hex(bytes); }
void TakeKey(Key key) { g_got = std::to_string(key.m_Row) + "," + std::to_string(key.m_Column); }
void TakeValue8(Value8 value) { g_got = std::to_string(value.m_U64); }
void TakeName(std::string name) { g_got = name; }

void Int(int v) { g_got = std::to_string(v); }
void Long(long v) { g_got = std::to_string(v); }
void UShort(unsigned short v) { g_got = std::to_string(v); }
void UInt(unsigned int v) { g_got = std::to_string(v); }
void ULong(unsigned long v) { g_got = std::to_string(v); }
// %.9g prints enough digits to tell any two floats apart: 0.1f comes out as 0.100000001, which
// would expose a value that passed through double or was rounded.
void Float(float v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", v);
    g_got = text;
}
void Bool(bool v) { g_got = v ? "true" : "false"; }
void Str(const char* v) { g_got = v; }
void Chars(char* v) { g_got = v; }
void U64(unsigned long long v) { g_got = std::to_string(v); }
void Enum(Kind v) { g_got = std::to_string(static_cast<int>(v)); }
void Three(int a, const char* b, bool c) { g_got = std::to_string(a) + "," + b + "," + (c ? "true" : "false"); }

// Writes into its text, as the path-slash functions do: only the call's copy changes.
void Rewrite(char* path)
{
    for (char* p = path; *p; ++p)
        if (*p == '\\')
            *p = '/';
    g_got = path;
}

void NameThenInt(std::string name, int n) { g_got = name + std::to_string(n); }
void CharsThenInt(char* text, int n) { g_got = text + std::to_string(n); }

int RetInt() { return -5; }
// These are the maximums of their types: 4294967295 for unsigned int and 65535 for unsigned short,
// and ~0ull sets all 64 bits. They test the top of each range on the way back to Lua.
unsigned int RetUInt() { return 4294967295u; }
unsigned short RetUShort() { return 65535; }
// 0.1f and 0.1 print differently at full precision, so a test can tell a float return from a
// double return.
float RetFloat() { return 0.1f; }
double RetDouble() { return 0.1; }
bool RetTrue() { return true; }
const char* RetText() { return "text"; }
long long RetS64() { return -1; }
unsigned long long RetU64() { return ~0ull; }
Kind RetKind() { return Kind_Two; }
Value8 RetValue8()
{
    Value8 v;
    // Every byte of this constant differs, so any truncation, reordering or reading through the
    // wrong union member shows up in the result.
    v.m_U64 = 0x0123456789ABCDEFull;
    return v;
}
Key RetKey() { return Key{3, 4}; }

lua_tinker::made<Made> Make_Made()
{
    // The counter is static and never reset, so ids keep rising across every test in the process:
    // the first Make_Made gives 1, the next gives 2, and so on.
    static int next = 0;
    return {new Made(++next)};
}
void Del_Made(lua_tinker::made<Made> m) { delete m.object; }
lua_tinker::made<OtherMade> Make_OtherMade() { return {new OtherMade}; }
void Del_OtherMade(lua_tinker::made<OtherMade> m) { delete m.object; }
// Wraps a null object, giving the case where a maker produces nothing.
lua_tinker::made<Made> Make_Null() { return {nullptr}; }
Made* Echo_Made(Made* m) { return m; }

// Made objects at one address each time: a freed one's address is reused at once.
alignas(Made) unsigned char g_slot[sizeof(Made)];
// Placement new into static storage, so every object made here sits at the same address.
// Del_InSlot therefore runs only the destructor: there is no heap block to delete.
lua_tinker::made<Made> Make_InSlot() { return {new (g_slot) Made(100)}; }
void Del_InSlot(lua_tinker::made<Made> m) { m.object->~Made(); }

}  // namespace

}  // namespace mock

// L is initialised from lua.L, which works because lua is declared before L in the class and so is
// constructed first.
Binding::Binding() : L(lua.L)
{
    using namespace mock;
    using namespace lua_tinker;
    // These are globals shared by all tests, so the state left by the previous test is cleared
    // before any script runs.
    g_got.clear();
    g_base.m_Value = 0;
    g_record = Record{};
    g_branch = Branch{};
    g_pool.m_Count = 0;
    g_pool.m_Id = 0;

    register_class<Base>(L, "MockBase");
    bind_method(L, "GetType", &Base::GetType);
    bind_method(L, "Name", &Base::Name);
    bind_method(L, "Add", &Base::Add);
    bind_method(L, "SetValue", &Base::SetValue);
    bind_method(L, "SetPair", &Base::SetPair);
    bind_method(L, "SetFlag", &Base::SetFlag);

    register_class<Derived>(L, "MockDerived");
    // Links Derived's registration to Base's, so that the methods bound on MockBase are available
    // to MockDerived values as well.
    set_base<Derived, Base>(L);
    bind_method(L, "Set_Color", &Derived::Set_Color);
    bind_method<Derived>(L, "BaseAdd", &Base::Add);

    register_class<Multi>(L, "MockMulti");
    set_base<Multi, Base>(L);

    register_class<Pool>(L, "MockPool");
    // The class is given explicitly because these member pointers belong to Pool's bases, PoolBase
    // and SingletonBase<Pool>, rather than to Pool itself.
    bind_method<Pool>(L, "Count", &PoolBase::Count);
    bind_method<Pool>(L, "Grow", &PoolBase::Grow);
    bind_method<Pool>(L, "Id", &SingletonBase<Pool>::Id);
    bind_method<Pool>(L, "SetId", &SingletonBase<Pool>::SetId);
    bind_method(L, "Resize", &Pool::Resize);
    bind_method(L, "Version", &Pool::Version);

    register_class<Record>(L, "MockRecord");
    bind_member(L, "m_Type", &Record::m_Type);
    // m_Data and m_Size are bound read_only; only m_Type is bound without that flag.
    bind_member(L, "m_Data", &Record::m_Data, read_only);
    bind_member(L, "m_Size", &Record::m_Size, read_only);

    register_class<Branch>(L, "MockBranch");
    bind_member(L, "m_ValueCount", &Branch::m_ValueCount, read_only);

    register_class<Made>(L, "MockMade");
    bind_method(L, "Id", &Made::Id);
    register_class<OtherMade>(L, "MockOtherMade");

    // Each entry pairs a name with a captureless lambda, which converts to a plain function
    // pointer. The GLOBAL macro stringizes the function name, so each Lua global carries the same
    // name as its C++ function.
    const struct {
        const char* name;
        void (*bind)(lua_State*, const char*);
    } globals[] = {
#define GLOBAL(f) {#f, [](lua_State* S, const char* n) { bind_global(S, n, &f); }}
        GLOBAL(GetBase), GLOBAL(GetDerived), GLOBAL(GetDerivedAsBase), GLOBAL(GetMulti),
        GLOBAL(GetPool), GLOBAL(GetRecord), GLOBAL(GetBranch), GLOBAL(GetHandle),
        GLOBAL(GetNull), GLOBAL(GetNullText), GLOBAL(GetLongName),
        GLOBAL(TakeBase), GLOBAL(TakeDerived), GLOBAL(TakeConstBase), GLOBAL(TakeHandle),
        GLOBAL(TakeVoid), GLOBAL(TakeBytes), GLOBAL(TakeKey), GLOBAL(TakeValue8), GLOBAL(TakeName),
        GLOBAL(Int), GLOBAL(Long), GLOBAL(UShort), GLOBAL(UInt), GLOBAL(ULong), GLOBAL(Float),
        GLOBAL(Bool), GLOBAL(Str), GLOBAL(Chars), GLOBAL(U64), GLOBAL(Enum), GLOBAL(Three),
        GLOBAL(Rewrite), GLOBAL(NameThenInt), GLOBAL(CharsThenInt),
        GLOBAL(RetInt), GLOBAL(RetUInt), GLOBAL(RetUShort), GLOBAL(RetFloat), GLOBAL(RetDouble),
        GLOBAL(RetTrue), GLOBAL(RetText), GLOBAL(RetS64), GLOBAL(RetU64), GLOBAL(RetKind),
        GLOBAL(RetValue8), GLOBAL(RetKey),
        GLOBAL(Make_Made), GLOBAL(Del_Made), GLOBAL(Make_OtherMade), GLOBAL(Del_OtherMade),
        GLOBAL(Make_Null), GLOBAL(Echo_Made), GLOBAL(Make_InSlot), GLOBAL(Del_InSlot),
#undef GLOBAL
    };
    for (const auto& global : globals)
        global.bind(L, global.name);
    // This one is bound by hand because it lives outside mock, and stringizing its qualified name
    // would give the wrong global name.
    bind_global(L, "WinUtil_Get_Focus", &ks::win32::WinUtil_Get_Focus);
    LuaRunner::SetInt64Makers(L);

    // The chunk only assigns globals and returns nothing, so Eval reports "nil". A compile error
    // or runtime error would appear in its place and fail the check.
    EXPECT_EQ(Eval("base, derived, derived_as_base = GetBase(), GetDerived(), GetDerivedAsBase()\n"
                   "multi, pool, record, branch, handle = GetMulti(), GetPool(), GetRecord(), GetBranch(), GetHandle()"),
              "nil");
}

std::string Binding::Eval(const std::string& chunk)
{
    // The message handler keeps the error text before the stack unwinds.
    lua_pushcfunction(L, [](lua_State* S) -> int {
        // The handler stores the error value in the registry under a fixed key and returns
        // nothing, so the error is read back from the registry instead of the stack.
        lua_pushvalue(S, 1);
        lua_setfield(S, LUA_REGISTRYINDEX, "binding test error");
        return 0;
    });
    std::string result;
    // On a load failure, the compile message is on top of the stack, above the handler.
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "t") != 0) {
        result = std::string("compile: ") + lua_tostring(L, -1);
    } else if (lua_pcall(L, 0, 1, 1) != 0) {
        lua_getfield(L, LUA_REGISTRYINDEX, "binding test error");
        const char* text = lua_tostring(L, -1);
        std::string error = text ? text : "(not text)";
        // Only the first line is kept. A value that lua_tostring cannot convert is shown as "(not
        // text)".
        result = "error: " + error.substr(0, error.find('\n'));
    } else {
        // Lua's own tostring is used, so nil, booleans and userdata render exactly as a script
        // would see them. lua_insert puts the function below the single result so that lua_call
        // can take it.
        lua_getglobal(L, "tostring");
        lua_insert(L, -2);
        lua_call(L, 1, 1);
        result = lua_tostring(L, -1);
    }
    // Dropping everything, including the handler, leaves an empty stack for the next Eval.
    lua_settop(L, 0);
    return result;
}
