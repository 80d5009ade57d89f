// Script API: the member variables of KSS_Registry_Data. Registered by KS_Script::Init.
#include "script/LuaRegistryBytes.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "win32/KS_Registry_Win32.h"

namespace ks::script {

using ks::win32::KSS_Registry_Data;

void RegisterScript_KSS_Registry_Data(lua_State* L)
{
    using namespace lua_tinker;
    register_class<KSS_Registry_Data>(L, "KSS_Registry_Data");
    // The type stays writable; the engine reads a number only from a record of four bytes.
    bind_member(L, "m_Type", &KSS_Registry_Data::m_Type);
    // The block and its size belong to the registry object, which frees the block by them. The
    // block's handle remembers its record, for Add_Value_Data.
    bind_registry_data(L);
    bind_member(L, "m_Size", &KSS_Registry_Data::m_Size, read_only);
}

}  // namespace ks::script
