// Script API: KS_UI_Unit_KSS, the sub-scene files of a node and the nodes loaded from them.
// Registered by KS_Script::Init. Indices are unsigned; Set_Draw takes a node.
#include "script/ScriptRegistrations.h"
#include "script/UnitKindRegistration.h"
#include "script/UnitScriptBlocks.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UI_Unit_KSS.h"

#include <cstdint>

namespace ks::script {

using ks::ui::KS_UI_Unit_KSS;
using ks::ui::KS_UIModelDraw;

namespace {

// An index past the signed range is past every list.
int32_t Index(uint32_t i)
{
    return i > 0x7FFFFFFFu ? -1 : static_cast<int32_t>(i);
}

}  // namespace

void RegisterScript_KS_UI_Unit_KSS(lua_State* L)
{
    using namespace lua_tinker;
    using K = KS_UI_Unit_KSS;
    register_unit_kind<K>(L, "KS_UI_Unit_KSS");

    bind_method(L, "ReSize", &K::ReSize);
    bind_function<K>(L, "Insert", +[](K* unit, const char* file) { return static_cast<uint32_t>(unit->Insert(file)); });
    bind_function<K>(L, "Remove", +[](K* unit, uint32_t i) { return static_cast<uint32_t>(unit->Remove(Index(i))); });
    bind_function<K>(L, "GetFilename", +[](K* unit, uint32_t i) { return unit->GetFilename(Index(i)); });
    bind_function<K>(L, "Get_Draw", +[](K* unit, uint32_t i) { return unit->Get_Draw(Index(i)); });
    bind_function<K>(L, "Set_Draw",
                     +[](K* unit, uint32_t i, KS_UIModelDraw* node) { return unit->Set_Draw(Index(i), node); });
    bind_function<K>(L, "Del_Draw", +[](K* unit, uint32_t i) { unit->Del_Draw(Index(i)); });
    BindUnitBlocks<K>(L);
}

}  // namespace ks::script
