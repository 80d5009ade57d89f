// The project file: loading, saving and its keys.
#include "ui/KS_Project.h"

#include <cstring>
#include <new>

#include "base/Logger.h"
#include "file/KS_Json.h"

namespace ks::ui {

using ks::base::Logger;
using ks::file::JSON_STRING;
using ks::file::KS_Json;
using ks::file::KSS_Branch;
using ks::file::KSS_Member;

namespace {

// The key that SubScene, GetSubScene_Count and SetSubScene_Filename all look under.
const char kSubSceneFile[] = "Sub Scene File";

// The path Load reads: ".kpj" appended unless the text holds it somewhere.
std::string ProjectPath(const std::string& path)
{
    // For example "ui/main" becomes "ui/main.kpj", while "a.kpj.bak" stays as it is because the
    // text is searched anywhere, not only at the end.
    return path.find(".kpj") == std::string::npos ? path + ".kpj" : path;
}

}  // namespace

KS_Project::KS_Project() {}

KS_Project::~KS_Project()
{
    Release();
    m_WorkDir.clear();
}

void KS_Project::Reset() { Release(); }

void KS_Project::Release()
{
    m_Json.reset();
    m_WorkDir.clear();
    m_Name.clear();
}

bool KS_Project::Load(const char* path)
{
    if (!path)
        return false;
    const std::string given = path;
    const std::string p = ProjectPath(given);
    // A forward slash wins, and a backslash is used only when there is none. For example
    // "a\b/c.kpj" gives WorkDir "a\b" and Name "c.kpj".
    size_t separator = p.rfind('/');
    if (separator == std::string::npos)
        separator = p.rfind('\\');
    if (separator != std::string::npos) {
        m_WorkDir = p.substr(0, separator);
        m_Name = p.substr(separator + 1);
    } else {
        m_WorkDir.clear();
        // Name keeps the text as given, without ".kpj". For example "main" sets Name "main" while
        // "main.kpj" is read.
        m_Name = given;
    }
    // The names above are already set even when this allocation or the read below fails.
    m_Json.reset(new (std::nothrow) KS_Json());
    if (!m_Json)
        return false;
    Logger::Report(nullptr, "ks::file::KS_Json::LoadFileNew", "KS_Json::LoadFileNew :  %s", p.c_str());
    // On failure the document is dropped, so Root returns null and every getter falls back to 0 or
    // nullopt.
    if (!m_Json->LoadFileName(p.c_str()) || !m_Json->GetRoot()) {
        m_Json.reset();
        return false;
    }
    m_Json->SetCurrentBranch(m_Json->GetRoot());
    return true;
}

// Rewrites "Project Name" in the document before writing the file, so the saved file always
// carries the current name. Returns false when no document is loaded.
bool KS_Project::Save(const char* path)
{
    std::string target;
    if (path)
        target = path;
    else if (!m_WorkDir.empty())
        target = m_WorkDir + "/" + m_Name;
    else
        target = ProjectPath(m_Name);  // the file a bare-name Load read
    KSS_Branch* root = Root();
    if (!root)
        return false;
    m_Json->Set_char("Project Name", m_Name.c_str(), root);
    return m_Json->SaveFileName(target.c_str());
}

KSS_Branch* KS_Project::Root() const { return m_Json ? m_Json->GetRoot() : nullptr; }

// Gives the setters an empty document to write into when nothing was loaded.
KSS_Branch* KS_Project::MakeRoot()
{
    if (!m_Json)
        m_Json.reset(new (std::nothrow) KS_Json());
    if (m_Json && !m_Json->GetRoot())
        m_Json->Create();
    return Root();
}

// 0 both for a missing document and for whatever Get_int returns on a missing key.
int32_t KS_Project::Number(const char* key) const
{
    KSS_Branch* root = Root();
    return root ? m_Json->Get_int(key, root) : 0;
}

// Returns nullopt only when there is no document. A missing key or the literal text "null" gives
// an empty string.
KS_ProjectText KS_Project::PlainText(const char* key) const
{
    KSS_Branch* root = Root();
    if (!root)
        return std::nullopt;
    // A missing key is logged by the lookup.
    const char* value = m_Json->FindValue(key, root);
    if (!value || std::strcmp(value, "null") == 0)
        return std::string();
    return std::string(value);
}

// Returns nullopt also when the key is absent, so callers can tell an absent file entry from an
// empty one.
KS_ProjectText KS_Project::OptionalText(const char* key) const
{
    KSS_Branch* root = Root();
    if (!root || !m_Json->IsExist(key, root))
        return std::nullopt;
    return PlainText(key);
}

void KS_Project::SetText(const char* key, const char* text)
{
    // A null text is stored as an empty string.
    if (KSS_Branch* root = MakeRoot())
        m_Json->Set_char(key, text ? text : "", root);
}

int32_t KS_Project::GetViewSize_W() const { return Number("View Size W"); }
int32_t KS_Project::GetViewSize_H() const { return Number("View Size H"); }
int32_t KS_Project::Get_Win_Icon() const { return Number("Windows Icon"); }
int32_t KS_Project::Get_Win_Icon_Small() const { return Number("Windows Icon small"); }

void KS_Project::SetViewSize(int32_t w, int32_t h)
{
    KSS_Branch* root = MakeRoot();
    if (!root)
        return;
    m_Json->Set_int("View Size W", w, root);
    m_Json->Set_int("View Size H", h, root);
}

KS_ProjectText KS_Project::GetScene_Filename() const { return PlainText("Scene File"); }
KS_ProjectText KS_Project::Get_Win_Class() const { return PlainText("Windows Class Name"); }
KS_ProjectText KS_Project::Get_Win_Name() const { return PlainText("Windows Name"); }
KS_ProjectText KS_Project::GetEvent_Filename() const { return OptionalText("Event File"); }
KS_ProjectText KS_Project::Get_Lua_Filename() const { return OptionalText("Lua File"); }
KS_ProjectText KS_Project::Get_String_Filename() const { return OptionalText("String File"); }
KS_ProjectText KS_Project::Get_Color_Filename() const { return OptionalText("Color File"); }

void KS_Project::SetScene_Filename(const char* name) { SetText("Scene File", name); }
void KS_Project::Set_Win_Class(const char* name) { SetText("Windows Class Name", name); }
void KS_Project::Set_Win_Name(const char* name) { SetText("Windows Name", name); }
void KS_Project::SetEvent_Filename(const char* name) { SetText("Event File", name); }
void KS_Project::SetString_Filename(const char* name) { SetText("String File", name); }
void KS_Project::SetColor_Filename(const char* name) { SetText("Color File", name); }

// A negative index gives the main scene file. With arrayOnly, a branch not marked as a list gives
// nullopt. For example, index 2 of a two-entry list is also nullopt.
KS_ProjectText KS_Project::SubScene(int32_t index, bool arrayOnly) const
{
    if (index < 0)
        return GetScene_Filename();
    KSS_Branch* root = Root();
    KSS_Branch* list = root ? m_Json->FindBranch(kSubSceneFile, root) : nullptr;
    if (!list || (arrayOnly && !list->m_IsList) || index >= m_Json->Get_ListCount(list))
        return std::nullopt;
    return std::string(m_Json->GetListValue(index, list));
}

KS_ProjectText KS_Project::GetSubScene_Filename(int32_t index) const { return SubScene(index, true); }

KS_ProjectText KS_Project::Set_Current_Scene(int32_t index) const { return SubScene(index, false); }

// 0 when the branch is missing or is not a list.
int32_t KS_Project::GetSubScene_Count() const
{
    KSS_Branch* root = Root();
    KSS_Branch* list = root ? m_Json->FindBranch(kSubSceneFile, root) : nullptr;
    return list && list->m_IsList ? m_Json->Get_ListCount(list) : 0;
}

// Uses Root rather than MakeRoot, so this needs a loaded or created document. Returns -1 for no
// document, a null name, or a failed add.
int32_t KS_Project::SetSubScene_Filename(const char* name)
{
    KSS_Branch* root = Root();
    if (!root || !name)
        return -1;
    KSS_Branch* list = m_Json->FindBranch(kSubSceneFile, root);
    if (list) {
        const std::string_view wanted(name);
        for (size_t i = 0; i < list->m_list.size(); ++i) {
            const KSS_Member& entry = list->m_list[i];
            // Entries with children are skipped. A duplicate name returns its existing index, so
            // with ["a","b"] adding "b" returns 1.
            if (!entry.Child() && entry.m_Value == wanted)
                return static_cast<int32_t>(i);
        }
    } else {
        list = m_Json->CreateBranch(kSubSceneFile, root);
        if (!list)
            return -1;
        // A newly created branch is marked as an array, so GetSubScene_Filename and the count
        // accept it.
        m_Json->SetArray(true, list);
    }
    if (!m_Json->AddListValue(list, JSON_STRING, name))
        return -1;
    // The new entry's index, for example 2 after adding "c" to ["a","b"].
    return m_Json->Get_ListCount(list) - 1;
}

}  // namespace ks::ui
