// The registration functions of the script API, one per bound class (or set of
// global functions), each defined in RegisterScript_<Name>.cpp. KS_Script::Init
// runs them in the order of kScriptRegistrations, on every new Lua state; the
// unit kinds link to KS_UI_Unit's table as they register, so it comes first.
#pragma once

#include <lua.h>

namespace ks::script {

// These declarations list the same functions as the table below; only the table's order decides
// when each one runs.
void RegisterScript_KS_Project(lua_State* L);
void RegisterScript_KS_ProjectManager(lua_State* L);
void RegisterScript_KS_UIColor(lua_State* L);
void RegisterScript_KS_UIEvent(lua_State* L);
void RegisterScript_KS_UIEventManager(lua_State* L);
void RegisterScript_KS_UIMain(lua_State* L);
void RegisterScript_KS_UIMainManager(lua_State* L);
void RegisterScript_KS_UIMesh(lua_State* L);
void RegisterScript_KS_UIMeshManager(lua_State* L);
void RegisterScript_KS_UIMeshDraw(lua_State* L);
void RegisterScript_KS_UIMeshDrawManager(lua_State* L);
// Mark_Window_Thread_Calls matches names against the 11-character prefix "KS_UI_Unit_", so this
// entry, which lacks the trailing underscore, never gets its Load and Copy marked, while every
// KS_UI_Unit_* entry does.
void RegisterScript_KS_UI_Unit(lua_State* L);
void RegisterScript_KS_UI_Unit_2DSpine(lua_State* L);
void RegisterScript_KS_UI_Unit_Button(lua_State* L);
void RegisterScript_KS_UI_Unit_Choice(lua_State* L);
void RegisterScript_KS_UI_Unit_Color(lua_State* L);
void RegisterScript_KS_UI_Unit_Event(lua_State* L);
void RegisterScript_KS_UI_Unit_KSS(lua_State* L);
void RegisterScript_KS_UI_Unit_ListBoard(lua_State* L);
void RegisterScript_KS_UI_Unit_Mask(lua_State* L);
void RegisterScript_KS_UI_Unit_Move(lua_State* L);
void RegisterScript_KS_UI_Unit_Node(lua_State* L);
void RegisterScript_KS_UI_Unit_RenderTarget(lua_State* L);
void RegisterScript_KS_UI_Unit_Select(lua_State* L);
void RegisterScript_KS_UI_Unit_Sound(lua_State* L);
void RegisterScript_KS_UI_Unit_String(lua_State* L);
// This entry and the three after it all start with register_unit_kind and end with BindUnitBlocks,
// so each gets the KS_UI_Unit parent and Save, Load and Copy.
void RegisterScript_KS_UI_Unit_Tex(lua_State* L);
void RegisterScript_KS_UI_Unit_TouchPad(lua_State* L);
void RegisterScript_KS_UI_Unit_Viewport(lua_State* L);
// For KS_UI_Unit_WT, Init and Del_Texture are marked for the window thread by name, and Load and
// Copy are marked by the prefix scan.
void RegisterScript_KS_UI_Unit_WT(lua_State* L);
// KS_UI_Lua_Param sits among the unit kinds but does not match the "KS_UI_Unit_" prefix, so the
// scan for Load and Copy skips it.
void RegisterScript_KS_UI_Lua_Param(lua_State* L);
// KS_UI_Unit_List matches the prefix even though it is registered apart from the other kinds, so
// its Load and Copy are marked too, on top of its own listed names.
void RegisterScript_KS_UI_Unit_List(lua_State* L);
void RegisterScript_KS_UIModel(lua_State* L);
void RegisterScript_KS_UIModelManager(lua_State* L);
void RegisterScript_KS_UIModelDraw(lua_State* L);
void RegisterScript_KS_UIModelDrawManager(lua_State* L);
// Besides its class, this registration adds the global Get_UserData.
void RegisterScript_KS_UserData(lua_State* L);
void RegisterScript_KSL_FileSystem(lua_State* L);
void RegisterScript_KSL_Thread(lua_State* L);
void RegisterScript_KSS_Branch(lua_State* L);
void RegisterScript_KS_Json(lua_State* L);
void RegisterScript_KS_PatchList(lua_State* L);
void RegisterScript_KS_FileWriter(lua_State* L);
void RegisterScript_KS_FileReader(lua_State* L);
void RegisterScript_KSL_HttpCompleteEventHandler(lua_State* L);
void RegisterScript_KS_HttpClientManager(lua_State* L);
void RegisterScript_KS_HttpRequesterManager(lua_State* L);
void RegisterScript_KS_HttpRequester(lua_State* L);
void RegisterScript_KSL_GUI_Window(lua_State* L);
// Besides its class, this one adds Get_WinUtil and every WinUtil_* global.
void RegisterScript_Win32File(lua_State* L);
void RegisterScript_KSS_Registry_Data(lua_State* L);
void RegisterScript_KS_Registry_Win32(lua_State* L);
// K_Richedit's registration also adds the globals Make_RichEdit and Del_RichEdit.
void RegisterScript_K_Richedit(lua_State* L);

// The name is not only for readers: for KS_UI_Unit_* entries, MarkAll fetches the class table from
// the registry under this string, so it must equal the name given to register_class; if it does
// not, lua_istable fails and nothing is marked, with no error.
struct KS_ScriptRegistration {
    const char* name;  // the script class (or global set) it registers
    // A plain function pointer, paired with a string literal, keeps the table constexpr; it
    // returns nothing, so a failing registration cannot report back through the table.
    void (*registerFunc)(lua_State* L);
};

// In registration order.
inline constexpr KS_ScriptRegistration kScriptRegistrations[] = {
    {"KS_Project", RegisterScript_KS_Project},
    {"KS_ProjectManager", RegisterScript_KS_ProjectManager},
    {"KS_UIColor", RegisterScript_KS_UIColor},
    {"KS_UIEvent", RegisterScript_KS_UIEvent},
    {"KS_UIEventManager", RegisterScript_KS_UIEventManager},
    {"KS_UIMain", RegisterScript_KS_UIMain},
    {"KS_UIMainManager", RegisterScript_KS_UIMainManager},
    {"KS_UIMesh", RegisterScript_KS_UIMesh},
    {"KS_UIMeshManager", RegisterScript_KS_UIMeshManager},
    {"KS_UIMeshDraw", RegisterScript_KS_UIMeshDraw},
    {"KS_UIMeshDrawManager", RegisterScript_KS_UIMeshDrawManager},
    {"KS_UI_Unit", RegisterScript_KS_UI_Unit},
    {"KS_UI_Unit_2DSpine", RegisterScript_KS_UI_Unit_2DSpine},
    {"KS_UI_Unit_Button", RegisterScript_KS_UI_Unit_Button},
    {"KS_UI_Unit_Choice", RegisterScript_KS_UI_Unit_Choice},
    {"KS_UI_Unit_Color", RegisterScript_KS_UI_Unit_Color},
    {"KS_UI_Unit_Event", RegisterScript_KS_UI_Unit_Event},
    {"KS_UI_Unit_KSS", RegisterScript_KS_UI_Unit_KSS},
    {"KS_UI_Unit_ListBoard", RegisterScript_KS_UI_Unit_ListBoard},
    {"KS_UI_Unit_Mask", RegisterScript_KS_UI_Unit_Mask},
    {"KS_UI_Unit_Move", RegisterScript_KS_UI_Unit_Move},
    {"KS_UI_Unit_Node", RegisterScript_KS_UI_Unit_Node},
    {"KS_UI_Unit_RenderTarget", RegisterScript_KS_UI_Unit_RenderTarget},
    {"KS_UI_Unit_Select", RegisterScript_KS_UI_Unit_Select},
    {"KS_UI_Unit_Sound", RegisterScript_KS_UI_Unit_Sound},
    {"KS_UI_Unit_String", RegisterScript_KS_UI_Unit_String},
    {"KS_UI_Unit_Tex", RegisterScript_KS_UI_Unit_Tex},
    {"KS_UI_Unit_TouchPad", RegisterScript_KS_UI_Unit_TouchPad},
    {"KS_UI_Unit_Viewport", RegisterScript_KS_UI_Unit_Viewport},
    {"KS_UI_Unit_WT", RegisterScript_KS_UI_Unit_WT},
    {"KS_UI_Lua_Param", RegisterScript_KS_UI_Lua_Param},
    {"KS_UI_Unit_List", RegisterScript_KS_UI_Unit_List},
    {"KS_UIModel", RegisterScript_KS_UIModel},
    {"KS_UIModelManager", RegisterScript_KS_UIModelManager},
    {"KS_UIModelDraw", RegisterScript_KS_UIModelDraw},
    {"KS_UIModelDrawManager", RegisterScript_KS_UIModelDrawManager},
    {"KS_UserData", RegisterScript_KS_UserData},
    {"KSL_FileSystem", RegisterScript_KSL_FileSystem},
    {"KSL_Thread", RegisterScript_KSL_Thread},
    {"KSS_Branch", RegisterScript_KSS_Branch},
    {"KS_Json", RegisterScript_KS_Json},
    {"KS_PatchList", RegisterScript_KS_PatchList},
    {"KS_FileWriter", RegisterScript_KS_FileWriter},
    {"KS_FileReader", RegisterScript_KS_FileReader},
    {"KSL_HttpCompleteEventHandler", RegisterScript_KSL_HttpCompleteEventHandler},
    {"KS_HttpClientManager", RegisterScript_KS_HttpClientManager},
    {"KS_HttpRequesterManager", RegisterScript_KS_HttpRequesterManager},
    {"KS_HttpRequester", RegisterScript_KS_HttpRequester},
    {"KSL_GUI_Window", RegisterScript_KSL_GUI_Window},
    {"Win32File", RegisterScript_Win32File},
    {"KSS_Registry_Data", RegisterScript_KSS_Registry_Data},
    {"KS_Registry_Win32", RegisterScript_KS_Registry_Win32},
    {"K_Richedit", RegisterScript_K_Richedit},
};

}  // namespace ks::script
