// Script API: KS_HttpRequesterManager, its global Get_HttpRequesterManager and
// HTTP_URLEncode. Registered by KS_Script::Init.
//
// Del refuses a requester that is queued, performing or being completed (its handler gives it
// back), and ignores one already back in the pool.
#include "net/HttpUrl.h"
#include "net/KS_HttpRequesterManager.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KS_HttpRequesterManager(lua_State* L)
{
    using namespace lua_tinker;
    using ks::net::KS_HttpRequesterManager;
    register_class<KS_HttpRequesterManager>(L, "KS_HttpRequesterManager");
    bind_global(L, "Get_HttpRequesterManager", &ks::net::Get_HttpRequesterManager);
    bind_global(L, "HTTP_URLEncode", &ks::net::HTTP_URLEncode);
    bind_method(L, "New", &KS_HttpRequesterManager::New);
    bind_method(L, "Del", &KS_HttpRequesterManager::Del);
}

}  // namespace ks::script
