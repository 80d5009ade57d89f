// The frame every unit kind's registration shares: its class table with "__parent" = the
// KS_UI_Unit table first, and Save, Load and Copy last, each run through the unit's virtual
// operations so that the unit's real kind answers.
//
//   register_unit_kind<KS_UI_Unit_Button>(L, "KS_UI_Unit_Button");
//   ... the kind's own methods ...
//   bind_unit_operations<KS_UI_Unit_Button>(L);
#pragma once

#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "ui/KS_UI_Unit.h"

#include <typeinfo>

namespace ks::script {

// Copies only onto a unit of the same class (the class the unit was made as, not its Type,
// which scripts and files may set to anything).
template <class Kind>
void CopyToSameKind(Kind* unit, ks::ui::KS_UI_Unit* destination)
{
    if (destination && typeid(*destination) == typeid(*unit))
        unit->Copy(destination);
}

template <class Kind>
void register_unit_kind(lua_State* L, const char* name)
{
    lua_tinker::register_class<Kind>(L, name);
    lua_tinker::set_base<Kind, ks::ui::KS_UI_Unit>(L);
}

template <class Kind>
void bind_unit_operations(lua_State* L)
{
    lua_tinker::bind_method<Kind>(L, "Save", &ks::ui::KS_UI_Unit::Save);
    lua_tinker::bind_method<Kind>(L, "Load", &ks::ui::KS_UI_Unit::Load);
    lua_tinker::bind_function<Kind>(L, "Copy", &CopyToSameKind<Kind>);
}

}  // namespace ks::script
