// Script API: KS_UIColor and its global Get_UIColor. Registered by KS_Script::Init.
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "ui/KS_UIColor.h"

namespace ks::script {

using ks::ui::KS_UIColor;

void RegisterScript_KS_UIColor(lua_State* L)
{
    using namespace lua_tinker;
    register_class<KS_UIColor>(L, "KS_UIColor");
    bind_global(L, "Get_UIColor", &ks::ui::Get_UIColor);

    bind_method(L, "Save", &KS_UIColor::Save);
    bind_method(L, "Load", &KS_UIColor::Load);
    bind_method(L, "Get_Data", &KS_UIColor::Get_Data);
}

}  // namespace ks::script
