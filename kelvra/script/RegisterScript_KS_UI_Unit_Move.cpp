// Script API: KS_UI_Unit_Move. Registered by KS_Script::Init.
#include "script/FieldAccess.h"
#include "script/ScriptRegistrations.h"
#include "script/UnitKindRegistration.h"
#include "script/UnitScriptBlocks.h"
#include "ui/KS_UI_Unit_Move.h"

namespace ks::script {

using ks::ui::KS_UI_Unit_Move;

void RegisterScript_KS_UI_Unit_Move(lua_State* L)
{
    using namespace lua_tinker;
    using M = KS_UI_Unit_Move;
    register_unit_kind<M>(L, "KS_UI_Unit_Move");

    // Get_Condition reads the field as an int, while Set_Condition below takes its own path.
    bind_get<int, &M::m_Condition>(L, "Get_Condition");
    bind_get<bool, &M::m_Used>(L, "Get_Used");
    // An enumeration in the script signature: a number truncated toward zero.
    bind_function<M>(L, "Set_Condition", +[](M* unit, long condition) { unit->m_Condition = condition; });
    bind_set<bool, &M::m_Used>(L, "Set_Used");
    // The script name Initial maps to the m_InitType field.
    bind_get<int, &M::m_InitType>(L, "Get_Initial");
    bind_set<int, &M::m_InitType>(L, "Set_Initial");
    // Position is two independent floats, and each setter changes only its own axis.
    bind_get<float, &M::m_PosX>(L, "Get_Pos_X");
    bind_get<float, &M::m_PosY>(L, "Get_Pos_Y");
    bind_set<float, &M::m_PosX>(L, "Set_Pos_X");
    bind_set<float, &M::m_PosY>(L, "Set_Pos_Y");
    // Each rectangle edge is a separate float field. Nothing in these binds compares edges, so
    // Left can be set above Right or Top below Bottom.
    bind_get<float, &M::m_Top>(L, "Get_Rect_Top");
    bind_get<float, &M::m_Bottom>(L, "Get_Rect_Bottom");
    bind_get<float, &M::m_Left>(L, "Get_Rect_Left");
    bind_get<float, &M::m_Right>(L, "Get_Rect_Right");
    bind_set<float, &M::m_Top>(L, "Set_Rect_Top");
    bind_set<float, &M::m_Bottom>(L, "Set_Rect_Bottom");
    bind_set<float, &M::m_Left>(L, "Set_Rect_Left");
    bind_set<float, &M::m_Right>(L, "Set_Rect_Right");
    BindUnitBlocks<M>(L);
}

}  // namespace ks::script
