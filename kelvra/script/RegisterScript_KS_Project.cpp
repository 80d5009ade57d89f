// Script API: KS_Project. Registered by KS_Script::Init.
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "ui/KS_Project.h"

namespace ks::script {

using ks::ui::KS_Project;

// Each bind_method call below exposes a KS_Project member to Lua under the same name;
// register_class comes first, as in every registration of these files.
void RegisterScript_KS_Project(lua_State* L)
{
    using namespace lua_tinker;
    register_class<KS_Project>(L, "KS_Project");

    bind_method(L, "Release", &KS_Project::Release);
    bind_method(L, "Load", &KS_Project::Load);
    bind_method(L, "Save", &KS_Project::Save);
    bind_method(L, "WorkDir", &KS_Project::WorkDir);
    bind_method(L, "Get_Name", &KS_Project::Get_Name);
    bind_method(L, "Set_Name", &KS_Project::Set_Name);
    // SetViewSize is wrapped so that scripts always get true back; the width and height reach the
    // member unchanged, with no range check here.
    bind_function<KS_Project>(L, "SetViewSize", +[](KS_Project* project, int w, int h) {
        project->SetViewSize(w, h);
        return true;
    });
    // The size is read back one side at a time, W here and H on the next line.
    bind_method(L, "GetViewSize_W", &KS_Project::GetViewSize_W);
    bind_method(L, "GetViewSize_H", &KS_Project::GetViewSize_H);
    bind_method(L, "GetEvent_Filename", &KS_Project::GetEvent_Filename);
    bind_method(L, "SetEvent_Filename", &KS_Project::SetEvent_Filename);
    bind_method(L, "GetScene_Filename", &KS_Project::GetScene_Filename);
    bind_method(L, "SetScene_Filename", &KS_Project::SetScene_Filename);
    bind_method(L, "GetSubScene_Filename", &KS_Project::GetSubScene_Filename);
    bind_method(L, "GetSubScene_Count", &KS_Project::GetSubScene_Count);
    bind_method(L, "SetSubScene_Filename", &KS_Project::SetSubScene_Filename);
    // KS_UIMain binds a Set_Current_Scene of its own, so the same script name acts on the project
    // or on the context depending on the object it is called on.
    bind_method(L, "Set_Current_Scene", &KS_Project::Set_Current_Scene);
    bind_method(L, "Get_Win_Class", &KS_Project::Get_Win_Class);
    bind_method(L, "Set_Win_Class", &KS_Project::Set_Win_Class);
    bind_method(L, "Get_Win_Name", &KS_Project::Get_Win_Name);
    bind_method(L, "Set_Win_Name", &KS_Project::Set_Win_Name);
}

}  // namespace ks::script
