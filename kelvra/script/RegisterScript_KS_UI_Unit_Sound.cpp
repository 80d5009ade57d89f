// Script API: KS_UI_Unit_Sound. Registered by KS_Script::Init.
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "ui/KS_UI_Unit_Sound.h"
#include "script/UnitScriptBlocks.h"

namespace ks::script {

void RegisterScript_KS_UI_Unit_Sound(lua_State* L)
{
    using namespace lua_tinker;
    using ks::ui::KS_UI_Unit_Sound;
    // Like 2DSpine, bound with register_class and set_base rather than register_unit_kind.
    // set_base makes KS_UI_Unit entries such as GetCount usable on a sound unit.
    register_class<KS_UI_Unit_Sound>(L, "KS_UI_Unit_Sound");
    set_base<KS_UI_Unit_Sound, ks::ui::KS_UI_Unit>(L);
    // Ids arrive unsigned and are cast to int32_t before reaching the unit, so Add, Get and Del
    // see 4294967295 from a script as -1.
    bind_function<KS_UI_Unit_Sound>(L, "Add", +[](KS_UI_Unit_Sound* unit, uint32_t id, const char* name) {
        unit->Add(static_cast<int32_t>(id), name);
    });
    bind_function<KS_UI_Unit_Sound>(L, "Get", +[](KS_UI_Unit_Sound* unit, uint32_t id) {
        return unit->Get(static_cast<int32_t>(id));
    });
    bind_function<KS_UI_Unit_Sound>(L, "Del", +[](KS_UI_Unit_Sound* unit, uint32_t id) {
        unit->Del(static_cast<int32_t>(id));
    });
    // The position is taken signed, but the returned id is cast to uint32_t, the same form Add,
    // Get and Del accept. A returned id can be passed back to them unchanged.
    bind_function<KS_UI_Unit_Sound>(L, "GetID_Pos", +[](KS_UI_Unit_Sound* unit, int32_t i) {
        return static_cast<uint32_t>(unit->GetID_Pos(i));
    });
    BindUnitBlocks<KS_UI_Unit_Sound>(L);
}

}  // namespace ks::script
