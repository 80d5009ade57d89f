// Script API: KS_UI_Unit, the base the unit kinds link to. Registered by KS_Script::Init before
// the kinds.
#include "script/FieldAccess.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "ui/KS_UI_Unit.h"

#include <cstdint>

namespace ks::script {

using ks::ui::KS_UI_Unit;

void RegisterScript_KS_UI_Unit(lua_State* L)
{
    using namespace lua_tinker;
    register_class<KS_UI_Unit>(L, "KS_UI_Unit");

    bind_get<uint32_t, &KS_UI_Unit::m_Count>(L, "GetCount");
    bind_set<uint32_t, &KS_UI_Unit::m_Count>(L, "SetCount");
    bind_function<KS_UI_Unit>(L, "AddCount", +[](KS_UI_Unit* unit, int n) { unit->AddCount(n); });
    bind_get<uint32_t, &KS_UI_Unit::m_Type>(L, "GetType");
    bind_set<uint32_t, &KS_UI_Unit::m_Type>(L, "SetType");
}

}  // namespace ks::script
