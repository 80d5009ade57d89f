// Script API: KS_UI_Unit_ListBoard. Registered by KS_Script::Init. The item index is keyed by an
// unsigned number.
#include "script/FieldAccess.h"
#include "script/ScriptRegistrations.h"
#include "script/UnitKindRegistration.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UI_Unit_ListBoard.h"

#include <cstdint>

namespace ks::script {

using ks::ui::KS_UI_Unit_ListBoard;
using ks::ui::KS_UIModelDraw;

void RegisterScript_KS_UI_Unit_ListBoard(lua_State* L)
{
    using namespace lua_tinker;
    using U = KS_UI_Unit_ListBoard;
    register_unit_kind<U>(L, "KS_UI_Unit_ListBoard");

    bind_function<U>(L, "Get_ItemName", +[](U* unit) { return unit->m_ItemName; });
    bind_get<uint32_t, &U::m_ListType>(L, "Get_ListType");
    bind_get<uint16_t, &U::m_ItemW>(L, "Get_Item_W");
    bind_get<uint16_t, &U::m_ItemH>(L, "Get_Item_H");
    bind_get<uint16_t, &U::m_LineCount>(L, "Get_LineCount");
    bind_function<U>(L, "Set_ItemName", +[](U* unit, const char* name) { unit->m_ItemName = name; });
    bind_set<uint32_t, &U::m_ListType>(L, "Set_ListType");
    bind_set<uint16_t, &U::m_ItemW>(L, "Set_Item_W");
    bind_set<uint16_t, &U::m_ItemH>(L, "Set_Item_H");
    bind_set<uint16_t, &U::m_LineCount>(L, "Set_LineCount");
    bind_function<U>(L, "Get_Draw", +[](U* unit, uint32_t key) -> KS_UIModelDraw* {
        auto it = unit->m_Index.find(key);
        return it != unit->m_Index.end() ? it->second : nullptr;
    });
    bind_function<U>(L, "Set_Draw", +[](U* unit, uint32_t key, KS_UIModelDraw* node) {
        unit->m_Index[key] = node;
        return true;
    });
    bind_function<U>(L, "Del_Draw", +[](U* unit, uint32_t key) { unit->m_Index.erase(key); });
    bind_function<U>(L, "Clear_Draw", +[](U* unit) { unit->m_Index.clear(); });
    bind_unit_operations<U>(L);
}

}  // namespace ks::script
