// Script API: KS_UI_Unit_String. Registered by KS_Script::Init.
#include "script/FieldAccess.h"
#include "script/ScriptRegistrations.h"
#include "script/UnitKindRegistration.h"
#include "script/UnitScriptBlocks.h"
#include "ui/KS_UI_Unit_String.h"

#include <cstdint>

namespace ks::script {

using ks::ui::KS_UI_Unit_String;

void RegisterScript_KS_UI_Unit_String(lua_State* L)
{
    using namespace lua_tinker;
    using S = KS_UI_Unit_String;
    register_unit_kind<S>(L, "KS_UI_Unit_String");

    // Init, SetRenderString and SetOption are methods. SetOption and the later Set_Option are two
    // different script names bound to two different members.
    bind_method(L, "Init", &S::Init);
    bind_method(L, "SetRenderString", &S::SetRenderString);
    bind_method(L, "SetOption", &S::SetOption);
    // These Get_ and Set_ pairs go straight to fields, each name mapping to the m_ field with the
    // same words. For example, Get_textSize reads m_TextSize as a float and Set_horizontalAlign
    // writes m_HorizontalAlign as a 32-bit unsigned number.
    bind_get<uint32_t, &S::m_FontID>(L, "Get_FontID");
    bind_get<float, &S::m_TextSize>(L, "Get_textSize");
    bind_get<uint32_t, &S::m_HorizontalAlign>(L, "Get_horizontalAlign");
    bind_get<uint32_t, &S::m_VerticalAlign>(L, "Get_verticalAlign");
    bind_set<uint32_t, &S::m_FontID>(L, "Set_FontID");
    bind_set<float, &S::m_TextSize>(L, "Set_textSize");
    bind_set<uint32_t, &S::m_HorizontalAlign>(L, "Set_horizontalAlign");
    bind_set<uint32_t, &S::m_VerticalAlign>(L, "Set_verticalAlign");
    bind_get<uint32_t, &S::m_YStep>(L, "Get_yStep");
    bind_set<uint32_t, &S::m_YStep>(L, "Set_yStep");
    bind_get<uint32_t, &S::m_ExtraSpacing>(L, "Get_extraSpacing");
    bind_set<uint32_t, &S::m_ExtraSpacing>(L, "Set_extraSpacing");
    bind_get<bool, &S::m_IsBold>(L, "Get_isBold");
    // Outliene is spelled the same way in the field and in both script names, so scripts must use
    // it as written.
    bind_get<bool, &S::m_IsOutliene>(L, "Get_isOutliene");
    bind_get<bool, &S::m_IsBlur>(L, "Get_isBlur");
    bind_get<bool, &S::m_IsFittoText>(L, "Get_isFittoText");
    bind_get<bool, &S::m_IsItalic>(L, "Get_isItalic");
    bind_get<uint32_t, &S::m_ShrinkModel>(L, "Get_shrinkModel");
    bind_get<bool, &S::m_WinEdit>(L, "Get_WinEdit");
    bind_get<bool, &S::m_MultiLine>(L, "Get_MultiLine");
    // Password can only be read from script: it has a getter but no matching setter among these
    // binds.
    bind_get<bool, &S::m_Password>(L, "Get_Password");
    // These setters store the flag in the field and call no method of the unit.
    bind_set<bool, &S::m_IsBold>(L, "Set_isBold");
    bind_set<bool, &S::m_IsOutliene>(L, "Set_isOutliene");
    bind_set<bool, &S::m_IsBlur>(L, "Set_isBlur");
    bind_set<bool, &S::m_IsFittoText>(L, "Set_isFittoText");
    bind_set<bool, &S::m_IsItalic>(L, "Set_isItalic");
    bind_set<uint32_t, &S::m_ShrinkModel>(L, "Set_shrinkModel");
    bind_set<bool, &S::m_WinEdit>(L, "Set_WinEdit");
    bind_set<bool, &S::m_MultiLine>(L, "Set_MultiLine");
    // The text-changed state goes through the unit's own methods rather than a field binding,
    // unlike the flags above.
    bind_method(L, "Get_isTextChanged", &S::Get_isTextChanged);
    bind_method(L, "Set_isTextChanged", &S::Set_isTextChanged);
    bind_method(L, "Get_Option", &S::Get_Option);
    bind_method(L, "Set_Option", &S::Set_Option);
    BindUnitBlocks<S>(L);
}

}  // namespace ks::script
