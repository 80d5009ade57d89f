// The UI context.
#include "ui/KS_UIMain.h"

#include <set>
#include <string>

#include "base/K_Lock.h"
#include "base/Logger.h"
#include "file/KS_Json.h"
#include "file/UserLocale.h"
#include "ui/KI_UIScript.h"
#include "ui/KS_GUI_Window.h"
#include "ui/KS_JsonRef.h"
#include "ui/KS_ProjectManager.h"
#include "ui/KS_UIColor.h"
#include "ui/KS_UIEventManager.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/LoadDir.h"
#include "ui/UICurrent.h"

namespace ks::ui {

using ks::base::K_Lock;
using ks::base::Logger;
using ks::file::KSS_Branch;

namespace {

// Every context alive, so that a node going back to the pool leaves them all.
struct ContextList {
    // Guards the set. The constructor, the destructor and Forget_Node_All each take it before
    // touching the set.
    K_Lock m_Lock;
    std::set<KS_UIMain*> m_Contexts;
};

ContextList& Contexts()
{
    // Never destroyed: contexts may outlive the static destructors.
    static ContextList* contexts = new ContextList();
    return *contexts;
}

// Both callbacks start null, so Load_Script and GiveScript do nothing until Set_UIScriptLoader
// supplies them.
KSS_UIScriptLoader s_ScriptLoader = {nullptr, nullptr};

// The table a private load or a shared one gives; never null while memory lasts.
KS_UIEvent* LoadEventTable(const std::string& file)
{
    KS_UIEventManager* events = Get_UIEventManager();
    if (!events)
        return nullptr;
    // With a load directory, the table is loaded from directory + file through Load. Otherwise
    // LoadRef gets the bare name. Either way it is null when there is no manager.
    if (Is_Load_Dir())
        return events->Load((std::string(Get_Load_Dir()) + file).c_str());
    return events->LoadRef(file.c_str());
}

void ReleaseNode(KS_UIModelDraw* node)
{
    if (!node)
        return;
    if (KS_UIModelDrawManager* nodes = Get_UIModelDrawManager())
        nodes->Release(node);
}

}  // namespace

void Set_UIScriptLoader(const KSS_UIScriptLoader& loader) { s_ScriptLoader = loader; }

KS_UIMain::KS_UIMain()
    : m_Script(nullptr), m_Event(nullptr), m_Project(nullptr), m_StringTable(nullptr), m_Root(nullptr),
      m_Context(nullptr), m_Screen(nullptr), m_DeviceContext(nullptr), m_InFrame(false)
{
    // The initializer list nulls the owned pointers, so each release step in Release does nothing
    // here and only sets the remaining members. The constructor and Reset therefore share one set
    // of defaults.
    Release();
    ContextList& contexts = Contexts();
    K_Lock::Scope hold(contexts.m_Lock);
    // The context is registered only after its fields are set, so Forget_Node_All never walks a
    // half-built context.
    contexts.m_Contexts.insert(this);
}

KS_UIMain::~KS_UIMain()
{
    Release();
    ContextList& contexts = Contexts();
    K_Lock::Scope hold(contexts.m_Lock);
    contexts.m_Contexts.erase(this);
}

void KS_UIMain::Reset() { Release(); }

// ---- Context, scene and events --------------------------------------------------------------

void KS_UIMain::Release()
{
    // The script goes first, then the event table, the scene tree, the string table, the project
    // and the GL resources.
    GiveScript();
    if (m_Event) {
        if (KS_UIEventManager* events = Get_UIEventManager())
            events->Release(m_Event);
        m_Event = nullptr;
    }
    Del_RootUI();
    ReleaseStringTable();
    ReleaseProject();
    Release_GL();
    m_Paused = false;
    m_TouchState = -1;
    m_TouchPoint[0] = m_TouchPoint[1] = 0.0f;
    m_SelectUI = nullptr;
    m_Trigger = KSS_UI_Event_Stack();
    m_ClearColour[0] = m_ClearColour[1] = m_ClearColour[2] = 0.0f;
    // The clear colour defaults to opaque black: r, g and b are 0 and alpha is 1.
    m_ClearColour[3] = 1.0f;
    // -1 means no current scene. Get_Current_SceneFile then asks the project for scene -1.
    m_CurrentScene = -1;
    m_CameraPos[0] = m_CameraPos[1] = 0.0f;
    m_CameraZoom = 1.0f;
    m_GUICallback = nullptr;
    m_GUIName = nullptr;
    m_HoveredNode = nullptr;
    m_EventsDisabled = false;
    m_EditCamera = false;
    m_EditMatrix.Identity();
}

void KS_UIMain::GiveScript()
{
    if (!m_Script)
        return;
    KI_UIScript* script = m_Script;
    // The member is cleared before the release callback runs, so a nested GiveScript finds nothing
    // and cannot release the same script twice.
    m_Script = nullptr;
    if (s_ScriptLoader.m_Release)
        s_ScriptLoader.m_Release(script);
}

void KS_UIMain::Make_Current()
{
    // This installs the context's script, event table, GUI callback and render-target list as
    // current. Clear_Current sets each one back to null, and Process_Event brackets the queue
    // between the two calls.
    Set_Current_Script(m_Script);
    Get_Main_UIEvent();
    Get_SubEvent_UIEvent(m_Event);
    if (KS_UIEvent* active = Get_UIEvent()) {
        active->Set_GUI_Callback(m_GUICallback, m_GUIName);
        active->Set_Scene_Hooks(nullptr, nullptr);
    }
    Set_Current_RTList(&m_RTList);
}

void KS_UIMain::Clear_Current()
{
    Set_Current_RTList(nullptr);
    Get_SubEvent_UIEvent(nullptr);
    if (KS_UIEvent* main = Get_Main_UIEvent()) {
        main->Set_GUI_Callback(nullptr, nullptr);
        main->Set_Scene_Hooks(nullptr, nullptr);
    }
    Set_Current_Script(nullptr);
}

void KS_UIMain::Load_Script(void* registerFunc)
{
    // The old script is always given back first, so a missing project, loader or Lua file name
    // leaves the context with no script.
    GiveScript();
    if (!m_Project || !s_ScriptLoader.m_Load)
        return;
    const KS_ProjectText file = m_Project->Get_Lua_Filename();
    if (file)
        m_Script = s_ScriptLoader.m_Load(file->c_str(), registerFunc);
}

bool KS_UIMain::Init_Event_RootUI(const char* eventFile, const char* sceneFile, const char* windowName)
{
    // The callback and name go into members that Make_Current later hands to the active event
    // table.
    m_GUICallback = &ks::win32::KS_GUI_Window::DispatchUIEvent;
    m_GUIName = windowName;
    Load_Event(eventFile);
    // The scene's textures are made on this context's GL context, then shown once.
    Make_GL_Current();
    const bool loaded = Load_RootUI(sceneFile) != nullptr;
    // Present runs only when the context has a GL context.
    if (m_Context)
        Present();
    return loaded;
}

bool KS_UIMain::Load_Event(const char* file)
{
    std::string name;
    if (file) {
        name = file;
    } else {
        const KS_ProjectText named = m_Project ? m_Project->GetEvent_Filename() : std::nullopt;
        // With no file and no project event name, it returns false and keeps the current table.
        // Otherwise it returns true, even if the new table failed to load.
        if (!named)
            return false;
        name = *named;
    }
    if (m_Event) {
        if (KS_UIEventManager* events = Get_UIEventManager())
            events->Release(m_Event);
        m_Event = nullptr;
    }
    m_Event = LoadEventTable(name);
    return true;
}

KS_UIModelDraw* KS_UIMain::Load_RootUI(const char* file)
{
    if (!file)
        return nullptr;
    Logger::Report(nullptr, "ks::ui::KS_UIMain::Load_RootUI", "## Load RootUI %s", file);
    m_SelectUI = nullptr;
    // The old tree goes before the new one is built.
    Del_RootUI();
    // Render-target nodes met while building join this UI's list.
    Set_Current_RTList(&m_RTList);
    Set_Current_Script(m_Script);
    Get_Main_UIEvent();
    // Loading a scene can run events and scripts, so this context's script, event table and
    // render-target list are made current. Afterwards they are set to null, not to whatever was
    // current before.
    Get_SubEvent_UIEvent(m_Event);
    KS_UIModelDrawManager* nodes = Get_UIModelDrawManager();
    m_Root = nodes ? nodes->New() : nullptr;
    const std::string path = (Is_Load_Dir() ? std::string(Get_Load_Dir()) : std::string()) + file;
    const bool loaded = m_Root && m_Root->Load_File(path.c_str());
    Set_Current_Script(nullptr);
    Get_SubEvent_UIEvent(nullptr);
    Set_Current_RTList(nullptr);
    // On failure, the new node goes back to the pool and the root stays null.
    if (!loaded) {
        ReleaseNode(m_Root);
        m_Root = nullptr;
    }
    return m_Root;
}

KS_UIModelDraw* KS_UIMain::Add_UIModel(KS_UIModelDraw* parent, KS_UIModel* model)
{
    // Once a root exists, a parent is required. Without a root, the new node becomes the scene
    // root and any parent given is ignored.
    if (m_Root && !parent)
        return nullptr;
    KS_UIModelDrawManager* nodes = Get_UIModelDrawManager();
    KS_UIModelDraw* node = nodes ? nodes->New() : nullptr;
    if (!node)
        return nullptr;
    if (!node->Create(model)) {
        ReleaseNode(node);
        return nullptr;
    }
    if (!m_Root) {
        m_SelectUI = nullptr;
        node->m_IsSceneRoot = true;
        m_Root = node;
        return node;
    }
    if (!parent->Add_Child(node)) {
        ReleaseNode(node);
        return nullptr;
    }
    return node;
}

void KS_UIMain::Set_RootUI(KS_UIModelDraw* node)
{
    // Setting the current root again returns early. Going on would release the very node being
    // installed.
    if (node && node == m_Root)
        return;
    // Out of the tree first, so that the old root does not take it back to the pool.
    if (node)
        node->Remove_Parent();
    // A null node simply deletes the current root.
    Del_RootUI();
    m_Root = node;
}

void KS_UIMain::Del_RootUI()
{
    KS_UIModelDraw* root = m_Root;
    // The members are cleared before the node goes back to the pool, so this context holds no
    // pointer to a released node.
    m_Root = nullptr;
    m_SelectUI = nullptr;
    // The list holds render-target nodes met while building the tree, so it is emptied along with
    // that tree.
    m_RTList.clear();
    ReleaseNode(root);
}

void KS_UIMain::Del_UIModel(KS_UIModelDraw* node)
{
    if (!m_Root || !node)
        return;
    if (node == m_Root) {
        Del_RootUI();
        return;
    }
    if (m_SelectUI == node)
        m_SelectUI = nullptr;
    node->Remove_Parent();
    ReleaseNode(node);
}

void KS_UIMain::Process_Event()
{
    Make_Current();
    // While m_EventsDisabled is set, that flag is passed into the queue processing.
    if (KS_UIEvent* active = Get_UIEvent())
        active->Process_Queue(m_EventsDisabled);
    Clear_Current();
}

bool KS_UIMain::Call_Script(const char* name, int32_t a, int32_t b)
{
    if (!name || !m_Script)
        return false;
    KI_UIScript* saved = Get_Current_Script();
    // Unlike Load_RootUI, this saves and restores the caller's current script. The entry point is
    // always main_install, called with name, a and b. The result is true whenever a call is made.
    Set_Current_Script(m_Script);
    m_Script->Call_Main("main_install", name, a, b);
    Set_Current_Script(saved);
    return true;
}

bool KS_UIMain::LoadProject(const char* file)
{
    if (!file)
        return false;
    // The old project is released before the load, so a failed load leaves none.
    ReleaseProject();
    KS_ProjectManager* projects = Get_ProjectManager();
    m_Project = projects ? projects->Load(file) : nullptr;
    return m_Project != nullptr;
}

KS_ProjectText KS_UIMain::Set_Current_Scene(int32_t index)
{
    if (!m_Project)
        return std::nullopt;
    // A negative index does not switch the project's scene; it only looks up subscene -1.
    // m_CurrentScene changes only when a name comes back.
    KS_ProjectText name = index < 0 ? m_Project->GetSubScene_Filename(-1) : m_Project->Set_Current_Scene(index);
    if (name)
        m_CurrentScene = index;
    return name;
}

KS_ProjectText KS_UIMain::Get_Current_SceneFile() const
{
    return m_Project ? m_Project->GetSubScene_Filename(m_CurrentScene) : std::nullopt;
}

void KS_UIMain::Forget_Node_All(const KS_UIModelDraw* node)
{
    if (!node)
        return;
    ContextList& contexts = Contexts();
    // This clears the node from the selection, hover and root of every registered context, under
    // the lock.
    K_Lock::Scope hold(contexts.m_Lock);
    for (KS_UIMain* context : contexts.m_Contexts) {
        if (context->m_SelectUI == node)
            context->m_SelectUI = nullptr;
        if (context->m_HoveredNode == node)
            context->m_HoveredNode = nullptr;
        if (context->m_Root == node)
            context->m_Root = nullptr;
    }
}

// ---- End of context, scene and events -------------------------------------------------------

// ---- Project, colours and strings ---------------------------------------------------------

namespace {

KS_UIMain::LanguageCodeSource s_LanguageCodeSource = &ks::win32::UserLanguageCode;

}  // namespace

void KS_UIMain::SetLanguageCodeSource(LanguageCodeSource source)
{
    // A null source restores the default, so the pointer called in Init_StringData is never null.
    s_LanguageCodeSource = source ? source : &ks::win32::UserLanguageCode;
}

void KS_UIMain::ReleaseStringTable()
{
    // The reference is released by the path recorded at load time.
    if (m_StringTable)
        KS_JsonRef::ReleaseRef(m_StringTablePath.c_str());
    m_StringTable = nullptr;
    m_StringTablePath.clear();
}

void KS_UIMain::ReleaseProject()
{
    if (m_Project) {
        if (KS_ProjectManager* projects = Get_ProjectManager())
            projects->Release(m_Project);
    }
    m_Project = nullptr;
}

void KS_UIMain::Init_ColorList(const char* file)
{
    if (!m_Project)
        return;
    if (file)
        m_Project->SetColor_Filename(file);
    const KS_ProjectText name = m_Project->Get_Color_Filename();
    KS_UIColor* colors = Get_UIColor();
    if (!colors || !name || name->empty())
        return;
    // The colour file is reloaded only when the loaded file's name differs from the project's.
    if (colors->Get_FileName().empty() || colors->Get_FileName() != *name)
        colors->Load(name->c_str());
}

KS_ProjectText KS_UIMain::Get_Color_Filename() const
{
    // The project's name wins. Without a project, the loaded colour file's name is used, if there
    // is one.
    if (m_Project)
        return m_Project->Get_Color_Filename();
    KS_UIColor* colors = Get_UIColor();
    if (!colors || colors->Get_FileName().empty())
        return std::nullopt;
    return colors->Get_FileName();
}

void KS_UIMain::Reload_String(const char* file)
{
    ReleaseStringTable();
    std::string path;
    if (file) {
        path = file;
        // A path with no ".json" anywhere in it is treated as a directory, so "lang" becomes
        // "lang/string.json".
        if (path.find(".json") == std::string::npos)
            path += "/string.json";
    } else {
        const KS_ProjectText named = m_Project ? m_Project->Get_String_Filename() : std::nullopt;
        path = named && !named->empty() ? *named : "string.json";
    }
    // The chosen path is written back to the project, so a later call with no file reloads the
    // same table.
    if (m_Project)
        m_Project->SetString_Filename(path.c_str());
    // On a failed load, m_StringTable stays null, and Set_Lang and Update_UIString then do
    // nothing.
    if (!KS_JsonRef::LoadRef(path.c_str()))
        return;
    m_StringTable = KS_JsonRef::Find(path.c_str());
    m_StringTablePath = path;
    // The default branch is root, then "string", then "ko", each step taken only when that branch
    // exists.
    KSS_Branch* branch = m_StringTable->GetRoot();
    if (KSS_Branch* strings = m_StringTable->FindBranch("string", branch)) {
        branch = strings;
        if (KSS_Branch* korean = m_StringTable->FindBranch("ko", branch))
            branch = korean;
    }
    m_StringTable->SetCurrentBranch(branch);
    Set_Current_StringTable(m_StringTable);
}

void KS_UIMain::Set_Lang(const char* code)
{
    if (!m_StringTable)
        return;
    // A null code is looked up as an empty name.
    const char* wanted = code ? code : "";
    KSS_Branch* branch = m_StringTable->GetRoot();
    if (KSS_Branch* strings = m_StringTable->FindBranch("string", branch))
        branch = strings;
    // An unknown code is logged, then falls back to "en" under the same parent. If "en" is
    // missing, the parent itself becomes current.
    if (KSS_Branch* language = m_StringTable->FindBranch(wanted, branch)) {
        branch = language;
    } else {
        Logger::Report(nullptr, "ks::ui::KS_UIMain::Set_Lang", "##### Set Lang Err : %s", wanted);
        if (KSS_Branch* english = m_StringTable->FindBranch("en", branch))
            branch = english;
    }
    m_StringTable->SetCurrentBranch(branch);
    Set_Current_StringTable(m_StringTable);
}

void KS_UIMain::Update_UIString()
{
    if (!m_Root || !m_StringTable)
        return;
    Set_Current_StringTable(m_StringTable);
    m_Root->Update_String();
}

void KS_UIMain::Init_StringData(const char* file)
{
    Reload_String(file);
    std::string code;
    // If the source fails, the code is cleared before it is used.
    if (!s_LanguageCodeSource(code))
        code.clear();
    // This replaces the default branch that Reload_String chose with the user's language, or with
    // its fallback.
    Set_Lang(code.c_str());
}

KS_ProjectText KS_UIMain::Get_String_Filename() const
{
    return m_Project ? m_Project->Get_String_Filename() : std::nullopt;
}

// ---- End of project, colours and strings ---------------------------------------------------

}  // namespace ks::ui
