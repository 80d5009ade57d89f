// Script API: KS_UI_Unit_List. Registered by KS_Script::Init. Units come out typed as the base
// class; kinds are enumeration arguments (outside 0-20: nil, nothing).
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "ui/KS_UI_Unit_List.h"

#include <cstdint>

namespace ks::script {

using ks::ui::KS_UI_Unit;
using ks::ui::KS_UI_Unit_List;
using ks::ui::KS_UnitKind;

void RegisterScript_KS_UI_Unit_List(lua_State* L)
{
    using namespace lua_tinker;
    register_class<KS_UI_Unit_List>(L, "KS_UI_Unit_List");

    bind_method(L, "Init", &KS_UI_Unit_List::Init);
    bind_method(L, "Release", &KS_UI_Unit_List::Release);
    bind_function<KS_UI_Unit_List>(L, "Add_Unit", +[](KS_UI_Unit_List* list, KS_UnitKind kind) {
        return list->Add_Unit(kind);
    });
    bind_function<KS_UI_Unit_List>(L, "Get_Unit", +[](KS_UI_Unit_List* list, KS_UnitKind kind) {
        return list->Get_Unit(kind);
    });
    bind_function<KS_UI_Unit_List>(L, "Del_Unit", +[](KS_UI_Unit_List* list, KS_UnitKind kind) {
        list->Del_Unit(kind);
    });
    bind_function<KS_UI_Unit_List>(L, "Get_Count", +[](KS_UI_Unit_List* list) {
        return static_cast<uint32_t>(list->Get_Count());
    });
}

}  // namespace ks::script
