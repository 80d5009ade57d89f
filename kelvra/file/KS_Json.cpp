// The JSON document: its tree of branches, the cursor, the writer and files. The parsers are
// in KS_JsonParse.cpp.
#include "file/KS_Json.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <type_traits>
#include <vector>

#include "base/K_LiveSet.h"
#include "base/Logger.h"
#include "file/KS_FileReader.h"
#include "file/KS_FileReaderManager.h"
#include "file/KS_FileWriter.h"
#include "file/KS_FileWriterManager.h"

namespace ks::file {

using ks::base::Logger;

// Members and branches are copied as bytes, and kept small: every parsed value costs a member.
static_assert(std::is_trivially_copyable_v<KSS_Member>);
static_assert(std::is_trivially_copyable_v<KSS_Branch>);
static_assert(std::is_standard_layout_v<KSS_Branch>);
static_assert(offsetof(KSS_Branch, m_NoText) == 0);
static_assert(sizeof(KSS_Member) == (sizeof(void*) == 8 ? 24 : 16));
static_assert(sizeof(KSS_Branch) == (sizeof(void*) == 8 ? 32 : 24));

namespace {

const char kEmpty[] = "";
const char kGetValueString[] = "ks::file::KS_Json::GetValue_string";

// Room of a member block grown by doubling.
uint32_t RoomFor(uint32_t size)
{
    uint32_t room = 4;
    while (room < size)
        room *= 2;
    return room;
}

// "%05d", the name a list member gets from its position, without the cost of a formatted
// print on the common, non-negative path.
void FormatPosition(std::string& out, int32_t number)
{
    if (number < 0 || number > 99999) {
        char text[16];
        std::snprintf(text, sizeof(text), "%05d", number);
        out = text;
        return;
    }
    char text[5];
    for (int i = 4; i >= 0; --i) {
        text[i] = static_cast<char>('0' + number % 10);
        number /= 10;
    }
    out.assign(text, 5);
}

std::string PositionName(int32_t number)
{
    std::string name;
    FormatPosition(name, number);
    return name;
}

// The texts the number setters store: "%d" and "%f".
std::string IntText(int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    return text;
}

std::string FloatText(float value)
{
    char text[512];  // "%f" of FLT_MAX has 46 characters
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
    return text;
}

bool IsNullText(std::string_view text) { return text == "null"; }

}  // namespace

// ---- Tree ----------------------------------------------------------------------------------

KS_Json::KS_Json()
{
    ks::base::K_LiveSet::Enter(this);
    for (int32_t i = 0; i < 2; ++i) {
        m_Roots[i].m_Pool = &m_Pools[i];
        ResetRoot(i);
    }
}

KS_Json::~KS_Json()
{
    ks::base::K_LiveSet::Leave(this);
    FreeTree();
}

// The root record of a pool as a new, empty root.
KSS_Branch* KS_Json::ResetRoot(int32_t pool)
{
    KSS_Branch* root = new (&m_Roots[pool].m_Branch) KSS_Branch();
    root->m_Flags = kOwnsPool;
    return root;
}

// The pool holds nothing but the tree, so emptying it frees every branch at once.
void KS_Json::FreeTree()
{
    m_Root = nullptr;
    m_CurrentBranch = nullptr;
    m_Pools[m_ActivePool].Release();
    ResetRoot(m_ActivePool);
}

void KS_Json::Init() { FreeTree(); }

bool KS_Json::Create()
{
    ReplaceRoot();
    return true;
}

void KS_Json::ReplaceRoot()
{
    FreeTree();
    m_Root = &m_Roots[m_ActivePool].m_Branch;
    m_CurrentBranch = m_Root;
}

KSS_Branch* KS_Json::MakeBranch(JsonTreePool* pool)
{
    void* memory = pool->Record(sizeof(KSS_Branch));
    return memory ? new (memory) KSS_Branch() : nullptr;
}

KSS_Branch* KS_Json::NewBranch()
{
    JsonTreePool* pool = &m_Pools[m_ActivePool];
    void* memory = pool->Record(sizeof(Root));
    if (!memory)
        return nullptr;
    Root* root = new (memory) Root{pool, KSS_Branch()};
    root->m_Branch.m_Flags = kOwnsPool;
    return &root->m_Branch;
}

void KS_Json::FreeBranch(KSS_Branch*) {}

// The pool of the branch's tree, kept by the branch at its top: roots and NewBranch's branches.
JsonTreePool* KS_Json::PoolOf(const KSS_Branch* branch)
{
    while (branch->m_Parent)
        branch = branch->m_Parent;
    if (!(branch->m_Flags & kOwnsPool))
        return nullptr;
    const char* record = reinterpret_cast<const char*>(branch) - offsetof(Root, m_Branch);
    return reinterpret_cast<const Root*>(record)->m_Pool;
}

JsonNameIndex** KS_Json::IndexSlot(const KSS_MemberList& list)
{
    return reinterpret_cast<JsonNameIndex**>(list.m_Data) - 1;
}

// Whether the key is "%05d" of the position.
bool KS_Json::IsPositionName(const char* key, size_t size, uint32_t position)
{
    return PositionOf(key, size) == static_cast<int32_t>(position);
}

// The position whose "%05d" the name is, or -1: five digits, or more without a leading zero.
int32_t KS_Json::PositionOf(const char* name, size_t size)
{
    if (size < 5 || size > 10 || (size > 5 && name[0] == '0'))
        return -1;
    uint64_t position = 0;
    for (size_t i = 0; i < size; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return -1;
        position = position * 10 + static_cast<uint64_t>(name[i] - '0');
    }
    return position > INT32_MAX ? -1 : static_cast<int32_t>(position);
}

// Position of the latest member of that name, or -1. A branch whose keys are all their own
// position names answers from the name alone; a small one is searched from its last member back;
// a large one keeps an index in its member block, made here on the first lookup.
int32_t KS_Json::IndexOf(const KSS_Branch* b, const char* name, size_t size)
{
    const uint32_t count = b->m_list.m_Size;
    if (!(b->m_Flags & kNamedFreely)) {
        const int32_t position = PositionOf(name, size);
        return position >= 0 && static_cast<uint32_t>(position) < count ? position : -1;
    }
    const KSS_Member* members = b->m_list.m_Data;
    if (count > KSS_Branch::kIndexFrom) {
        JsonNameIndex*& index = *IndexSlot(b->m_list);
        if (!index) {
            JsonTreePool* pool = PoolOf(b);
            const size_t bytes = JsonNameIndex::BytesFor(count);
            if (void* memory = pool ? pool->Record(bytes) : nullptr)
                index = JsonNameIndex::Build(memory, bytes, members, count);
        }
        // Without memory for an index the search below still finds the member.
        if (index)
            return index->Find(members, name, size, JsonNameIndex::Hash(name, size));
    }
    for (uint32_t i = count; i-- > 0;)
        if (members[i].m_Key.Equals(name, size))
            return static_cast<int32_t>(i);
    return -1;
}

KSS_Branch* KS_Json::ChildBranch(const KSS_Branch* branch, const char* name, size_t size)
{
    const int32_t position = IndexOf(branch, name, size);
    return position < 0 ? nullptr : branch->m_list.m_Data[position].Child();
}

bool KS_Json::Append(KSS_Branch* b, const KSS_Member& member, JsonTreePool* pool)
{
    KSS_MemberList& list = b->m_list;
    const uint32_t size = list.m_Size;
    const uint32_t room = (b->m_Flags & kRoomyList) ? RoomFor(size) : size;
    if (size == room) {
        if (size >= (1u << 30))
            return false;
        const uint32_t grown = RoomFor(size + 1);
        const size_t head = grown > KSS_Branch::kIndexFrom ? sizeof(JsonNameIndex*) : 0;
        const size_t bytes = head + grown * sizeof(KSS_Member);
        char* block = static_cast<char*>(pool->Record(bytes));
        if (!block)
            return false;
        auto* members = reinterpret_cast<KSS_Member*>(block + head);
        if (size)
            std::memcpy(static_cast<void*>(members), list.m_Data, size * sizeof(KSS_Member));
        if (head)
            *reinterpret_cast<JsonNameIndex**>(block) = size > KSS_Branch::kIndexFrom ? *IndexSlot(list) : nullptr;
        if (list.m_Data) {
            const size_t oldHead = size > KSS_Branch::kIndexFrom ? sizeof(JsonNameIndex*) : 0;
            pool->GiveBack(reinterpret_cast<char*>(list.m_Data) - oldHead, oldHead + room * sizeof(KSS_Member));
        }
        list.m_Data = members;
        b->m_Flags |= kRoomyList;
    }
    list.m_Data[size] = member;
    list.m_Size = size + 1;
    if (!(b->m_Flags & kNamedFreely) && !IsPositionName(member.m_Key.m_Data, member.m_Key.size(), size))
        b->m_Flags |= kNamedFreely;
    ++(member.m_Flags & KSS_Member::kChild ? b->m_BranchCount : b->m_ValueCount);
    if (size + 1 > KSS_Branch::kIndexFrom) {
        JsonNameIndex*& index = *IndexSlot(list);
        // A full index is dropped; the next lookup makes a larger one.
        if (index && !index->Enter(list.m_Data, static_cast<int32_t>(size)))
            index = nullptr;
    }
    return true;
}

// Replaces a value text in place when it fits the room the text has, else in new room of at least
// twice the old, so a value set over and over does not keep taking pool room. The new text may
// overlap the old one.
bool KS_Json::ReplaceValue(KSS_Member& member, const char* text, size_t size, JsonTreePool* pool)
{
    char* stored = const_cast<char*>(member.m_Value.m_Data);  // the bytes are the pool's
    uint32_t room = 0;
    if (member.m_Flags & KSS_Member::kValueRoom)
        std::memcpy(&room, stored - sizeof(room), sizeof(room));
    else
        room = static_cast<uint32_t>(std::min<size_t>(std::strlen(stored), UINT32_MAX - 1));
    // Room 0 may be the shared empty text, which is never written.
    if (room > 0 && size <= room) {
        std::memmove(stored, text, size);
        stored[size] = '\0';
        return true;
    }
    if (size >= UINT32_MAX)
        return false;
    if (size == 0) {
        member.m_Value = KSS_Text{};
        member.m_Flags &= static_cast<uint8_t>(~KSS_Member::kValueRoom);
        return true;
    }
    const uint32_t capacity = static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(size, uint64_t{room} * 2), UINT32_MAX - 1));
    char* block = pool ? pool->Text(sizeof(capacity) + capacity + 1) : nullptr;
    if (!block)
        return false;
    std::memcpy(block, &capacity, sizeof(capacity));
    std::memmove(block + sizeof(capacity), text, size);
    block[sizeof(capacity) + size] = '\0';
    member.m_Value.m_Data = block + sizeof(capacity);
    member.m_Flags |= KSS_Member::kValueRoom;
    return true;
}

// The member a name finds: the latest appended under it. The stored index is a real index into
// m_list, checked against the list itself, so counts changed by scripts cannot lead past its end.
const KSS_Member* KS_Json::FindMember(const char* name, KSS_Branch* branch) const
{
    KSS_Branch* b = Target(branch);
    if (!b || !name)
        return nullptr;
    const int32_t position = IndexOf(b, name, std::strlen(name));
    return position < 0 ? nullptr : &b->m_list[static_cast<size_t>(position)];
}

bool KS_Json::IsExist(const char* name, KSS_Branch* branch) const
{
    KSS_Branch* b = Target(branch);
    return b && name && IndexOf(b, name, std::strlen(name)) >= 0;
}

bool KS_Json::IsExistValue(const char* text) const
{
    if (!m_CurrentBranch || !text)
        return false;
    for (const KSS_Member& member : m_CurrentBranch->m_list)
        if (!member.Child() && member.m_Value == text)
            return true;
    return false;
}

const char* KS_Json::FindValue(const char* name, KSS_Branch* branch) const
{
    static const char kFunction[] = "ks::file::KS_Json::FindValue";
    KSS_Branch* b = Target(branch);
    if (!name)
        return nullptr;
    if (!b) {
        Logger::Report(nullptr, kFunction, "# KS_Json::FindValue  No Target : %s", name);
        return nullptr;
    }
    const int32_t position = IndexOf(b, name, std::strlen(name));
    if (position < 0) {
        Logger::Report(nullptr, kFunction, "# KS_Json::FindValue  m_ListMap No Data : %s", name);
        return nullptr;
    }
    const KSS_Member& member = b->m_list[static_cast<size_t>(position)];
    if (member.Child()) {
        Logger::Report(nullptr, kFunction, "# KS_Json::FindValue  m_list No Data : %s", name);
        return nullptr;
    }
    return member.m_Value.c_str();
}

KSS_Branch* KS_Json::FindBranch(const char* name, KSS_Branch* branch) const
{
    const KSS_Member* member = FindMember(name, branch);
    return member ? member->Child() : nullptr;
}

const char* KS_Json::GetListValue(int32_t position, KSS_Branch* branch) const
{
    KSS_Branch* b = Target(branch);
    if (!b || position < 0 || static_cast<size_t>(position) >= b->m_list.size())
        return kEmpty;
    const KSS_Member& member = b->m_list[static_cast<size_t>(position)];
    if (member.Child() || IsNullText(member.m_Value))
        return kEmpty;
    return member.m_Value.c_str();
}

KSS_Branch* KS_Json::Get_List(int32_t position, KSS_Branch* branch) const
{
    KSS_Branch* b = Target(branch);
    if (!b || position < 0 || static_cast<size_t>(position) >= b->m_list.size())
        return nullptr;
    return b->m_list[static_cast<size_t>(position)].Child();
}

// The value text of a typed read, or null when there is none to read ("null" included).
const char* KS_Json::ValueOrNoTarget(const char* name, KSS_Branch* branch) const
{
    KSS_Branch* b = Target(branch);
    if (!b) {
        Logger::Report(nullptr, kGetValueString, "# KS_Json::GetValue_string  No Target : %s", name ? name : "");
        return nullptr;
    }
    const char* value = FindValue(name, b);
    if (!value || std::strcmp(value, "null") == 0)
        return nullptr;
    return value;
}

int64_t KS_Json::GetValue_int64(const char* name) const
{
    const char* value = ValueOrNoTarget(name, nullptr);
    return value ? ReadInt64(value) : 0;
}

double KS_Json::GetValue_double(const char* name) const
{
    const char* value = ValueOrNoTarget(name, nullptr);
    return value ? ReadDouble(value) : 0.0;
}

float KS_Json::GetValue_float(const char* name, KSS_Branch* branch) const
{
    const char* value = ValueOrNoTarget(name, branch);
    return value ? static_cast<float>(ReadDouble(value)) : 0.0f;
}

bool KS_Json::GetValueByPath(const char* path, std::string& out) const
{
    if (!m_Root || !path)
        return false;
    if (!std::strchr(path, '/')) {
        const char* value = FindValue(path, m_CurrentBranch);
        if (!value)
            return false;
        out = value;
        return true;
    }
    std::vector<std::string> segments(1);
    for (const char* p = path; *p; ++p) {
        if (*p == '/')
            segments.emplace_back();
        else
            segments.back() += *p;
    }
    // A trailing "/" ends the path; it does not add an empty last segment.
    if (segments.size() > 1 && segments.back().empty())
        segments.pop_back();
    KSS_Branch* branch = m_Root;
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
        // A segment that names no branch is skipped; the walk stays where it is.
        if (KSS_Branch* child = FindBranch(segments[i].c_str(), branch))
            branch = child;
    }
    const char* value = FindValue(segments.back().c_str(), branch);
    if (!value)
        return false;
    out = value;
    return true;
}

const char* KS_Json::GetValueByPathText(const char* path) const
{
    // Shared by every document, as callers copy the text at once.
    static std::string s_Text;
    if (!GetValueByPath(path, s_Text))
        return kEmpty;
    return s_Text.c_str();
}

KSS_Branch* KS_Json::CreateBranch(const char* name, KSS_Branch* branch)
{
    KSS_Branch* b = Target(branch);
    if (!b || !name)
        return nullptr;
    // Inside a list every call makes a new branch.
    if (!b->m_IsList) {
        if (KSS_Branch* found = ChildBranch(b, name, std::strlen(name)))
            return found;
    }
    return AppendBranch(b, name);
}

// Appends a member; its texts go to the pool of the branch's tree.
bool KS_Json::AppendMember(KSS_Branch* b, std::string_view key, std::string_view text, KSS_Branch* child,
                           int32_t type)
{
    if (key.size() >= UINT32_MAX || text.size() >= UINT32_MAX) {
        Logger::Report(nullptr, "ks::file::KS_Json::SetValue", "# KS_Json text of 4 GiB or more : %.*s",
                       static_cast<int>(std::min<size_t>(key.size(), 64)), key.data());
        return false;
    }
    JsonTreePool* pool = PoolOf(b);
    if (!pool)
        return false;
    KSS_Member member;
    member.m_Type = type;
    // A position name is the pool's shared text.
    const int32_t position = PositionOf(key.data(), key.size());
    const char* keyText = key.empty()    ? kEmpty
                          : position >= 0 ? pool->PositionName(position)
                                          : pool->CopyText(key.data(), key.size());
    if (!keyText)
        return false;
    member.m_Key.m_Data = keyText;
    if (child) {
        member.m_Value.m_Data = reinterpret_cast<const char*>(child);
        member.m_Flags = KSS_Member::kChild;
    } else if (!text.empty()) {
        member.m_Value.m_Data = pool->CopyText(text.data(), text.size());
        if (!member.m_Value.m_Data)
            return false;
    }
    return Append(b, member, pool);
}

// SetValue without building C strings: replaces the text of a value member of that name (its
// type stays) or appends a new value member.
bool KS_Json::StoreValue(KSS_Branch* b, std::string_view name, int32_t type, std::string_view text)
{
    const int32_t found = IndexOf(b, name.data(), name.size());
    if (found >= 0) {
        KSS_Member& member = b->m_list[static_cast<size_t>(found)];
        if (!member.Child())
            return ReplaceValue(member, text.data(), text.size(), PoolOf(b));
        // As FindValue reports it: the name names a branch, so a value member is appended.
        Logger::Report(nullptr, "ks::file::KS_Json::FindValue", "# KS_Json::FindValue  m_list No Data : %.*s",
                       static_cast<int>(name.size()), name.data());
    }
    return AppendMember(b, name, text, nullptr, type);
}

// The child lives in its parent's pool, as the whole tree does.
KSS_Branch* KS_Json::AppendBranch(KSS_Branch* branch, std::string_view name)
{
    JsonTreePool* pool = PoolOf(branch);
    KSS_Branch* child = pool ? MakeBranch(pool) : nullptr;
    if (!child || !AppendMember(branch, name, {}, child, JSON_BRANCH))
        return nullptr;
    child->m_Parent = branch;
    return child;
}

bool KS_Json::SetValue(const char* name, KSS_Branch* branch, int32_t type, const char* text)
{
    KSS_Branch* b = Target(branch);
    if (!b || !name || !text)
        return false;
    return StoreValue(b, name, type, text);
}

bool KS_Json::AddListValue(KSS_Branch* branch, int32_t type, const char* text)
{
    KSS_Branch* b = Target(branch);
    if (!b || !text)
        return false;
    return AppendMember(b, PositionName(b->m_BranchCount + b->m_ValueCount), text, nullptr, type);
}

bool KS_Json::SetValue_bool(const char* name, bool value, KSS_Branch* branch)
{
    return SetValue(name, branch, JSON_BOOL, value ? "true" : "false");
}

bool KS_Json::SetValue_float(const char* name, float value, KSS_Branch* branch)
{
    return SetValue(name, branch, JSON_FLOAT, FloatText(value).c_str());
}

bool KS_Json::AddListValue_bool(bool value, KSS_Branch* branch)
{
    return AddListValue(branch, JSON_BOOL, value ? "true" : "false");
}

bool KS_Json::AddListValue_float(float value, KSS_Branch* branch)
{
    return AddListValue(branch, JSON_FLOAT, FloatText(value).c_str());
}

// The parent's member key keeps the old name on purpose: lookups use it, the writer the new one.
bool KS_Json::SetBranchName(const char* name, KSS_Branch* branch)
{
    KSS_Branch* b = Target(branch);
    if (!b || !name)
        return false;
    JsonTreePool* pool = PoolOf(b);
    if (!pool)
        return false;
    const size_t size = std::strlen(name);
    if (size >= UINT32_MAX)
        return false;
    JsonTreePool::Name* entry = (b->m_Flags & kRenamed) ? pool->FindName(b) : pool->AddName(b);
    if (!entry)
        return false;
    b->m_Flags |= kRenamed;
    // The new name may be part of the old one. A name that no longer fits takes twice the room.
    if (entry->m_Text && size <= entry->m_Capacity) {
        std::memmove(entry->m_Text, name, size);
        entry->m_Text[size] = '\0';
        return true;
    }
    const uint32_t capacity =
        static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(size, uint64_t{entry->m_Capacity} * 2), UINT32_MAX - 1));
    char* text = pool->Text(size_t{capacity} + 1);
    if (!text)
        return false;
    std::memcpy(text, name, size);
    text[size] = '\0';
    entry->m_Text = text;
    entry->m_Capacity = capacity;
    return true;
}

// A branch's name: the one SetBranchName gave it, else the key of its member in the parent.
const char* KS_Json::NameOf(const KSS_Branch* branch)
{
    if (branch->m_Flags & kRenamed) {
        JsonTreePool* pool = PoolOf(branch);
        if (const JsonTreePool::Name* name = pool ? pool->FindName(branch) : nullptr)
            return name->m_Text;
    }
    if (branch->m_Parent)
        for (const KSS_Member& member : branch->m_Parent->m_list)
            if (member.Child() == branch)
                return member.m_Key.c_str();
    return kEmpty;
}

bool KS_Json::SetArray(bool flag, KSS_Branch* branch)
{
    KSS_Branch* b = Target(branch);
    if (!b)
        return false;
    b->m_IsList = flag;
    return true;
}

bool KS_Json::Is_List(KSS_Branch* branch) const
{
    KSS_Branch* b = Target(branch);
    return b && b->m_IsList;
}

int32_t KS_Json::Get_ListCount(KSS_Branch* branch) const
{
    KSS_Branch* b = Target(branch);
    return b ? static_cast<int32_t>(b->m_list.size()) : 0;
}

namespace {

// The number of a numbered member's key (prefix, a number as "%d" writes it, one of the
// suffixes), or -1.
int32_t NumberOf(const char* key, const char* prefix, size_t skip, std::initializer_list<const char*> suffixes)
{
    if (skip && std::strncmp(key, prefix, skip) != 0)
        return -1;
    const char* digits = key + skip;
    size_t length = 0;
    int64_t number = 0;
    while (length <= 10 && digits[length] >= '0' && digits[length] <= '9')
        number = number * 10 + (digits[length++] - '0');
    // "%d" writes no leading zero and no plus sign.
    if (length == 0 || length > 10 || (length > 1 && digits[0] == '0') || number > INT32_MAX)
        return -1;
    for (const char* suffix : suffixes)
        if (std::strcmp(digits + length, suffix ? suffix : "") == 0)
            return static_cast<int32_t>(number);
    return -1;
}

}  // namespace

int32_t KS_Json::HighestNumbered(const char* prefix, std::initializer_list<const char*> suffixes,
                                 KSS_Branch* branch) const
{
    const KSS_Branch* b = Target(branch);
    if (!b)
        return -1;
    const size_t skip = prefix ? std::strlen(prefix) : 0;
    int32_t highest = -1;
    for (const KSS_Member& member : b->m_list)
        highest = std::max(highest, NumberOf(member.m_Key.c_str(), prefix, skip, suffixes));
    return highest;
}

std::vector<KSS_Numbered> KS_Json::NumberedMembers(int32_t count, const char* function, const char* prefix,
                                                    std::initializer_list<const char*> suffixes,
                                                    KSS_Branch* branch) const
{
    std::vector<KSS_Numbered> visit;
    const KSS_Branch* b = Target(branch);
    if (!b || count <= 0)
        return visit;
    const size_t skip = prefix ? std::strlen(prefix) : 0;
    int32_t highest = -1;
    for (const KSS_Member& member : b->m_list) {
        const int32_t number = NumberOf(member.m_Key.c_str(), prefix, skip, suffixes);
        highest = std::max(highest, number);
        if (number >= 0 && number < count)
            visit.push_back(KSS_Numbered{number, 0, true});
    }
    const auto byNumber = [](const KSS_Numbered& x, const KSS_Numbered& y) { return x.m_Number < y.m_Number; };
    const auto same = [](const KSS_Numbered& x, const KSS_Numbered& y) { return x.m_Number == y.m_Number; };
    std::sort(visit.begin(), visit.end(), byNumber);
    visit.erase(std::unique(visit.begin(), visit.end(), same), visit.end());
    // Members past count still make the numbers below it up to count missing ones.
    const int32_t end = static_cast<int32_t>(std::min<int64_t>(count, int64_t{highest} + 1));
    if (visit.empty() ? end > 0 : visit.back().m_Number + 1 < end)
        visit.push_back(KSS_Numbered{end, 0, false});
    int32_t next = 0;
    for (KSS_Numbered& entry : visit) {
        entry.m_Missing = entry.m_Number - next;
        if (entry.m_Missing > 0)
            Logger::Report(nullptr, function, "# Count %d : no member %d to %d", count, next, entry.m_Number - 1);
        next = entry.m_Number + 1;
    }
    if (end < count)
        Logger::Report(nullptr, function, "# Count %d : no member from %d on", count, end);
    return visit;
}

void KS_Json::GotoTop() { m_CurrentBranch = m_Root; }

void KS_Json::GotoParent()
{
    if (m_CurrentBranch)
        m_CurrentBranch = m_CurrentBranch->m_Parent;
}

bool KS_Json::GotoBranch(const char* name)
{
    if (!m_CurrentBranch)
        return false;
    KSS_Branch* child = FindBranch(name, m_CurrentBranch);
    if (!child)
        return false;
    m_CurrentBranch = child;
    return true;
}

bool KS_Json::GotoFirstBranch()
{
    if (!m_CurrentBranch)
        return false;
    for (const KSS_Member& member : m_CurrentBranch->m_list) {
        if (KSS_Branch* child = member.Child()) {
            m_CurrentBranch = child;
            return true;
        }
    }
    return false;
}

bool KS_Json::GotoNextBranch()
{
    if (!m_CurrentBranch || !m_CurrentBranch->m_Parent)
        return false;
    bool passed = false;
    for (const KSS_Member& member : m_CurrentBranch->m_Parent->m_list) {
        KSS_Branch* child = member.Child();
        if (!child)
            continue;
        if (passed) {
            m_CurrentBranch = child;
            return true;
        }
        passed = child == m_CurrentBranch;
    }
    return false;
}

bool KS_Json::SetCurrentBranch(KSS_Branch* branch)
{
    m_CurrentBranch = branch;
    return true;
}

const char* KS_Json::GetCurrentBranchName() const
{
    return m_CurrentBranch ? NameOf(m_CurrentBranch) : kEmpty;
}

KSS_Branch* KS_Json::Get_Branch(const char* name, KSS_Branch* branch) const { return FindBranch(name, branch); }

bool KS_Json::Get_bool(const char* name, KSS_Branch* branch) const
{
    const char* value = ValueOrNoTarget(name, branch);
    return value && std::strcmp(value, "true") == 0;
}

const char* KS_Json::Get_char(const char* name, KSS_Branch* branch) const
{
    const char* value = ValueOrNoTarget(name, branch);
    return value ? value : kEmpty;
}

int32_t KS_Json::Get_int(const char* name, KSS_Branch* branch) const
{
    const char* value = ValueOrNoTarget(name, branch);
    return value ? ReadInt32(value) : 0;
}

float KS_Json::Get_float(const char* name, KSS_Branch* branch) const { return GetValue_float(name, branch); }

KSS_Branch* KS_Json::Add_Branch(const char* name, KSS_Branch* branch) { return CreateBranch(name, branch); }

bool KS_Json::Set_bool(const char* name, bool value, KSS_Branch* branch)
{
    return SetValue_bool(name, value, branch);
}

bool KS_Json::Set_char(const char* name, const char* text, KSS_Branch* branch)
{
    return SetValue(name, branch, JSON_STRING, text);
}

bool KS_Json::Set_int(const char* name, int32_t value, KSS_Branch* branch)
{
    return SetValue(name, branch, JSON_NUMBER, IntText(value).c_str());
}

bool KS_Json::Set_float(const char* name, float value, KSS_Branch* branch)
{
    return SetValue_float(name, value, branch);
}

bool KS_Json::GetList_bool(int32_t index, KSS_Branch* branch) const
{
    return Get_bool(PositionName(index).c_str(), branch);
}

const char* KS_Json::GetList_char(int32_t index, KSS_Branch* branch) const
{
    return Get_char(PositionName(index).c_str(), branch);
}

int32_t KS_Json::GetList_int(int32_t index, KSS_Branch* branch) const
{
    return Get_int(PositionName(index).c_str(), branch);
}

float KS_Json::GetList_float(int32_t index, KSS_Branch* branch) const
{
    return Get_float(PositionName(index).c_str(), branch);
}

bool KS_Json::AddList_bool(bool value, KSS_Branch* branch) { return AddListValue_bool(value, branch); }

bool KS_Json::AddList_char(const char* text, KSS_Branch* branch)
{
    return AddListValue(branch, JSON_STRING, text);
}

bool KS_Json::AddList_int(int32_t value, KSS_Branch* branch)
{
    return AddListValue(branch, JSON_NUMBER, IntText(value).c_str());
}

bool KS_Json::AddList_float(float value, KSS_Branch* branch) { return AddListValue_float(value, branch); }

// ---- Numbers -------------------------------------------------------------------------------
// A scanner of our own: the runtime's readers also take "inf", "nan" and hexadecimal, and
// overflow atoi into undefined behaviour.

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Past leading white space and an optional sign; every reader starts so.
const char* SkipSpaceAndSign(const char* text, bool& negative)
{
    while (IsSpace(*text))
        ++text;
    negative = *text == '-';
    if (*text == '+' || *text == '-')
        ++text;
    return text;
}

}  // namespace

int32_t KS_Json::DetectValueType(const char* text) { return text ? DetectType(text, std::strlen(text)) : JSON_STRING; }

// The type of a text of `size` bytes, none of them NUL: read as if the text ended in one.
int32_t KS_Json::DetectType(const char* text, size_t size)
{
    const auto at = [text, size](size_t i) { return i < size ? text[i] : '\0'; };
    size_t p = 0;
    while (IsSpace(at(p)))
        ++p;
    if (at(p) == '+' || at(p) == '-')
        ++p;
    // A decimal number from the start, whatever follows it ("0x1A" reads as 0).
    if (IsDigit(at(p)))
        return JSON_NUMBER;
    if (at(p) == '.' && IsDigit(at(p + 1)))
        return JSON_NUMBER;
    if (std::string_view(text, size) == "true" || std::string_view(text, size) == "false")
        return JSON_BOOL;
    return JSON_STRING;
}

int64_t KS_Json::ReadInt64(const char* text)
{
    if (!text)
        return 0;
    bool negative = false;
    const char* p = SkipSpaceAndSign(text, negative);
    const uint64_t limit = negative ? (uint64_t{1} << 63) : (uint64_t{1} << 63) - 1;
    uint64_t value = 0;
    for (; IsDigit(*p); ++p) {
        const uint64_t digit = static_cast<uint64_t>(*p - '0');
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    if (!negative)
        return static_cast<int64_t>(value);
    return value == (uint64_t{1} << 63) ? INT64_MIN : -static_cast<int64_t>(value);
}

int32_t KS_Json::ReadInt32(const char* text)
{
    const int64_t value = ReadInt64(text);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

double KS_Json::ReadDouble(const char* text)
{
    if (!text)
        return 0.0;
    const char* start = text;
    while (IsSpace(*start))
        ++start;
    bool negative = false;
    const char* p = SkipSpaceAndSign(start, negative);
    const char* digits = p;
    while (IsDigit(*p))
        ++p;
    const bool hasInteger = p != digits;
    bool hasFraction = false;
    if (*p == '.') {
        const char* f = p + 1;
        while (IsDigit(*f))
            ++f;
        hasFraction = f != p + 1;
        if (hasInteger || hasFraction)
            p = f;
    }
    if (!hasInteger && !hasFraction)
        return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-')
            ++e;
        if (IsDigit(*e)) {
            while (IsDigit(*e))
                ++e;
            p = e;
        }
    }
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(digits, p, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Only decimal bytes reach here, so the runtime gives the usual infinity or zero.
        return std::strtod(std::string(start, p).c_str(), nullptr);
    }
    return negative ? -value : value;
}

// ---- Writer --------------------------------------------------------------------------------

namespace {

// Texts are written as they are, except that a double quote always ends up escaped and the
// closing quote never does: the run of backslashes before each quote is made odd, and the run at
// the end even. Reading back then keeps the document's structure, and a second save changes nothing.
void AppendQuotedText(std::string& out, std::string_view text)
{
    out += '"';
    if (text.find('"') == std::string_view::npos && (text.empty() || text.back() != '\\')) {
        out += text;
    } else {
        size_t run = 0;
        for (const char c : text) {
            if (c == '\\') {
                ++run;
            } else {
                if (c == '"' && run % 2 == 0)
                    out += '\\';
                run = 0;
            }
            out += c;
        }
        if (run % 2 != 0)
            out += '\\';
    }
    out += '"';
}

// Outside quotes the parsers drop white space and read these bytes as structure, so a number or
// bool whose text holds one (a launcher's name typed as a number on load) would not come back.
struct StructureBytes {
    bool m_Is[256] = {};
    constexpr StructureBytes()
    {
        for (const char c : {'{', '}', '[', ']', ',', ':', '"', ' ', '\r', '\n', '\t'})
            m_Is[static_cast<unsigned char>(c)] = true;
    }
};
constexpr StructureBytes kStructure;

bool ReadsBackBare(std::string_view text)
{
    for (const char c : text)
        if (kStructure.m_Is[static_cast<unsigned char>(c)])
            return false;
    return true;
}

void AppendValue(std::string& out, const KSS_Member& member)
{
    const std::string_view text = member.m_Value;
    if (IsNullText(text)) {
        out += "null";
    } else if (member.m_Type >= 0 && member.m_Type <= 4 && ReadsBackBare(text)) {
        out += text;
    } else if (member.m_Type >= 0 && member.m_Type <= 5) {
        AppendQuotedText(out, text);
    }
}

}  // namespace

void KS_Json::WriteBranch(std::string& out, const KSS_Branch* branch, bool top, int32_t depth)
{
    WriteNamed(out, branch, top ? kEmpty : NameOf(branch), top, depth);
}

void KS_Json::WriteNamed(std::string& out, const KSS_Branch* branch, const char* name, bool top, int32_t depth)
{
    const bool list = branch->m_IsList;
    const bool hasMembers = !branch->m_list.empty();
    if (!top) {
        if (*name)
            WriteKey(out, name);
        out += list ? '[' : '{';
        if (!list && hasMembers)
            out += "\r\n";
    }
    bool first = true;
    for (const KSS_Member& member : branch->m_list) {
        if (!first)
            out += list ? "," : ",\r\n";
        first = false;
        const KSS_Branch* child = member.Child();
        // A renamed child is written with its new name; any other with its key.
        const char* childName = child && (child->m_Flags & kRenamed) ? NameOf(child) : member.m_Key.c_str();
        if (list) {
            if (child) {
                out += "\r\n";
                out.append(static_cast<size_t>(depth), '\t');
                WriteNamed(out, child, childName, false, depth + 1);
            } else {
                AppendValue(out, member);
            }
        } else {
            out.append(static_cast<size_t>(depth), '\t');
            WriteMember(out, member, depth);
        }
    }
    if (!top) {
        if (!list && hasMembers) {
            out += "\r\n";
            out.append(static_cast<size_t>(depth - 1), '\t');
        }
        out += list ? ']' : '}';
    }
}

void KS_Json::WriteMember(std::string& out, const KSS_Member& member, int32_t depth)
{
    if (const KSS_Branch* child = member.Child()) {
        // A renamed child is written with its new name; any other with its key.
        WriteNamed(out, child, (child->m_Flags & kRenamed) ? NameOf(child) : member.m_Key.c_str(), false, depth + 1);
        return;
    }
    WriteKey(out, member.m_Key);
    AppendValue(out, member);
}

void KS_Json::WriteKey(std::string& out, std::string_view key)
{
    AppendQuotedText(out, key);
    out += ':';
}

const char* KS_Json::GetJSONString() { return m_Root ? GetJSONString_Branch(m_Root) : nullptr; }

const char* KS_Json::GetJSONString_Branch(KSS_Branch* branch)
{
    if (!branch)
        return nullptr;
    m_Text.clear();
    m_Text += branch->m_IsList ? "[\r\n" : "{\r\n";
    WriteBranch(m_Text, branch, true, 1);
    m_Text += branch->m_IsList ? "\r\n]" : "\r\n}";
    return m_Text.c_str();
}

// ---- Files ---------------------------------------------------------------------------------

namespace {

// A whole file through a pooled reader: pack front first, MKZ containers inflated. The text is
// the buffer up to its first NUL; it is only valid until the reader goes back to its pool.
class FileText {
public:
    explicit FileText(const char* path)
        : m_Readers(KS_FileReaderManager::GetInstance()), m_Reader(m_Readers ? m_Readers->New() : nullptr)
    {
        m_Read = m_Reader && m_Reader->Create(path);
    }
    ~FileText()
    {
        if (m_Reader)
            m_Readers->Release(m_Reader);
    }
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;

    bool IsRead() const { return m_Read; }
    const char* Data() const { return m_Reader->GetSize() ? reinterpret_cast<const char*>(m_Reader->GetBuffer()) : kEmpty; }
    size_t Bytes() const { return m_Reader->GetSize(); }

private:
    KS_FileReaderManager* m_Readers;
    KS_FileReader* m_Reader;
    bool m_Read = false;
};

}  // namespace

bool KS_Json::LoadFile(const char* path)
{
    if (!path)
        return false;
    Logger::Report(nullptr, "ks::file::KS_Json::LoadFile", "KS_Json::LoadFile :  %s", path);
    FileText text(path);
    if (!text.IsRead())
        return false;
    return ParseRoot(text.Data(), TextLength(text.Data(), text.Bytes()), Rules::Scope, JsonEscapes::Keep);
}

bool KS_Json::LoadFileName(const char* path)
{
    if (!path)
        return false;
    {
        FileText text(path);
        if (!text.IsRead())
            return false;
        m_Text.assign(text.Data(), TextLength(text.Data(), text.Bytes()));
    }
    return ParseText(m_Text.c_str());
}

// A pooled writer with a fresh buffer, closed here so that its result is known.
bool KS_Json::WriteFileText(const char* path, const std::string& text)
{
    KS_FileWriterManager* writers = KS_FileWriterManager::GetInstance();
    KS_FileWriter* writer = writers ? writers->New() : nullptr;
    if (!writer)
        return false;
    bool written = writer->Create(path);
    if (written) {
        writer->WriteString(text.c_str());
        written = writer->MakeBackup();
    }
    writers->Release(writer);
    return written;
}

bool KS_Json::SaveFileName(const char* path)
{
    if (!path || !m_Root)
        return false;
    GetJSONString_Branch(m_Root);
    return WriteFileText(path, m_Text);
}

}  // namespace ks::file
