// User-data store: saved sections in a KS_Json document, temporary values and lists in maps.
#include "file/KS_UserData.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/Logger.h"
#include "file/KS_FileWriterManager.h"
#include "file/KS_Json.h"

using ks::base::K_Lock;
using ks::base::Logger;

namespace ks::ui {

using ks::file::KS_FileWriter;
using ks::file::KS_FileWriterManager;
using ks::file::KS_Json;
using ks::file::KSS_Branch;
using ks::file::KSS_Member;

namespace {

// Names of the three saved sections that Section looks up or creates under the document root.
const char kIntSection[] = "!DATA_INT";
const char kFloatSection[] = "!DATA_FLOAT";
const char kStringSection[] = "!DATA_STRING";

// A copy of the text in the calling thread's ring, so that a caller keeps reading it safely
// after the lock is left and another thread changes or drops the value.
const char* KeepText(const char* text)
{
    // A null text returns null without taking a slot.
    if (!text)
        return nullptr;
    // Each thread uses its own kTextSlots strings in turn: with 16 slots, a thread's 17th call
    // overwrites the slot that held its first result.
    thread_local std::string ring[KS_UserData::kTextSlots];
    thread_local int32_t next = 0;
    std::string& slot = ring[next];
    next = (next + 1) % KS_UserData::kTextSlots;
    slot.assign(text);
    return slot.c_str();
}

// A member whose stored value reads "null" counts as unset for Get_Int and Get_String.
bool IsNull(const char* text) { return std::strcmp(text, "null") == 0; }

// The caller passes the prefix length so strlen runs once per scan, not once per member; an empty
// prefix matches every name.
bool StartsWith(std::string_view name, const char* prefix, size_t length)
{
    return name.size() >= length && name.compare(0, length, std::string_view(prefix, length)) == 0;
}

template <class T>
const std::vector<T>* FindList(const std::map<std::string, std::vector<T>>& lists, const char* name)
{
    auto it = lists.find(name);
    return it == lists.end() ? nullptr : &it->second;
}

template <class T>
bool InRange(const std::vector<T>* list, int32_t index)
{
    // A null list (a name never set) and any index outside 0..size-1 both count as out of range,
    // so the getters return zero or null.
    return list && index >= 0 && static_cast<size_t>(index) < list->size();
}

template <class T>
int32_t ListSize(const std::map<std::string, std::vector<T>>& lists, const char* name)
{
    // A null name and an unknown name both give 0, and find adds no entry the way operator[]
    // would.
    const std::vector<T>* list = name ? FindList(lists, name) : nullptr;
    return list ? static_cast<int32_t>(list->size()) : 0;
}

template <class T>
void ClearList(std::map<std::string, std::vector<T>>& lists, const char* name)
{
    if (!name)
        return;
    // Clearing keeps the named entry with an empty list; a name never set is not added.
    auto it = lists.find(name);
    if (it != lists.end())
        it->second.clear();
}

template <class T>
void DeleteAt(std::map<std::string, std::vector<T>>& lists, const char* name, int32_t index)
{
    if (!name)
        return;
    auto it = lists.find(name);
    // Erase shifts later elements down: deleting index 1 from [a, b, c] leaves [a, c], and the old
    // index 2 becomes index 1.
    if (it != lists.end() && InRange(&it->second, index))
        it->second.erase(it->second.begin() + index);
}

template <class T>
T TempValue(const std::map<std::string, T>& values, const char* name)
{
    if (!name)
        return T();
    auto it = values.find(name);
    // A missing name gives T() (0 or 0.0f), the same as a stored zero; HasKey tells the two apart.
    return it == values.end() ? T() : it->second;
}

template <class T>
bool HasKey(const std::map<std::string, T>& values, const char* name)
{
    return name && values.count(name) != 0;
}

}  // namespace

// With nothrow new, a failed allocation leaves m_Json null. Every saved-value call then returns
// its default, and a later Load allocates afresh.
KS_UserData::KS_UserData() : m_Json(new (std::nothrow) KS_Json)
{
    if (m_Json)
        m_Json->Create();
}

KS_UserData::~KS_UserData() { Release(); }

// Runs with m_Lock already held, by Release and by Load. Clearing m_Path means the next Load has
// no path to match, so it always reads its file.
void KS_UserData::ReleaseLocked()
{
    delete m_Json;
    m_Json = nullptr;
    m_Path.clear();
    m_TempInt.clear();
    m_TempString.clear();
    m_TempFloat.clear();
    m_ListInt.clear();
    m_ListString.clear();
    m_ListFloat.clear();
}

void KS_UserData::Release()
{
    K_Lock::Scope hold(m_Lock);
    ReleaseLocked();
}

void KS_UserData::Load(const char* path)
{
    if (!path)
        return;
    // The path is compared under the lock too, so that two loads cannot both start over.
    K_Lock::Scope hold(m_Lock);
    // Without a document (failed allocation or after Release), the path check is skipped and the
    // file is read.
    if (m_Json) {
        // The path stays recorded even when its file failed to read, so loading the same path
        // again does not retry.
        if (m_Path == path)
            return;
        ReleaseLocked();
    }
    m_Json = new (std::nothrow) KS_Json;
    if (!m_Json)
        return;
    m_Json->Create();
    m_Path = path;

    Logger::Report(nullptr, "ks::file::KS_Json::LoadFileNew", "KS_Json::LoadFileNew :  %s", path);
    if (m_Json->LoadFileName(path))
        Logger::Report(nullptr, "ks::ui::KS_UserData::Load", "### File Load : %s", path);
    else
        Logger::Report(nullptr, "ks::ui::KS_UserData::Load", "### File Load Error %s", path);
    m_Json->GotoTop();
}

bool KS_UserData::Save(const char* path)
{
    // The report runs before the lock is taken, so a save is logged even when no document exists.
    Logger::Report(nullptr, "ks::ui::KS_UserData::Save", "### File Save : %s", path ? path : "(null)");
    K_Lock::Scope hold(m_Lock);
    if (!m_Json)
        return false;
    m_Json->GotoTop();
    // A null path writes back to the loaded path. An explicit path leaves m_Path unchanged, so a
    // later Save(nullptr) still goes to the loaded file.
    const std::string target = path ? path : m_Path;
    const char* text = m_Json->GetJSONString_Branch(m_Json->GetRoot());
    if (!text)
        return false;
    // Measured once, for the size comparison after Set_Zip.
    const int32_t length = static_cast<int32_t>(std::strlen(text));

    KS_FileWriterManager* writers = KS_FileWriterManager::GetInstance();
    KS_FileWriter* writer = writers ? writers->New() : nullptr;
    if (!writer)
        return false;
    bool written = writer->Create(target.c_str());
    if (written) {
        writer->WriteString(text);
        // A container is kept only when it is shorter than the text; its 8-byte header can
        // make a stream that barely shrinks longer than the plain text.
        if (writer->Set_Zip() && writer->GetPos() >= length) {
            writer->SetPos(0);
            writer->WriteString(text);
        }
        // The close replaces the file whole, so a failed save leaves the old one.
        written = writer->MakeBackup();
    }
    // Once New succeeded, the writer goes back to the manager on every path, whether Create
    // succeeded or not.
    writers->Release(writer);
    return written;
}

KSS_Branch* KS_UserData::Section(const char* name, bool create)
{
    if (!m_Json)
        return nullptr;
    m_Json->GotoTop();
    KSS_Branch* root = m_Json->GetRoot();
    if (!root)
        return nullptr;
    // Lookups use FindBranch so that reading a key never adds an empty section to the saved
    // document; only SetSaved passes create.
    return create ? m_Json->CreateBranch(name, root) : m_Json->FindBranch(name, root);
}

void KS_UserData::SetSaved(const char* section, const char* name, int32_t type, const char* text)
{
    K_Lock::Scope hold(m_Lock);
    // A null name or text stops before Section, so no empty section is created for a value that is
    // not stored.
    KSS_Branch* branch = name && text ? Section(section, true) : nullptr;
    if (branch)
        m_Json->SetValue(name, branch, type, text);
}

bool KS_UserData::IsSaved(const char* section, const char* name)
{
    K_Lock::Scope hold(m_Lock);
    KSS_Branch* branch = Section(section, false);
    return branch && m_Json->IsExist(name, branch);
}

void KS_UserData::Set_Int(const char* name, int32_t value)
{
    char text[16];
    // 16 bytes hold any int32_t: the longest text, "-2147483648", takes 11 characters plus the
    // terminator.
    std::snprintf(text, sizeof(text), "%d", value);
    SetSaved(kIntSection, name, ks::file::JSON_NUMBER, text);
}

void KS_UserData::Set_Float(const char* name, float value)
{
    // Room for "%f" of the largest float: 39 digits, sign, point, six decimals.
    char text[64];
    std::snprintf(text, sizeof(text), "%f", value);
    SetSaved(kFloatSection, name, ks::file::JSON_FLOAT, text);
}

void KS_UserData::Set_String(const char* name, const char* text)
{
    SetSaved(kStringSection, name, ks::file::JSON_STRING, text);
}

int32_t KS_UserData::Get_Int(const char* name)
{
    K_Lock::Scope hold(m_Lock);
    KSS_Branch* section = Section(kIntSection, false);
    const char* value = section && name ? m_Json->FindValue(name, section) : nullptr;
    // ReadInt32 parses the stored text; a missing section, a missing member or "null" gives 0.
    return value && !IsNull(value) ? KS_Json::ReadInt32(value) : 0;
}

float KS_UserData::Get_Float(const char* name)
{
    K_Lock::Scope hold(m_Lock);
    KSS_Branch* section = Section(kFloatSection, false);
    // A missing section or a null name gives 0.0f without reading the document.
    return section && name ? m_Json->GetValue_float(name, section) : 0.0f;
}

const char* KS_UserData::Get_String(const char* name)
{
    K_Lock::Scope hold(m_Lock);
    KSS_Branch* section = Section(kStringSection, false);
    if (!section)
        return nullptr;
    const char* value = name ? m_Json->FindValue(name, section) : nullptr;
    // The copy is made while the lock is held, so the pointer stays readable after a later
    // Set_String of the same name.
    return KeepText(value && !IsNull(value) ? value : "");
}

bool KS_UserData::Is_Int(const char* name) { return IsSaved(kIntSection, name); }

bool KS_UserData::Is_Float(const char* name) { return IsSaved(kFloatSection, name); }

bool KS_UserData::Is_String(const char* name) { return IsSaved(kStringSection, name); }

int32_t KS_UserData::Include_Count(const char* prefix)
{
    K_Lock::Scope hold(m_Lock);
    KSS_Branch* section = prefix ? Section(kStringSection, false) : nullptr;
    if (!section)
        return 0;
    const size_t length = std::strlen(prefix);
    int32_t count = 0;
    // Members are scanned in the section's list order, as Include_String also does, so its n-th
    // match lines up with this count.
    for (const KSS_Member& member : section->m_list)
        count += StartsWith(member.m_Key, prefix, length) ? 1 : 0;
    return count;
}

const char* KS_UserData::Include_String(const char* prefix, int32_t n)
{
    K_Lock::Scope hold(m_Lock);
    KSS_Branch* section = prefix ? Section(kStringSection, false) : nullptr;
    if (!section || n < 0)
        return nullptr;
    const size_t length = std::strlen(prefix);
    for (const KSS_Member& member : section->m_list) {
        // n counts down only on matching members, because && skips the decrement otherwise: n = 2
        // returns the third match, and n at or past Include_Count gives null.
        if (StartsWith(member.m_Key, prefix, length) && n-- == 0)
            return KeepText(member.m_Value.c_str());
    }
    return nullptr;
}

void KS_UserData::SetTemp_Int(const char* name, int32_t value)
{
    K_Lock::Scope hold(m_Lock);
    if (name)
        m_TempInt[name] = value;
}

void KS_UserData::SetTemp_Float(const char* name, float value)
{
    K_Lock::Scope hold(m_Lock);
    if (name)
        m_TempFloat[name] = value;
}

const char* KS_UserData::SetTemp_String(const char* name, const char* text)
{
    K_Lock::Scope hold(m_Lock);
    // A null name or text stores nothing, yet the given pointer is returned either way; it is the
    // caller's own text, not a copy.
    if (name && text)
        m_TempString[name] = text;
    return text;
}

int32_t KS_UserData::GetTemp_Int(const char* name)
{
    K_Lock::Scope hold(m_Lock);
    return TempValue(m_TempInt, name);
}

float KS_UserData::GetTemp_Float(const char* name)
{
    K_Lock::Scope hold(m_Lock);
    return TempValue(m_TempFloat, name);
}

const char* KS_UserData::GetTemp_String(const char* name)
{
    K_Lock::Scope hold(m_Lock);
    if (!name)
        return nullptr;
    auto it = m_TempString.find(name);
    // A missing temporary string gives null, whereas Get_String gives an empty text for a missing
    // member.
    return it == m_TempString.end() ? nullptr : KeepText(it->second.c_str());
}

bool KS_UserData::IsTemp_Int(const char* name)
{
    K_Lock::Scope hold(m_Lock);
    return HasKey(m_TempInt, name);
}

bool KS_UserData::IsTemp_Float(const char* name)
{
    K_Lock::Scope hold(m_Lock);
    return HasKey(m_TempFloat, name);
}

bool KS_UserData::IsTemp_String(const char* name)
{
    K_Lock::Scope hold(m_Lock);
    return HasKey(m_TempString, name);
}

void KS_UserData::SetList_Int(const char* name, int32_t value)
{
    K_Lock::Scope hold(m_Lock);
    // operator[] creates the list on the first push, so the name exists from the first append
    // onward.
    if (name)
        m_ListInt[name].push_back(value);
}

void KS_UserData::SetList_Float(const char* name, float value)
{
    K_Lock::Scope hold(m_Lock);
    if (name)
        m_ListFloat[name].push_back(value);
}

void KS_UserData::SetList_String(const char* name, const char* text)
{
    K_Lock::Scope hold(m_Lock);
    if (name && text)
        m_ListString[name].push_back(text);
}

int32_t KS_UserData::GetListSize_Int(const char* name)
{
    K_Lock::Scope hold(m_Lock);
    return ListSize(m_ListInt, name);
}

int32_t KS_UserData::GetListSize_Float(const char* name)
{
    K_Lock::Scope hold(m_Lock);
    return ListSize(m_ListFloat, name);
}

int32_t KS_UserData::GetListSize_String(const char* name)
{
    K_Lock::Scope hold(m_Lock);
    return ListSize(m_ListString, name);
}

int32_t KS_UserData::GetList_Int(const char* name, int32_t index)
{
    K_Lock::Scope hold(m_Lock);
    const std::vector<int32_t>* list = name ? FindList(m_ListInt, name) : nullptr;
    return InRange(list, index) ? (*list)[index] : 0;
}

float KS_UserData::GetList_Float(const char* name, int32_t index)
{
    K_Lock::Scope hold(m_Lock);
    const std::vector<float>* list = name ? FindList(m_ListFloat, name) : nullptr;
    return InRange(list, index) ? (*list)[index] : 0.0f;
}

const char* KS_UserData::GetList_String(const char* name, int32_t index)
{
    K_Lock::Scope hold(m_Lock);
    const std::vector<std::string>* list = name ? FindList(m_ListString, name) : nullptr;
    // Out-of-range reads give null for strings but 0 for the number lists.
    return InRange(list, index) ? KeepText((*list)[index].c_str()) : nullptr;
}

void KS_UserData::ClearList_Int(const char* name)
{
    K_Lock::Scope hold(m_Lock);
    ClearList(m_ListInt, name);
}

void KS_UserData::ClearList_Float(const char* name)
{
    K_Lock::Scope hold(m_Lock);
    ClearList(m_ListFloat, name);
}

void KS_UserData::ClearList_String(const char* name)
{
    K_Lock::Scope hold(m_Lock);
    ClearList(m_ListString, name);
}

void KS_UserData::DelList_Int(const char* name, int32_t index)
{
    K_Lock::Scope hold(m_Lock);
    DeleteAt(m_ListInt, name, index);
}

void KS_UserData::DelList_Float(const char* name, int32_t index)
{
    K_Lock::Scope hold(m_Lock);
    DeleteAt(m_ListFloat, name, index);
}

void KS_UserData::DelList_String2(const char* name, int32_t index)
{
    K_Lock::Scope hold(m_Lock);
    DeleteAt(m_ListString, name, index);
}

void KS_UserData::DelList_String(const char* name, const char* text)
{
    K_Lock::Scope hold(m_Lock);
    if (!name || !text)
        return;
    auto it = m_ListString.find(name);
    if (it == m_ListString.end())
        return;
    std::vector<std::string>& list = it->second;
    // Only the first equal element is removed; returning right after erase also means the
    // invalidated iterator is never advanced.
    for (auto element = list.begin(); element != list.end(); ++element) {
        if (*element == text) {
            list.erase(element);
            return;
        }
    }
}

bool KS_UserData::Set_Change(char* text)
{
    // strlen gives the right size because 256 - b of a byte 1..255 is again 1..255. No byte
    // becomes zero, so the string keeps its length.
    return text && Set_Change(text, std::strlen(text));
}

bool KS_UserData::Set_Change(char* text, size_t size)
{
    if (!text || size == 0)
        return false;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(text);
    // The mapping is its own inverse: 1 becomes 255 and back, 128 stays 128, so a second call
    // restores the text; zero bytes, terminator included, stay in place.
    for (size_t i = 0; i < size; ++i)
        if (bytes[i])
            bytes[i] = static_cast<unsigned char>(256 - bytes[i]);
    return true;
}

// Plain function for scripts that hands out the Singleton's instance.
KS_UserData* Get_UserData() { return KS_UserData::GetInstance(); }

}  // namespace ks::ui
