// Script API: KS_UI_Lua_Param, the 64-byte block Lua units hand their hooks. Registered by
// KS_Script::Init. A buffer is an opaque byte handle; indices outside the block read 0 and
// store nothing.
#include "script/LuaTinker.h"
#include "script/LuaMethodAdapter.h"
#include "script/ScriptRegistrations.h"
#include "ui/KS_UI_Lua_Param.h"

#include <cstdint>

namespace ks::script {

using ks::ui::KS_UI_Lua_Param;

void RegisterScript_KS_UI_Lua_Param(lua_State* L)
{
    using namespace lua_tinker;
    register_class<KS_UI_Lua_Param>(L, "KS_UI_Lua_Param");

    bind_method(L, "Clear", &KS_UI_Lua_Param::Clear);
    bind_method(L, "Get_Float", &KS_UI_Lua_Param::Get_Float);
    bind_method(L, "Get_Int", &KS_UI_Lua_Param::Get_Int);
    bind_function<KS_UI_Lua_Param>(L, "Get_Buffer", +[](KS_UI_Lua_Param* param, int i) {
        return static_cast<uint8_t*>(param->Get_Buffer(i));
    });
    bind_method(L, "Set_Float", &KS_UI_Lua_Param::Set_Float);
    bind_method(L, "Set_Int", &KS_UI_Lua_Param::Set_Int);
    bind_method(L, "Set_Buffer", &KS_UI_Lua_Param::Set_Buffer);
}

}  // namespace ks::script
