// Script API: KS_HttpClientManager and its global Get_HttpManager. Registered by
// KS_Script::Init.
#include "net/KS_HttpClientManager.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"

namespace ks::script {

// No constructor or Make global is bound. Scripts reach the manager only through the object that
// Get_HttpManager returns.
void RegisterScript_KS_HttpClientManager(lua_State* L)
{
    using namespace lua_tinker;
    using ks::net::KS_HttpClientManager;
    register_class<KS_HttpClientManager>(L, "KS_HttpClientManager");
    bind_global(L, "Get_HttpManager", &ks::net::Get_HttpManager);
    // Init and Release are bound as plain methods, next to the signal and thread-count controls.
    bind_method(L, "Init", &KS_HttpClientManager::Init);
    bind_method(L, "Release", &KS_HttpClientManager::Release);
    bind_method(L, "Available", &KS_HttpClientManager::Available);
    // These are the two signal calls, one for sending and one for responses.
    bind_method(L, "Send_Signal", &KS_HttpClientManager::Send_Signal);
    bind_method(L, "Response_Signal", &KS_HttpClientManager::Response_Signal);
    // The thread count is exposed as a getter and setter pair, both members of the manager.
    bind_method(L, "Get_ThreadCount", &KS_HttpClientManager::Get_ThreadCount);
    bind_method(L, "Set_ThreadCount", &KS_HttpClientManager::Set_ThreadCount);
    bind_method(L, "Is_Response_Empty", &KS_HttpClientManager::Is_Response_Empty);
}

}  // namespace ks::script
