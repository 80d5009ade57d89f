// Script API: KS_UIMain, the UI context of a window. Registered by KS_Script::Init.
#include "file/KS_Json.h"
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "ui/KS_JsonRef.h"
#include "ui/KS_UIMain.h"

namespace ks::script {

using ks::ui::KS_UIMain;

void RegisterScript_KS_UIMain(lua_State* L)
{
    using namespace lua_tinker;
    register_class<KS_UIMain>(L, "KS_UIMain");

    bind_method(L, "Init_ColorList", &KS_UIMain::Init_ColorList);
    bind_method(L, "Init_StringData", &KS_UIMain::Init_StringData);
    bind_method(L, "Reload_String", &KS_UIMain::Reload_String);
    bind_method(L, "Set_Lang", &KS_UIMain::Set_Lang);
    bind_method(L, "Update_UIString", &KS_UIMain::Update_UIString);
    // The table as a JSON document, its cursor on the current language.
    bind_function<KS_UIMain>(L, "Get_String", +[](KS_UIMain* context) -> ks::file::KS_Json* {
        return context->Get_String();
    });
    bind_method(L, "Get_String_Filename", &KS_UIMain::Get_String_Filename);
    bind_function<KS_UIMain>(L, "Get_RootUI", +[](KS_UIMain* context) { return context->m_Root; });
    bind_function<KS_UIMain>(L, "Project", +[](KS_UIMain* context) { return context->m_Project; });
    bind_method(L, "Get_Color_Filename", &KS_UIMain::Get_Color_Filename);
}

}  // namespace ks::script
