// The UI context.
#include "ui/KS_UIMain.h"

#include "base/Logger.h"
#include "file/KS_Json.h"
#include "file/UserLocale.h"
#include "ui/KS_JsonRef.h"
#include "ui/KS_ProjectManager.h"
#include "ui/KS_UIColor.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/UICurrent.h"

namespace ks::ui {

using ks::base::Logger;
using ks::file::KSS_Branch;

KS_UIMain::KS_UIMain()
    : m_Project(nullptr), m_StringTable(nullptr), m_Root(nullptr), m_Context(nullptr), m_Screen(nullptr),
      m_ClearColour{0.0f, 0.0f, 0.0f, 1.0f}, m_CameraPos{0.0f, 0.0f}, m_CameraZoom(1.0f), m_EditCamera(false),
      m_DeviceContext(nullptr), m_InFrame(false), m_Paused(false), m_Event(nullptr)
{
    m_EditMatrix.Identity();
}

KS_UIMain::~KS_UIMain() { Reset(); }

void KS_UIMain::Reset()
{
    ReleaseStringTable();
    ReleaseProject();
    Release_GL();
    for (int i = 0; i < 3; ++i)
        m_ClearColour[i] = 0.0f;
    m_ClearColour[3] = 1.0f;
    m_CameraPos[0] = m_CameraPos[1] = 0.0f;
    m_CameraZoom = 1.0f;
    m_EditCamera = false;
    m_EditMatrix.Identity();
    m_Paused = false;
}

// ---- Project, colours and strings ---------------------------------------------------------

namespace {

KS_UIMain::LanguageCodeSource s_LanguageCodeSource = &ks::win32::UserLanguageCode;

}  // namespace

void KS_UIMain::SetLanguageCodeSource(LanguageCodeSource source)
{
    s_LanguageCodeSource = source ? source : &ks::win32::UserLanguageCode;
}

void KS_UIMain::ReleaseStringTable()
{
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
    if (colors->Get_FileName().empty() || colors->Get_FileName() != *name)
        colors->Load(name->c_str());
}

KS_ProjectText KS_UIMain::Get_Color_Filename() const
{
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
        if (path.find(".json") == std::string::npos)
            path += "/string.json";
    } else {
        const KS_ProjectText named = m_Project ? m_Project->Get_String_Filename() : std::nullopt;
        path = named && !named->empty() ? *named : "string.json";
    }
    if (m_Project)
        m_Project->SetString_Filename(path.c_str());
    if (!KS_JsonRef::LoadRef(path.c_str()))
        return;
    m_StringTable = KS_JsonRef::Find(path.c_str());
    m_StringTablePath = path;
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
    const char* wanted = code ? code : "";
    KSS_Branch* branch = m_StringTable->GetRoot();
    if (KSS_Branch* strings = m_StringTable->FindBranch("string", branch))
        branch = strings;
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
    if (!s_LanguageCodeSource(code))
        code.clear();
    Set_Lang(code.c_str());
}

KS_ProjectText KS_UIMain::Get_String_Filename() const
{
    return m_Project ? m_Project->Get_String_Filename() : std::nullopt;
}

// ---- End of project, colours and strings ---------------------------------------------------

}  // namespace ks::ui
