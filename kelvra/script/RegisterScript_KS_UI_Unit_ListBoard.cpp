// Script API: KS_UI_Unit_ListBoard. Registered by KS_Script::Init. The item index is keyed by an
// unsigned number.
#include "script/FieldAccess.h"
#include "script/ScriptRegistrations.h"
#include "script/UnitKindRegistration.h"
#include "script/UnitScriptBlocks.h"
#include "ui/KS_UI_Unit_ListBoard.h"

#include <cstdint>

namespace ks::script {

using ks::ui::KS_UI_Unit_ListBoard;

void RegisterScript_KS_UI_Unit_ListBoard(lua_State* L)
{
    using namespace lua_tinker;
    using U = KS_UI_Unit_ListBoard;
    register_unit_kind<U>(L, "KS_UI_Unit_ListBoard");

    bind_method(L, "Get_ItemName", &U::Get_ItemName);
    // List type is the one field binding here. Item name, item width and height, and line count
    // all go through the unit's methods.
    bind_get<uint32_t, &U::m_ListType>(L, "Get_ListType");
    bind_method(L, "Get_Item_W", &U::Get_Item_W);
    bind_method(L, "Get_Item_H", &U::Get_Item_H);
    bind_method(L, "Get_LineCount", &U::Get_LineCount);
    bind_method(L, "Set_ItemName", &U::Set_ItemName);
    bind_set<uint32_t, &U::m_ListType>(L, "Set_ListType");
    bind_method(L, "Set_Item_W", &U::Set_Item_W);
    bind_method(L, "Set_Item_H", &U::Set_Item_H);
    bind_method(L, "Set_LineCount", &U::Set_LineCount);
    // The draw entries are bound straight from the members, so each takes its arguments, including
    // the item index, as the member declares them.
    bind_method(L, "Get_Draw", &U::Get_Draw);
    bind_method(L, "Set_Draw", &U::Set_Draw);
    bind_method(L, "Del_Draw", &U::Del_Draw);
    bind_method(L, "Clear_Draw", &U::Clear_Draw);
    BindUnitBlocks<U>(L);
}

}  // namespace ks::script
