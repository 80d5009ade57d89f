// The core script API seen from C++: the census of what its seven registrations bind, the
// threads a closing context frees, and the reader-buffer handle as any byte-pointer
// parameter reads it.
#include "HostTestUtil.h"
#include "LuaRunner.h"
#include "file/KS_FileReader.h"
#include "file/KS_Json.h"
#include "script/KSL_Thread.h"
#include "script/KS_ScriptManager.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"

#include <gtest/gtest.h>

#include <lauxlib.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace ks::script;
using host_test::Eval;

namespace {

using Names = std::set<std::string>;

// The member names each registration binds into its class table, one set per entry of kClasses;
// the binding layer's own keys are kept out of the comparison by OwnKeys.
const Names kUserData = {
    "Load", "Save", "Release", "Set_Change", "Include_Count", "Include_String", "Set_Int", "Get_Int", "Set_Float",
    "Get_Float", "Set_String", "Get_String", "SetTemp_Int", "GetTemp_Int", "SetTemp_Float", "GetTemp_Float",
    "SetTemp_String", "GetTemp_String", "Is_Int", "Is_Float", "Is_String", "IsTemp_Int", "IsTemp_Float",
    "IsTemp_String", "SetList_Int", "SetList_Float", "SetList_String", "GetListSize_Int", "GetListSize_Float",
    "GetListSize_String", "GetList_Int", "GetList_Float", "GetList_String", "ClearList_Int", "ClearList_Float",
    "ClearList_String", "DelList_Int", "DelList_Float", "DelList_String", "DelList_String2"};
const Names kThread = {"Set_ProcessCall", "Set_SubData", "Start_Process", "Sleep", "Signal",
                       "Exit", "Get_SubResult", "Get_SubData1", "Get_SubData2"};
// KSS_Branch binds no method, only the member variable m_ValueCount, which the class-table census
// expects as a userdata record rather than a function.
const Names kBranch = {"m_ValueCount"};
const Names kJson = {
    "Init", "Create", "LoadFileName", "SaveFileName", "ParseString", "GetJSONString", "GetJSONString_Branch",
    "GetRoot", "GetCurrentBranch", "SetCurrentBranch", "GotoTop", "GotoParent", "GotoBranch", "GotoFirstBranch",
    "GotoNextBranch", "GetCurrentBranchName", "SetBranchName", "SetArray", "IsExist", "IsExistValue", "Get_Branch",
    "Get_bool", "Get_char", "Get_int", "Get_float", "Add_Branch", "Set_bool", "Set_char", "Set_int", "Set_float",
    "GetList_bool", "GetList_char", "GetList_int", "GetList_float", "AddList_bool", "AddList_char", "AddList_int",
    "AddList_float", "Get_List", "Get_ListCount", "Is_List"};
const Names kWriter = {"Init", "Create", "SetPos", "GetPos", "SetTextMode", "SetAutobackup", "Write_Char",
                       "Write_Int", "Write_float", "Set_Zip", "DirectFileOpen", "DirectFileWrite", "DirectFileClose"};
const Names kReader = {"Init", "Create", "IsEnd", "IsEOF", "Seek", "GetPos", "GetSize", "GetLeftSize", "GetBuffer",
                       "GetFilename"};
// The globals that the seven registrations add to a bare state, 26 names, each one expected to be
// a function once a whole context is loaded.
const Names kGlobals = {
    "Get_UserData", "File_GetDirectory", "File_IsFileExist", "File_IsFileExistAtCache", "File_IsDirExist",
    "File_Size", "File_Delete", "File_Rename", "File_Copy", "File_MakeDir", "File_Log", "File_FindFirst_Ext",
    "File_Compare_String", "IS_WINDOWS", "IS_ANDROID", "IS_IOS", "IS_TOOL", "Get_SecondCount", "Make_Thread",
    "Make_Json", "Del_Json", "Save_Json", "Make_FileWriter", "Del_FileWriter", "Make_FileReader", "Del_FileReader"};

// Pairs each registry class-table name with its expected keys; a null set means the table must
// hold no keys of its own, as for KSL_FileSystem, whose registration adds only globals.
const struct {
    const char* name;
    const Names* names;
} kClasses[] = {
    {"KS_UserData", &kUserData}, {"KSL_FileSystem", nullptr}, {"KSL_Thread", &kThread}, {"KSS_Branch", &kBranch},
    {"KS_Json", &kJson},         {"KS_FileWriter", &kWriter},  {"KS_FileReader", &kReader},
};

// The keys of a table that are not the binding layer's own, with the value's Lua type.
std::set<std::string> OwnKeys(lua_State* L, int table, std::vector<std::string>* types = nullptr)
{
    // Keys the binding layer sets on class tables, skipped so that the census compares only bound
    // names.
    static const Names kLayer = {"__typeof", "__index", "__newindex", "__gc"};
    std::set<std::string> keys;
    // lua_next starts from a nil key and shifts the stack as it pushes pairs, so table must be an
    // absolute index; callers pass lua_gettop, not -1.
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        // The key's type is checked before lua_tostring because lua_tostring on a number key
        // converts it in place and breaks the traversal.
        if (lua_type(L, -2) == LUA_TSTRING && !kLayer.count(lua_tostring(L, -2))) {
            keys.insert(lua_tostring(L, -2));
            if (types)
                types->push_back(std::string(lua_tostring(L, -2)) + ":" + luaL_typename(L, -1));
        }
        // Pops only the value so that the key stays on top for the next lua_next.
        lua_pop(L, 1);
    }
    return keys;
}

Names Globals(lua_State* L)
{
    // LUA_GLOBALSINDEX is a pseudo-index, so the globals table is copied onto the stack to give
    // OwnKeys a real absolute index, then popped.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    Names names = OwnKeys(L, lua_gettop(L));
    lua_pop(L, 1);
    return names;
}

class CoreApi : public ::testing::Test {
protected:
    // Releases every context still listed, so a test that stops midway leaves none open.
    void TearDown() override
    {
        for (KS_Script* script : scripts)
            manager.Release(script);
    }
    KS_Script* Load(const char* name, const char* text)
    {
        KS_Script* script = manager.Load(folder.Write(name, text).c_str(), nullptr);
        // EXPECT rather than ASSERT: a failed run is reported, yet the script is still recorded
        // for TearDown to release.
        EXPECT_EQ(script->GetRunResult(), KS_ScriptRun::Completed) << name;
        scripts.push_back(script);
        return script;
    }
    // script must be one that Load returned and Close has not yet taken; removing it from the list
    // keeps TearDown from releasing it a second time.
    void Close(KS_Script* script)
    {
        manager.Release(script);
        scripts.erase(std::find(scripts.begin(), scripts.end(), script));
    }

    host_test::ScratchFolder folder;
    KS_ScriptManager manager;
    std::vector<KS_Script*> scripts;
};

// The seven registrations alone, on a bare state, add exactly these globals.
TEST_F(CoreApi, CensusOfTheGlobals)
{
    LuaRunner lua;
    lua_State* L = lua.L;
    // The bare state's own globals, taken first so that only what the registrations add is
    // compared.
    const Names before = Globals(L);
    for (auto* registration : {RegisterScript_KS_UserData, RegisterScript_KSL_FileSystem, RegisterScript_KSL_Thread,
                               RegisterScript_KSS_Branch, RegisterScript_KS_Json, RegisterScript_KS_FileWriter,
                               RegisterScript_KS_FileReader}) {
        registration(L);
        // Clears whatever a registration leaves on the stack, so each starts from an empty one.
        lua_settop(L, 0);
    }
    Names added;
    for (const std::string& name : Globals(L))
        if (!before.count(name))
            added.insert(name);
    EXPECT_EQ(added, kGlobals);
    // 26 is the member count of kGlobals, checked apart from the set so that an edit to the list
    // shows.
    EXPECT_EQ(added.size(), 26u);
}

// After the whole registration of a context: each class table holds the bound names and
// nothing else, as closures (the member variable as its record), and every global is there.
TEST_F(CoreApi, CensusOfTheClassTables)
{
    KS_Script* script = Load("census.lua", "x = 1");
    // The lock is held for the whole census because the state is read directly.
    KS_Script::Scope hold(script);
    lua_State* L = script->GetState();
    size_t methods = 0;
    for (const auto& c : kClasses) {
        // Each class table is kept in the registry under its class name.
        lua_getfield(L, LUA_REGISTRYINDEX, c.name);
        ASSERT_TRUE(lua_istable(L, -1)) << c.name;
        std::vector<std::string> types;
        EXPECT_EQ(OwnKeys(L, lua_gettop(L), &types), c.names ? *c.names : Names()) << c.name;
        for (const std::string& type : types) {
            // Entries read "name:typename"; only the member variable's record may be other than a
            // function, and it is not counted. Example: "Load:function" compares ":function" and
            // adds one.
            if (type != "m_ValueCount:userdata") {
                EXPECT_EQ(type.substr(type.find(':')), ":function") << c.name << " " << type;
                ++methods;
            }
        }
        lua_pop(L, 1);
    }
    // 113 is the methods of all the sets: 40 of KS_UserData, 9 of KSL_Thread, 41 of KS_Json, 13 of
    // KS_FileWriter and 10 of KS_FileReader, with m_ValueCount left out.
    EXPECT_EQ(methods, 113u);
    for (const std::string& name : kGlobals) {
        lua_getglobal(L, name.c_str());
        EXPECT_TRUE(lua_isfunction(L, -1)) << name;
        lua_pop(L, 1);
    }
}

// A Make_Thread object that was never started goes when the context that made it closes;
// one made by another context that is still open stays.
TEST_F(CoreApi, UnstartedThreadsGoWithTheirContext)
{
    // Both contexts run the same text, so each has an idle thread whose first subdata is "a".
    const char* text = "idle = Make_Thread() idle:Set_SubData(3, 'a', 'b')";
    KS_Script* first = Load("first.lua", text);
    KS_Script* second = Load("second.lua", text);
    // The lock is held only inside the lambda, so it is released before the contexts close;
    // to_user's m_p is the raw object behind the global.
    auto threadOf = [](KS_Script* script) {
        KS_Script::Scope hold(script);
        lua_State* L = script->GetState();
        lua_getglobal(L, "idle");
        auto* thread = static_cast<KSL_Thread*>(lua_tinker::to_user(L, -1)->m_p);
        lua_pop(L, 1);
        return thread;
    };
    KSL_Thread* firstThread = threadOf(first);
    KSL_Thread* secondThread = threadOf(second);
    const auto* type = lua_tinker::class_of<KSL_Thread>();
    // live_serial answers 0 once the object of that class is no longer alive, so the checks never
    // read through a freed pointer.
    ASSERT_NE(lua_tinker::live_serial(firstThread, type), 0u);
    Close(first);
    EXPECT_EQ(lua_tinker::live_serial(firstThread, type), 0u) << "deleted";
    // Closing the first context must leave the second's thread alive with its data intact.
    ASSERT_NE(lua_tinker::live_serial(secondThread, type), 0u);
    EXPECT_STREQ(secondThread->Get_SubData1(), "a");
    Close(second);
    EXPECT_EQ(lua_tinker::live_serial(secondThread, type), 0u);
}

// Del_Json frees only what Make_Json made: a document the engine owns (the UI's string table)
// is refused and stays whole.
TEST_F(CoreApi, EngineDocumentsAreNotScriptsToFree)
{
    KS_Script* script = Load("strings.lua", "x = 1");
    // An engine-owned document on the C++ stack, which the script is handed but must not free.
    ks::file::KS_Json strings;
    ASSERT_TRUE(strings.ParseString("{\"ok\":\"kept\"}"));
    {
        KS_Script::Scope hold(script);
        // push_ptr hands the script a pointer without ownership, the way the engine hands out its
        // string table.
        lua_tinker::push_ptr(script->GetState(), &strings);
        lua_setglobal(script->GetState(), "strings");
    }
    // The refusal is the binding layer's argument error, so Del_Json never reaches the document.
    EXPECT_EQ(Eval(script, "Del_Json(strings)"), "error: no class at first argument. (forgot ':' expression ?)");
    EXPECT_EQ(Eval(script, "return strings:Get_char('ok', strings:GetRoot())"), "kept");
    // The long bracket keeps backslashes in the folder path from being read as escapes; saving
    // still works after the refusal.
    EXPECT_EQ(Eval(script, "return Save_Json(strings, [[" + folder.File("strings.json") + "]])"), "true");
    EXPECT_STREQ(strings.Get_char("ok"), "kept");
}

// Functions that take a byte pointer (a registry value's data) accept GetBuffer's handle and
// receive the reader's data.
unsigned char* g_bytes = nullptr;
// Records the pointer the binding passes, to compare with the reader's own buffer.
void TakeBytes(unsigned char* bytes) { g_bytes = bytes; }

TEST_F(CoreApi, ReaderBufferIsAByteHandle)
{
    const std::string path = folder.Write("bytes.bin", "0123");
    KS_Script* script = Load("bytes.lua", "x = 1");
    {
        KS_Script::Scope hold(script);
        lua_tinker::bind_global(script->GetState(), "TakeBytes", &TakeBytes);
    }
    // "0123" is four bytes, so GetSize answers "4"; TakeBytes stores in g_bytes the handle that
    // GetBuffer returned.
    EXPECT_EQ(Eval(script, "reader = Make_FileReader() reader:Create([[" + path + "]]) TakeBytes(reader:GetBuffer())"
                           " return reader:GetSize()"),
              "4");
    KS_Script::Scope hold(script);
    lua_State* L = script->GetState();
    lua_getglobal(L, "reader");
    // The reader object behind the global, whose GetBuffer must equal the pointer TakeBytes
    // received.
    auto* reader = static_cast<ks::file::KS_FileReader*>(lua_tinker::to_user(L, -1)->m_p);
    lua_pop(L, 1);
    EXPECT_EQ(g_bytes, reader->GetBuffer());
    // The reader object itself is not a byte handle and is refused.
    EXPECT_EQ(Eval(script, "TakeBytes(reader)"), "error: no class at first argument. (forgot ':' expression ?)");
    // Deletes the reader through the script; returning 1 shows the call raised no error.
    EXPECT_EQ(Eval(script, "Del_FileReader(reader) return 1"), "1");
}

}  // namespace
