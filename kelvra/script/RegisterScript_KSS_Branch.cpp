// Script API: the member variables of KSS_Branch. Registered by KS_Script::Init.
#include "file/KS_Json.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"

namespace ks::script {

void RegisterScript_KSS_Branch(lua_State* L)
{
    using ks::file::KSS_Branch;
    lua_tinker::register_class<KSS_Branch>(L, "KSS_Branch");
    // A branch goes with its tree: its handles are refused once the tree is freed or replaced.
    lua_tinker::set_holder<KSS_Branch, &ks::file::KS_Json::TreeOf>();
    // Read only: the count names the members that lists append next.
    lua_tinker::bind_member(L, "m_ValueCount", &KSS_Branch::m_ValueCount, lua_tinker::read_only);
}

}  // namespace ks::script
