// The last three names of every unit kind's class: Save, Load and Copy through the unit's
// virtual operations. Copy acts only on a destination of the same class.
#pragma once
#include "file/KS_Json.h"
#include "script/LuaMethodAdapter.h"
#include "ui/KS_UI_Unit.h"

#include <typeinfo>

namespace ks::script {

template <class T>
void BindUnitBlocks(lua_State* L)
{
    using ks::file::KS_Json;
    using ks::ui::KS_UI_Unit;
    lua_tinker::bind_function<T>(L, "Save", +[](T* unit, KS_Json* json) { unit->Save(json); });
    lua_tinker::bind_function<T>(L, "Load", +[](T* unit, KS_Json* json) { unit->Load(json); });
    lua_tinker::bind_function<T>(L, "Copy", +[](T* unit, KS_UI_Unit* destination) {
        if (destination && typeid(*destination) == typeid(T))
            unit->Copy(destination);
    });
}

}  // namespace ks::script
