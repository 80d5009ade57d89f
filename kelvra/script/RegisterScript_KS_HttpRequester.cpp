// Script API: KS_HttpRequester and the HTTP_* settings globals. Registered by KS_Script::Init.
//
// The PEM list is a handle: HTTP_Get_SSL_PEM gives it as a value without methods, and
// HTTP_Set_SSL_PEM takes back only such a value, since the engine reads the list it names on
// every https request; any other object is refused (logged) and the setting stays.
//
// A requester value (and its JSON document) is the engine's: once the request was queued, the
// completion handler gives the requester back to its pool after the completion function, and
// the script must not use the value afterwards.
#include "base/Logger.h"
#include "net/HttpCurlOption.h"
#include "net/KS_HttpRequester.h"
#include "script/KSL_HttpCompleteEventHandler.h"
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"

namespace ks::script {

namespace {

using ks::net::KS_HttpRequester;

// The type tag of PEM list handles; never defined.
struct KSS_PemListHandle;

KSS_PemListHandle* GetPemList()
{
    return reinterpret_cast<KSS_PemListHandle*>(const_cast<char**>(ks::net::HTTP_Get_SSL_PEM()));
}

int SetPemList(lua_State* L)
{
    void* list = lua_tinker::read_object(L, 1, lua_tinker::class_of<void>());
    if (lua_tinker::to_user(L, 1)->m_type != lua_tinker::class_of<KSS_PemListHandle>()) {
        ks::base::Logger::Report(nullptr, "HTTP_Set_SSL_PEM",
                                 "# HTTP_Set_SSL_PEM Refused. The argument is not a PEM list of HTTP_Get_SSL_PEM.");
        return 0;
    }
    ks::net::HTTP_Set_SSL_PEM(static_cast<ks::net::KSS_PemList>(list));
    return 0;
}

// A handler serves one requester, which releases it: one already given to another requester
// would be released twice.
void SetCompleteEventHandler(KS_HttpRequester* requester, KSL_HttpCompleteEventHandler* handler)
{
    if (requester->GetCompleteEventHandler() == handler)
        return;
    if (requester->IsIdle() && !handler->Claim()) {
        ks::base::Logger::Report(nullptr, "KS_HttpRequester::SetCompleteEventHandler",
                                 "# KS_HttpRequester::SetCompleteEventHandler Refused. The handler belongs to another requester.");
        return;
    }
    requester->SetCompleteEventHandler(handler);  // refused (logged) when the requester is busy
}

}  // namespace

void RegisterScript_KS_HttpRequester(lua_State* L)
{
    using namespace lua_tinker;
    using namespace ks::net;
    register_class<KS_HttpRequester>(L, "KS_HttpRequester");

    lua_register(L, "HTTP_Set_SSL_PEM", SetPemList);
    bind_global(L, "HTTP_Get_SSL_PEM", &GetPemList);
    bind_global(L, "HTTP_Init_Curl_Option", &HTTP_Init_Curl_Option);
    bind_global(L, "HTTP_Set_CurlTimeOut", &HTTP_Set_CurlTimeOut);
    bind_global(L, "HTTP_Get_CurlTimeOut", &HTTP_Get_CurlTimeOut);
    bind_global(L, "HTTP_Set_CurlConnectTimeOut", &HTTP_Set_CurlConnectTimeOut);
    bind_global(L, "HTTP_Get_CurlConnectTimeOut", &HTTP_Get_CurlConnectTimeOut);
    bind_global(L, "HTTP_Set_CurlProxy", &HTTP_Set_CurlProxy);
    bind_global(L, "HTTP_Get_CurlProxy", &HTTP_Get_CurlProxy);
    // The encoding and the user agent become header lines: whole script strings, so that a
    // zero byte inside one is seen and refused.
    bind_global(L, "HTTP_Set_CurlEncoding", +[](std::string_view encoding) { HTTP_Set_CurlEncoding(encoding); });
    bind_global(L, "HTTP_Get_CurlEncoding", &HTTP_Get_CurlEncoding);
    bind_global(L, "HTTP_Set_DelayTime", &HTTP_Set_DelayTime);
    bind_global(L, "HTTP_Get_DelayTime", &HTTP_Get_DelayTime);
    bind_global(L, "HTTP_Set_UserAgent", +[](std::string_view agent) { HTTP_Set_UserAgent(agent); });
    bind_global(L, "HTTP_Get_UserAgent", &HTTP_Get_UserAgent);

    bind_method(L, "Init", &KS_HttpRequester::Init);
    bind_method(L, "Create", &KS_HttpRequester::Create);
    bind_function<KS_HttpRequester>(L, "SetCompleteEventHandler", &SetCompleteEventHandler);
    bind_method(L, "GetCompleteEventHandler", &KS_HttpRequester::GetCompleteEventHandler);
    // The address as whole script strings too: a zero byte would cut it.
    using Get = bool (KS_HttpRequester::*)(std::string_view, std::string_view);
    using Post = bool (KS_HttpRequester::*)(std::string_view, std::string_view, const char*);
    using Fetch = bool (KS_HttpRequester::*)(const char*, std::string_view, std::string_view);
    bind_method(L, "RequestGET", static_cast<Get>(&KS_HttpRequester::RequestGET));
    bind_method(L, "RequestPOST", static_cast<Post>(&KS_HttpRequester::RequestPOST));
    bind_method(L, "Download", static_cast<Fetch>(&KS_HttpRequester::Download));
    bind_method(L, "DownloadZipped", static_cast<Fetch>(&KS_HttpRequester::DownloadZipped));
    bind_method(L, "DownloadBinary", static_cast<Fetch>(&KS_HttpRequester::DownloadBinary));
    bind_method(L, "DisConnect", &KS_HttpRequester::DisConnect);
    bind_function<KS_HttpRequester>(L, "GetHttpStatusCode", +[](KS_HttpRequester* requester) {
        return static_cast<unsigned int>(requester->GetHttpStatusCode());
    });
    bind_method(L, "IsSuccess", &KS_HttpRequester::IsSuccess);
    bind_function<KS_HttpRequester>(L, "Get_BPS", +[](KS_HttpRequester* requester) {
        return static_cast<unsigned int>(requester->Get_BPS());
    });
    bind_method(L, "Get_Receive_Size", &KS_HttpRequester::Get_Receive_Size);
    bind_method(L, "GetReceived", &KS_HttpRequester::GetReceived);
    bind_method(L, "GetName", &KS_HttpRequester::GetName);
    bind_method(L, "GetDownloadFileName", &KS_HttpRequester::GetDownloadFileName);
    bind_method(L, "GetJsonParserRef", &KS_HttpRequester::GetJsonParserRef);
    bind_method(L, "Json_IsExist", &KS_HttpRequester::Json_IsExist);
    bind_method(L, "Json_IsExistValue", &KS_HttpRequester::Json_IsExistValue);
    bind_method(L, "Json_GotoTop", &KS_HttpRequester::Json_GotoTop);
    bind_method(L, "Json_GotoParent", &KS_HttpRequester::Json_GotoParent);
    bind_method(L, "Json_GotoBranch", &KS_HttpRequester::Json_GotoBranch);
    bind_method(L, "Json_GotoFirstBranch", &KS_HttpRequester::Json_GotoFirstBranch);
    bind_method(L, "Json_GotoNextBranch", &KS_HttpRequester::Json_GotoNextBranch);
    bind_method(L, "Json_GetCurrentBranchName", &KS_HttpRequester::Json_GetCurrentBranchName);
    bind_method(L, "Json_GetNumber", &KS_HttpRequester::Json_GetNumber);
    bind_method(L, "Json_GetFloat", &KS_HttpRequester::Json_GetFloat);
    bind_method(L, "Json_GetString", &KS_HttpRequester::Json_GetString);
    bind_method(L, "Json_GetInteger", &KS_HttpRequester::Json_GetInteger);
    bind_method(L, "Json_GetInteger64", &KS_HttpRequester::Json_GetInteger64);
    bind_method(L, "Json_GetUnsignedInteger64", &KS_HttpRequester::Json_GetUnsignedInteger64);
    // Whole script strings, so that a zero byte inside one is seen and refused.
    bind_function<KS_HttpRequester>(L, "AddRequestHeaderString", +[](KS_HttpRequester* r, std::string_view line) {
        return r->AddRequestHeaderString(line);
    });
    bind_function<KS_HttpRequester>(L, "AddRequestHeader",
                                    +[](KS_HttpRequester* r, std::string_view name, std::string_view value) {
                                        return r->AddRequestHeader(name, value);
                                    });
}

}  // namespace ks::script
