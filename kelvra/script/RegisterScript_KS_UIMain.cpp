// Script API: KS_UIMain, the UI context of a window. Registered by KS_Script::Init.
#include "base/Logger.h"
#include "file/KS_Json.h"
#include "script/KS_Script.h"
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "script/UIScriptGuards.h"
#include "ui/KS_JsonRef.h"
#include "ui/KS_UIMain.h"

namespace ks::script {

using ks::ui::KS_UIMain;
using ks::ui::KS_UIModelDraw;

namespace {

// Another context's root stays where it is: taking it over, or handing it back to the pool,
// would leave that context pointing at a node it no longer owns.
bool RefuseOtherRoot(const KS_UIMain* context, const KS_UIModelDraw* node, const char* function)
{
    if (!IsOtherContextRoot(context, node))
        return false;
    ks::base::Logger::Report(nullptr, function, "# Refused: the node is the root of another context.");
    return true;
}

}  // namespace

void RegisterScript_KS_UIMain(lua_State* L)
{
    using namespace lua_tinker;
    register_class<KS_UIMain>(L, "KS_UIMain");

    bind_method(L, "Init_ColorList", &KS_UIMain::Init_ColorList);
    bind_method(L, "Init_StringData", &KS_UIMain::Init_StringData);
    bind_method(L, "Init_Edit_Camera", &KS_UIMain::Init_Edit_Camera);
    bind_method(L, "Idle", &KS_UIMain::Idle);
    bind_method(L, "Render", &KS_UIMain::Render);
    bind_method(L, "Pause", &KS_UIMain::Pause);
    bind_method(L, "Resume", &KS_UIMain::Resume);
    bind_method(L, "IsPause", &KS_UIMain::IsPause);
    bind_method(L, "Load_Event", &KS_UIMain::Load_Event);
    bind_method(L, "Get_Event", &KS_UIMain::Get_Event);
    bind_method(L, "Disable_Event", &KS_UIMain::Disable_Event);
    // The script as an opaque handle, for the HTTP completion handler.
    bind_function<KS_UIMain>(L, "Get_Script", +[](KS_UIMain* context) {
        return dynamic_cast<KS_Script*>(context->Get_Script());
    });
    bind_method(L, "Reload_String", &KS_UIMain::Reload_String);
    bind_method(L, "Set_Lang", &KS_UIMain::Set_Lang);
    bind_method(L, "Update_UIString", &KS_UIMain::Update_UIString);
    // The table as a JSON document, its cursor on the current language.
    bind_function<KS_UIMain>(L, "Get_String", +[](KS_UIMain* context) -> ks::file::KS_Json* {
        return context->Get_String();
    });
    bind_method(L, "Get_String_Filename", &KS_UIMain::Get_String_Filename);
    bind_function<KS_UIMain>(L, "Get_RootUI", +[](KS_UIMain* context) { return context->m_Root; });
    bind_function<KS_UIMain>(L, "Set_RootUI", +[](KS_UIMain* context, KS_UIModelDraw* node) {
        if (!RefuseOtherRoot(context, node, "KS_UIMain::Set_RootUI"))
            context->Set_RootUI(node);
    });
    bind_method(L, "Load_RootUI", &KS_UIMain::Load_RootUI);
    bind_method(L, "Add_UIModel", &KS_UIMain::Add_UIModel);
    bind_function<KS_UIMain>(L, "Del_UIModel", +[](KS_UIMain* context, KS_UIModelDraw* node) {
        if (!RefuseOtherRoot(context, node, "KS_UIMain::Del_UIModel"))
            context->Del_UIModel(node);
    });
    bind_method(L, "Del_RootUI", &KS_UIMain::Del_RootUI);
    bind_method(L, "Get_SelectUI", &KS_UIMain::Get_SelectUI);
    bind_method(L, "Set_SelectUI", &KS_UIMain::Set_SelectUI);
    bind_method(L, "LoadProject", &KS_UIMain::LoadProject);
    bind_function<KS_UIMain>(L, "Project", +[](KS_UIMain* context) { return context->m_Project; });
    bind_method(L, "Get_Current_Scene", &KS_UIMain::Get_Current_Scene);
    bind_method(L, "Get_Current_SceneFile", &KS_UIMain::Get_Current_SceneFile);
    bind_method(L, "Set_Current_Scene", &KS_UIMain::Set_Current_Scene);
    bind_method(L, "Get_Color_Filename", &KS_UIMain::Get_Color_Filename);
    bind_method(L, "Reset_Touch", &KS_UIMain::Reset_Touch);
}

}  // namespace ks::script
