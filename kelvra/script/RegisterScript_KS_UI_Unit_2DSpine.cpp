// Script API: KS_UI_Unit_2DSpine. Registered by KS_Script::Init.
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "ui/KS_UI_Unit_2DSpine.h"
#include "script/UnitScriptBlocks.h"

namespace ks::script {

void RegisterScript_KS_UI_Unit_2DSpine(lua_State* L)
{
    using namespace lua_tinker;
    using ks::ui::KS_UI_Unit_2DSpine;
    // Registered by hand with register_class followed by set_base, rather than through
    // register_unit_kind as Button, Choice and most other kinds are.
    register_class<KS_UI_Unit_2DSpine>(L, "KS_UI_Unit_2DSpine");
    // Links this class to KS_UI_Unit so GetCount, SetType and the other base entries work on a
    // 2DSpine handle. For that, the base has to be registered already.
    set_base<KS_UI_Unit_2DSpine, ks::ui::KS_UI_Unit>(L);
    bind_method(L, "Set_SpineFilename", &KS_UI_Unit_2DSpine::Set_SpineFilename);
    bind_method(L, "Set_AtlasFilename", &KS_UI_Unit_2DSpine::Set_AtlasFilename);
    bind_method(L, "Set_Spine", &KS_UI_Unit_2DSpine::Set_Spine);
    bind_method(L, "Del_Spine", &KS_UI_Unit_2DSpine::Del_Spine);
    bind_method(L, "SetAnimation", &KS_UI_Unit_2DSpine::SetAnimation);
    bind_method(L, "Update", &KS_UI_Unit_2DSpine::Update);
    bind_method(L, "Update_Edit", &KS_UI_Unit_2DSpine::Update_Edit);
    bind_method(L, "Render", &KS_UI_Unit_2DSpine::Render);
    bind_method(L, "GetAnimationCount", &KS_UI_Unit_2DSpine::GetAnimationCount);
    bind_method(L, "GetAnimationFrame", &KS_UI_Unit_2DSpine::GetAnimationFrame);
    bind_method(L, "GetAnimationName", &KS_UI_Unit_2DSpine::GetAnimationName);
    // Added after the kind's own methods, as at the end of every unit kind in these files.
    BindUnitBlocks<KS_UI_Unit_2DSpine>(L);
}

}  // namespace ks::script
