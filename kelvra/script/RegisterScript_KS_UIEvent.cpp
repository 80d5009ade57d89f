// Script API: KS_UIEvent with its globals Get_UIEvent, Get_Main_UIEvent, Get_SubEvent_UIEvent
// (a setter) and Del_UIEvent. Registered by KS_Script::Init.
#include "script/LuaMethodAdapter.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"
#include "ui/KS_UIEvent.h"
#include "ui/UICurrent.h"

namespace ks::script {

using ks::ui::KS_UIEvent;

void RegisterScript_KS_UIEvent(lua_State* L)
{
    using namespace lua_tinker;
    register_class<KS_UIEvent>(L, "KS_UIEvent");
    // These three getters and Del_UIEvent are globals, not methods, so they are called without an
    // event object.
    bind_global(L, "Get_UIEvent", &ks::ui::Get_UIEvent);
    bind_global(L, "Get_Main_UIEvent", &ks::ui::Get_Main_UIEvent);
    bind_global(L, "Get_SubEvent_UIEvent", &ks::ui::Get_SubEvent_UIEvent);
    bind_global(L, "Del_UIEvent", &ks::ui::Del_UIEvent);

    bind_method(L, "Create_Mutex", &KS_UIEvent::Create_Mutex);
    bind_method(L, "Release", &KS_UIEvent::Release);
    // Save and Load are wrapped to take just a file name; the lambdas return nothing, so a script
    // sees no result from either, whatever the members give back.
    bind_function<KS_UIEvent>(L, "Save", +[](KS_UIEvent* table, const char* file) { table->Save(file); });
    bind_function<KS_UIEvent>(L, "Load", +[](KS_UIEvent* table, const char* file) { table->Load(file); });
}

}  // namespace ks::script
