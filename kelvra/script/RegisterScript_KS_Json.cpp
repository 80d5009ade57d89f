// Script API: KS_Json, with its globals Make_Json, Del_Json and Save_Json. Registered by
// KS_Script::Init. Every branch argument is explicit: nil there is refused by the reader, and
// so is a branch of any tree but the document's present one.
#include "file/KS_Json.h"
#include "script/DestroyAndFree.h"
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"

namespace ks::script {

using ks::file::KS_Json;
using ks::file::KSS_Branch;

namespace {

// A branch argument of a document's method: a branch of that document's present tree. One of
// an earlier tree or of another document raises the object error; the member is not called.
struct TreeBranch {
    KSS_Branch* branch;
};

}  // namespace

}  // namespace ks::script

namespace lua_tinker {

template <>
struct arg<ks::script::TreeBranch> {
    arg(lua_State* L, int index)
        : m_value{read_held<ks::file::KSS_Branch>(L, index, read_self<ks::file::KS_Json>(L)->Tree())}
    {
    }
    ks::script::TreeBranch get() const { return m_value; }
    ks::script::TreeBranch m_value;
};

}  // namespace lua_tinker

namespace ks::script {

namespace {

// The script's parameter for an engine member's: a branch is a TreeBranch.
template <class P>
struct ScriptParam {
    using type = P;
    static P Native(P value) { return value; }
};

template <>
struct ScriptParam<KSS_Branch*> {
    using type = TreeBranch;
    static KSS_Branch* Native(TreeBranch value) { return value.branch; }
};

template <auto Method, class R, class... P>
struct OnTreeCall {
    static R Call(KS_Json* json, typename ScriptParam<P>::type... args)
    {
        return (json->*Method)(ScriptParam<P>::Native(args)...);
    }
};

template <auto Method, class F = decltype(Method)>
struct OnTree;
template <auto Method, class R, class... P>
struct OnTree<Method, R (KS_Json::*)(P...)> : OnTreeCall<Method, R, P...> {
};
template <auto Method, class R, class... P>
struct OnTree<Method, R (KS_Json::*)(P...) const> : OnTreeCall<Method, R, P...> {
};

// A member that takes a branch, bound with its branch checked against the document.
template <auto Method>
void BindOnTree(lua_State* L, const char* name)
{
    lua_tinker::bind_function<KS_Json>(L, name, &OnTree<Method>::Call);
}

}  // namespace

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
    BindOnTree<&KS_Json::GetJSONString_Branch>(L, "GetJSONString_Branch");
    bind_method(L, "GetRoot", &KS_Json::GetRoot);
    bind_method(L, "GetCurrentBranch", &KS_Json::GetCurrentBranch);
    BindOnTree<&KS_Json::SetCurrentBranch>(L, "SetCurrentBranch");
    bind_method(L, "GotoTop", &KS_Json::GotoTop);
    bind_method(L, "GotoParent", &KS_Json::GotoParent);
    bind_method(L, "GotoBranch", &KS_Json::GotoBranch);
    bind_method(L, "GotoFirstBranch", &KS_Json::GotoFirstBranch);
    bind_method(L, "GotoNextBranch", &KS_Json::GotoNextBranch);
    bind_method(L, "GetCurrentBranchName", &KS_Json::GetCurrentBranchName);
    BindOnTree<&KS_Json::SetBranchName>(L, "SetBranchName");
    BindOnTree<&KS_Json::SetArray>(L, "SetArray");
    BindOnTree<&KS_Json::IsExist>(L, "IsExist");
    bind_method(L, "IsExistValue", &KS_Json::IsExistValue);
    BindOnTree<&KS_Json::Get_Branch>(L, "Get_Branch");
    BindOnTree<&KS_Json::Get_bool>(L, "Get_bool");
    BindOnTree<&KS_Json::Get_char>(L, "Get_char");
    BindOnTree<&KS_Json::Get_int>(L, "Get_int");
    BindOnTree<&KS_Json::Get_float>(L, "Get_float");
    BindOnTree<&KS_Json::Add_Branch>(L, "Add_Branch");
    BindOnTree<&KS_Json::Set_bool>(L, "Set_bool");
    // The value text is a char* in the script signature.
    bind_function<KS_Json>(L, "Set_char", +[](KS_Json* json, const char* name, char* text, TreeBranch branch) {
        return json->Set_char(name, text, branch.branch);
    });
    BindOnTree<&KS_Json::Set_int>(L, "Set_int");
    BindOnTree<&KS_Json::Set_float>(L, "Set_float");
    BindOnTree<&KS_Json::GetList_bool>(L, "GetList_bool");
    BindOnTree<&KS_Json::GetList_char>(L, "GetList_char");
    BindOnTree<&KS_Json::GetList_int>(L, "GetList_int");
    BindOnTree<&KS_Json::GetList_float>(L, "GetList_float");
    BindOnTree<&KS_Json::AddList_bool>(L, "AddList_bool");
    bind_function<KS_Json>(L, "AddList_char", +[](KS_Json* json, char* text, TreeBranch branch) {
        return json->AddList_char(text, branch.branch);
    });
    BindOnTree<&KS_Json::AddList_int>(L, "AddList_int");
    BindOnTree<&KS_Json::AddList_float>(L, "AddList_float");
    BindOnTree<&KS_Json::Get_List>(L, "Get_List");
    BindOnTree<&KS_Json::Get_ListCount>(L, "Get_ListCount");
    BindOnTree<&KS_Json::Is_List>(L, "Is_List");
}

}  // namespace ks::script
