// The start every unit kind's registration shares: its class table with "__parent" = the
// KS_UI_Unit table first; the kind's methods follow, then Save, Load and Copy
// (UnitScriptBlocks.h).
//
//   register_unit_kind<KS_UI_Unit_Button>(L, "KS_UI_Unit_Button");
//   ... the kind's own methods ...
//   BindUnitBlocks<KS_UI_Unit_Button>(L);
#pragma once

#include <cstdint>

#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "ui/KS_UI_Unit.h"

namespace ks::script {

template <class Kind>
void register_unit_kind(lua_State* L, const char* name)
{
    lua_tinker::register_class<Kind>(L, name);
    lua_tinker::set_base<Kind, ks::ui::KS_UI_Unit>(L);
}

// A picture unit's frame operation (Del, Select) on a uint index: an index past the signed range
// is past every frame list and reaches nothing.
template <class Kind, void (Kind::*Op)(int32_t)>
void bind_frame_index(lua_State* L, const char* name)
{
    lua_tinker::bind_function<Kind>(L, name, +[](Kind* unit, uint32_t i) {
        if (i <= static_cast<uint32_t>(INT32_MAX))
            (unit->*Op)(static_cast<int32_t>(i));
    });
}

}  // namespace ks::script
