// Script API: KS_Json, with its globals Make_Json, Del_Json and Save_Json. Registered by
// KS_Script::Init. Every branch argument is explicit: nil there is refused by the reader.
#include "file/KS_Json.h"
#include "script/DestroyAndFree.h"
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"

namespace ks::script {

using ks::file::KS_Json;
using ks::file::KSS_Branch;

void RegisterScript_KS_Json(lua_State* L)
{
    using namespace lua_tinker;
    register_class<KS_Json>(L, "KS_Json");
    bind_global(L, "Make_Json", &MakeInMemory<KS_Json>);
    bind_global(L, "Del_Json", &DestroyAndFree<KS_Json>);
    // True only when the file now holds the document.
    bind_global(L, "Save_Json", +[](KS_Json* json, const char* path) { return json->SaveFileName(path); });

    bind_method(L, "Init", &KS_Json::Init);
    bind_method(L, "Create", &KS_Json::Create);
    bind_method(L, "LoadFileName", &KS_Json::LoadFileName);
    bind_method(L, "SaveFileName", &KS_Json::SaveFileName);
    bind_function<KS_Json>(L, "ParseString", +[](KS_Json* json, const char* text) { return json->ParseString(text); });
    bind_method(L, "GetJSONString", &KS_Json::GetJSONString);
    bind_method(L, "GetJSONString_Branch", &KS_Json::GetJSONString_Branch);
    bind_method(L, "GetRoot", &KS_Json::GetRoot);
    bind_method(L, "GetCurrentBranch", &KS_Json::GetCurrentBranch);
    bind_method(L, "SetCurrentBranch", &KS_Json::SetCurrentBranch);
    bind_method(L, "GotoTop", &KS_Json::GotoTop);
    bind_method(L, "GotoParent", &KS_Json::GotoParent);
    bind_method(L, "GotoBranch", &KS_Json::GotoBranch);
    bind_method(L, "GotoFirstBranch", &KS_Json::GotoFirstBranch);
    bind_method(L, "GotoNextBranch", &KS_Json::GotoNextBranch);
    bind_method(L, "GetCurrentBranchName", &KS_Json::GetCurrentBranchName);
    bind_method(L, "SetBranchName", &KS_Json::SetBranchName);
    bind_method(L, "SetArray", &KS_Json::SetArray);
    bind_method(L, "IsExist", &KS_Json::IsExist);
    bind_method(L, "IsExistValue", &KS_Json::IsExistValue);
    bind_method(L, "Get_Branch", &KS_Json::Get_Branch);
    bind_method(L, "Get_bool", &KS_Json::Get_bool);
    bind_method(L, "Get_char", &KS_Json::Get_char);
    bind_method(L, "Get_int", &KS_Json::Get_int);
    bind_method(L, "Get_float", &KS_Json::Get_float);
    bind_method(L, "Add_Branch", &KS_Json::Add_Branch);
    bind_method(L, "Set_bool", &KS_Json::Set_bool);
    // The value text is a char* in the script signature.
    bind_function<KS_Json>(L, "Set_char", +[](KS_Json* json, const char* name, char* text, KSS_Branch* branch) {
        return json->Set_char(name, text, branch);
    });
    bind_method(L, "Set_int", &KS_Json::Set_int);
    bind_method(L, "Set_float", &KS_Json::Set_float);
    bind_method(L, "GetList_bool", &KS_Json::GetList_bool);
    bind_method(L, "GetList_char", &KS_Json::GetList_char);
    bind_method(L, "GetList_int", &KS_Json::GetList_int);
    bind_method(L, "GetList_float", &KS_Json::GetList_float);
    bind_method(L, "AddList_bool", &KS_Json::AddList_bool);
    bind_function<KS_Json>(L, "AddList_char", +[](KS_Json* json, char* text, KSS_Branch* branch) {
        return json->AddList_char(text, branch);
    });
    bind_method(L, "AddList_int", &KS_Json::AddList_int);
    bind_method(L, "AddList_float", &KS_Json::AddList_float);
    bind_method(L, "Get_List", &KS_Json::Get_List);
    bind_method(L, "Get_ListCount", &KS_Json::Get_ListCount);
    bind_method(L, "Is_List", &KS_Json::Is_List);
}

}  // namespace ks::script
