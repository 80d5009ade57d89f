// Script API: KS_UI_Unit_Node. Registered by KS_Script::Init. The 64-bit parameter travels as an
// opaque copy of its eight bytes.
#include "script/FieldAccess.h"
#include "script/ScriptRegistrations.h"
#include "script/UnitKindRegistration.h"
#include "script/UnitScriptBlocks.h"
#include "ui/KS_UI_Unit_Node.h"

#include <cstdint>

namespace ks::script {

using ks::ui::KS_UI_Unit_Node;
using ks::ui::KSU_64BYTE;

void RegisterScript_KS_UI_Unit_Node(lua_State* L)
{
    using namespace lua_tinker;
    using N = KS_UI_Unit_Node;
    register_unit_kind<N>(L, "KS_UI_Unit_Node");

    bind_method(L, "Clear", &N::Clear);
    bind_get<uint32_t, &N::m_NodeType>(L, "Get_NodeType");
    bind_set<uint32_t, &N::m_NodeType>(L, "Set_NodeType");
    bind_function<N>(L, "Get_Param", +[](N* unit) { return unit->m_Param; });
    bind_function<N>(L, "Set_Param", +[](N* unit, KSU_64BYTE param) { unit->m_Param = param; });
    bind_method(L, "Remove_All", &N::Remove_All);
    bind_method(L, "Get_ItemString", &N::Get_ItemString);
    BindUnitBlocks<N>(L);
}

}  // namespace ks::script
