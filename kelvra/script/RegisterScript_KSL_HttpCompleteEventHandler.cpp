// Script API: KSL_HttpCompleteEventHandler and its global New_EventHandler. Registered by
// KS_Script::Init.
#include "script/KSL_HttpCompleteEventHandler.h"
#include "script/KS_Script.h"
#include "script/LuaTinker.h"
#include "script/ScriptRegistrations.h"

namespace ks::script {

// This registers the handler class, the New_EventHandler global and its eight methods.
void RegisterScript_KSL_HttpCompleteEventHandler(lua_State* L)
{
    using namespace lua_tinker;
    using Handler = KSL_HttpCompleteEventHandler;
    register_class<Handler>(L, "KSL_HttpCompleteEventHandler");
    // Handler::New's result is wrapped in made<Handler> rather than returned as a bare pointer.
    // The binder therefore treats it as a made object, the same wrapper the pooled Del_ globals
    // take.
    bind_global(L, "New_EventHandler", +[]() { return made<Handler>{Handler::New()}; });
    bind_method(L, "Init", &Handler::Init);
    // Set_CompleteCall and Set_ReceiveCall are the two callback setters. The Get_ methods that
    // follow read the handler's recorded values.
    bind_method(L, "Set_CompleteCall", &Handler::Set_CompleteCall);
    bind_method(L, "Set_ReceiveCall", &Handler::Set_ReceiveCall);
    bind_method(L, "Set_Use_Info", &Handler::Set_Use_Info);
    bind_method(L, "Get_Use_Type", &Handler::Get_Use_Type);
    bind_method(L, "Get_Event_ID", &Handler::Get_Event_ID);
    bind_method(L, "Get_Data_1", &Handler::Get_Data_1);
    bind_method(L, "Get_Data_2", &Handler::Get_Data_2);
}

}  // namespace ks::script
