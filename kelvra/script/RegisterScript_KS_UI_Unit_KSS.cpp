// Script API: KS_UI_Unit_KSS. Registered by KS_Script::Init. Insert, Remove, Set_Draw and
// Del_Draw come with the sub-scene operations.
#include "script/ScriptRegistrations.h"
#include "script/UnitKindRegistration.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UI_Unit_KSS.h"

#include <cstdint>

namespace ks::script {

using ks::ui::KS_UI_Unit_KSS;
using ks::ui::KS_UIModelDraw;

namespace {

const std::string* FileAt(KS_UI_Unit_KSS* unit, uint32_t i)
{
    return i < unit->m_Files.size() ? &unit->m_Files[i] : nullptr;
}

}  // namespace

void RegisterScript_KS_UI_Unit_KSS(lua_State* L)
{
    using namespace lua_tinker;
    register_unit_kind<KS_UI_Unit_KSS>(L, "KS_UI_Unit_KSS");

    bind_function<KS_UI_Unit_KSS>(L, "ReSize", +[](KS_UI_Unit_KSS* unit) {
        unit->m_Files.reserve(static_cast<size_t>(unit->m_Count > 0 ? unit->m_Count : 0) + 4);
    });
    bind_function<KS_UI_Unit_KSS>(L, "GetFilename", +[](KS_UI_Unit_KSS* unit, uint32_t i) -> const char* {
        const std::string* file = FileAt(unit, i);
        return file ? file->c_str() : nullptr;
    });
    // The node loaded for file i, as a node.
    bind_function<KS_UI_Unit_KSS>(L, "Get_Draw", +[](KS_UI_Unit_KSS* unit, uint32_t i) -> KS_UIModelDraw* {
        const std::string* file = FileAt(unit, i);
        if (!file)
            return nullptr;
        auto it = unit->m_Loaded.find(*file);
        return it != unit->m_Loaded.end() ? it->second : nullptr;
    });
    bind_unit_operations<KS_UI_Unit_KSS>(L);
}

}  // namespace ks::script
