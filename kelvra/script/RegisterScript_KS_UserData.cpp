// Script API: KS_UserData and its global Get_UserData. Registered by KS_Script::Init.
#include "file/KS_UserData.h"
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"

#include <string>

namespace ks::script {

using ks::ui::KS_UserData;

namespace {

// Set_Change (self, char* text) -> string: the changed copy, nil for an empty text. A Lua
// string is shared by every equal string and keys tables, so it is never written in place.
int SetChangeForScript(lua_State* L)
{
    // Self and the string are read here only for their type checks, and their results are dropped:
    // Set_Change is called as a static member, and the text is read again below with its length.
    lua_tinker::read_self<KS_UserData>(L);
    lua_tinker::read_string(L, 2, "string");
    size_t size = 0;
    // lua_tolstring gives the byte count, so zero bytes inside the text are kept, where a char*
    // read would stop at the first one.
    const char* text = lua_tolstring(L, 2, &size);
    // The std::string owns a writable copy that Set_Change edits, and it is freed when the
    // function returns, on either branch.
    std::string changed(text, size);
    // Set_Change gets a pointer and a size but cannot resize the std::string, so the pushed result
    // always has the input's length: a 5-byte text comes back as 5 bytes.
    if (!KS_UserData::Set_Change(changed.data(), changed.size()))
        lua_pushnil(L);
    else
        lua_pushlstring(L, changed.data(), changed.size());
    // Exactly one value is left for the script, the changed string or nil.
    return 1;
}

}  // namespace

void RegisterScript_KS_UserData(lua_State* L)
{
    using namespace lua_tinker;
    // This uses register_class, not register_unit_kind, so KS_UserData has no KS_UI_Unit parent
    // table.
    register_class<KS_UserData>(L, "KS_UserData");
    // Get_UserData is a global, so unlike every name bound below it needs no KS_UserData self.
    bind_global(L, "Get_UserData", &ks::ui::Get_UserData);

    bind_method(L, "Load", &KS_UserData::Load);
    // True when the file now holds the document.
    bind_method(L, "Save", &KS_UserData::Save);
    bind_method(L, "Release", &KS_UserData::Release);
    // bind_cfunction hands the raw stack to the handler, which it needs in order to keep the
    // length and to return nil.
    bind_cfunction<KS_UserData>(L, "Set_Change", SetChangeForScript);
    bind_method(L, "Include_Count", &KS_UserData::Include_Count);
    bind_method(L, "Include_String", &KS_UserData::Include_String);
    bind_method(L, "Set_Int", &KS_UserData::Set_Int);
    bind_method(L, "Get_Int", &KS_UserData::Get_Int);
    bind_method(L, "Set_Float", &KS_UserData::Set_Float);
    bind_method(L, "Get_Float", &KS_UserData::Get_Float);
    bind_method(L, "Set_String", &KS_UserData::Set_String);
    bind_method(L, "Get_String", &KS_UserData::Get_String);
    bind_method(L, "SetTemp_Int", &KS_UserData::SetTemp_Int);
    bind_method(L, "GetTemp_Int", &KS_UserData::GetTemp_Int);
    bind_method(L, "SetTemp_Float", &KS_UserData::SetTemp_Float);
    bind_method(L, "GetTemp_Float", &KS_UserData::GetTemp_Float);
    // No result for scripts.
    bind_function<KS_UserData>(L, "SetTemp_String", +[](KS_UserData* store, const char* name, const char* text) {
        store->SetTemp_String(name, text);
    });
    bind_method(L, "GetTemp_String", &KS_UserData::GetTemp_String);
    bind_method(L, "Is_Int", &KS_UserData::Is_Int);
    bind_method(L, "Is_Float", &KS_UserData::Is_Float);
    bind_method(L, "Is_String", &KS_UserData::Is_String);
    bind_method(L, "IsTemp_Int", &KS_UserData::IsTemp_Int);
    bind_method(L, "IsTemp_Float", &KS_UserData::IsTemp_Float);
    bind_method(L, "IsTemp_String", &KS_UserData::IsTemp_String);
    // The list calls are bound one to one with no wrapper, so lua_tinker's default conversion for
    // each parameter and result type applies unchanged.
    bind_method(L, "SetList_Int", &KS_UserData::SetList_Int);
    bind_method(L, "SetList_Float", &KS_UserData::SetList_Float);
    bind_method(L, "SetList_String", &KS_UserData::SetList_String);
    bind_method(L, "GetListSize_Int", &KS_UserData::GetListSize_Int);
    bind_method(L, "GetListSize_Float", &KS_UserData::GetListSize_Float);
    bind_method(L, "GetListSize_String", &KS_UserData::GetListSize_String);
    bind_method(L, "GetList_Int", &KS_UserData::GetList_Int);
    bind_method(L, "GetList_Float", &KS_UserData::GetList_Float);
    bind_method(L, "GetList_String", &KS_UserData::GetList_String);
    bind_method(L, "ClearList_Int", &KS_UserData::ClearList_Int);
    bind_method(L, "ClearList_Float", &KS_UserData::ClearList_Float);
    bind_method(L, "ClearList_String", &KS_UserData::ClearList_String);
    bind_method(L, "DelList_Int", &KS_UserData::DelList_Int);
    bind_method(L, "DelList_Float", &KS_UserData::DelList_Float);
    bind_method(L, "DelList_String", &KS_UserData::DelList_String);
    bind_method(L, "DelList_String2", &KS_UserData::DelList_String2);
}

}  // namespace ks::script
