// The JSON document: its tree of branches, the cursor, and the text format both ways.
#include "file/KS_Json.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <type_traits>

#include "base/Logger.h"
#include "file/KS_FileReader.h"
#include "file/KS_FileReaderManager.h"
#include "file/KS_FileWriter.h"
#include "file/KS_FileWriterManager.h"

namespace ks::file {

using ks::base::Logger;

namespace {

const char kEmpty[] = "";
const char kGetValueString[] = "ks::file::KS_Json::GetValue_string";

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

// Index of the latest member of that name, or -1. The result is always a real index.
int32_t IndexOf(const KSS_Branch* b, std::string_view name)
{
    const auto& map = b->m_ListMap;
    if (map.empty()) {
        for (size_t i = b->m_list.size(); i-- > 0;) {
            if (b->m_list[i].m_Key == name)
                return static_cast<int32_t>(i);
        }
        return -1;
    }
    // Position names come in rising order, so a new one lies past the last name.
    if (name > map.rbegin()->first)
        return -1;
    const auto it = map.find(name);
    if (it == map.end() || it->second < 0 || static_cast<size_t>(it->second) >= b->m_list.size())
        return -1;
    return it->second;
}

// Records the member just appended at `position` under its name. The map's names are the
// members' key texts, which stay where they are for the life of the tree.
void Remember(KSS_Branch* b, int32_t position)
{
    auto& map = b->m_ListMap;
    if (!map.empty()) {
        map.insert_or_assign(map.end(), std::string_view(b->m_list[static_cast<size_t>(position)].m_Key), position);
        return;
    }
    if (b->m_list.size() <= KSS_Branch::kIndexFrom)
        return;
    for (size_t i = 0; i < b->m_list.size(); ++i)
        map.insert_or_assign(map.end(), std::string_view(b->m_list[i].m_Key), static_cast<int32_t>(i));
}

// A NUL-terminated copy of the text in the pool, with room for `capacity` bytes.
KSS_Text CopyText(std::pmr::memory_resource* pool, std::string_view text, uint32_t capacity)
{
    char* data = static_cast<char*>(pool->allocate(size_t{capacity} + 1, 1));
    std::memcpy(data, text.data(), text.size());
    data[text.size()] = '\0';
    return KSS_Text{data, static_cast<uint32_t>(text.size()), capacity};
}

// A copy of the text in the pool; the empty text takes no room.
bool MakeText(KSS_Text& out, std::pmr::memory_resource* pool, std::string_view text)
{
    if (text.size() >= UINT32_MAX)
        return false;
    out = text.empty() ? KSS_Text{} : CopyText(pool, text, static_cast<uint32_t>(text.size()));
    return true;
}

// Replaces a stored text, in place when the new one fits, so a value set over and over does
// not keep taking pool room; room grows by doubling. The new text may overlap the old one.
bool ReplaceText(KSS_Text& stored, std::pmr::memory_resource* pool, std::string_view text)
{
    if (stored.m_Capacity > 0 && text.size() <= stored.m_Capacity) {
        char* data = const_cast<char*>(stored.m_Data);  // the bytes are the pool's
        std::memmove(data, text.data(), text.size());
        data[text.size()] = '\0';
        stored.m_Size = static_cast<uint32_t>(text.size());
        return true;
    }
    if (text.size() >= UINT32_MAX)
        return false;
    if (text.empty()) {
        stored = KSS_Text{};
        return true;
    }
    const size_t capacity = std::min<size_t>(std::max<size_t>(text.size(), size_t{stored.m_Capacity} * 2), UINT32_MAX - 1);
    stored = CopyText(pool, text, static_cast<uint32_t>(capacity));
    return true;
}

}  // namespace

// ---- Storage -------------------------------------------------------------------------------

namespace {

// Blocks grow from one page to 64 KB. Past that they would be mapped apart from the heap and
// come back unmapped, and a parse would spend most of its time on the first touch of each page.
constexpr size_t kFirstBlockBytes = 4096;
constexpr size_t kLargestBlockBytes = size_t{64} << 10;

void* AlignUp(void* at, size_t alignment)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(at);
    return reinterpret_cast<void*>((address + alignment - 1) & ~(uintptr_t{alignment} - 1));
}

}  // namespace

void* KS_Json::TreePool::do_allocate(size_t bytes, size_t alignment)
{
    if (m_Cursor) {
        char* at = static_cast<char*>(AlignUp(m_Cursor, alignment));
        if (at <= m_End && bytes <= static_cast<size_t>(m_End - at)) {
            m_Cursor = at + bytes;
            return at;
        }
    }
    const size_t need = bytes + alignment;
    if (m_Used && need > kLargestBlockBytes / 4) {
        // A large request gets a block of its own behind the one being filled, which keeps its room.
        Block* block = new (::operator new(sizeof(Block) + need)) Block{m_Used->m_Next, need};
        m_Used->m_Next = block;
        return AlignUp(block + 1, alignment);
    }
    const size_t size = std::max(need, m_NextSize ? m_NextSize : kFirstBlockBytes);
    m_NextSize = std::min(std::max(size, m_NextSize) * 2, kLargestBlockBytes);
    m_Used = new (::operator new(sizeof(Block) + size)) Block{m_Used, size};
    char* at = static_cast<char*>(AlignUp(m_Used + 1, alignment));
    m_Cursor = at + bytes;
    m_End = reinterpret_cast<char*>(m_Used + 1) + size;
    return at;
}

void KS_Json::TreePool::do_deallocate(void* memory, size_t bytes, size_t)
{
    if (static_cast<char*>(memory) + bytes == m_Cursor)
        m_Cursor = static_cast<char*>(memory);
}

void KS_Json::TreePool::Release()
{
    // Oldest first: the heap frees a run of blocks in the order it handed them out far faster.
    Block* oldest = nullptr;
    while (m_Used) {
        Block* next = m_Used->m_Next;
        m_Used->m_Next = oldest;
        oldest = m_Used;
        m_Used = next;
    }
    while (oldest) {
        Block* next = oldest->m_Next;
        ::operator delete(oldest);
        oldest = next;
    }
    m_Cursor = nullptr;
    m_End = nullptr;
    m_NextSize = 0;
}

// Members are copied as bytes when a list grows or a parsed list is laid down.
static_assert(std::is_trivially_copyable_v<KSS_Member>);
static_assert(sizeof(KSS_Member) <= 48);

void KSS_MemberList::push_back(const KSS_Member& member, std::pmr::memory_resource* pool)
{
    if (m_Size == m_Capacity) {
        // The pool runs out long before the count would: a member takes 48 bytes.
        const size_t capacity = m_Capacity ? size_t{m_Capacity} * 2 : 4;
        auto* data = static_cast<KSS_Member*>(pool->allocate(capacity * sizeof(KSS_Member), alignof(KSS_Member)));
        if (m_Size)
            std::memcpy(static_cast<void*>(data), m_Data, m_Size * sizeof(KSS_Member));
        if (m_Data)
            pool->deallocate(m_Data, m_Capacity * sizeof(KSS_Member), alignof(KSS_Member));
        m_Data = data;
        m_Capacity = static_cast<uint32_t>(capacity);
    }
    new (&m_Data[m_Size]) KSS_Member(member);
    ++m_Size;
}

void KSS_MemberList::assign(const KSS_Member* members, size_t count, std::pmr::memory_resource* pool)
{
    if (count > m_Capacity) {
        if (m_Data)
            pool->deallocate(m_Data, m_Capacity * sizeof(KSS_Member), alignof(KSS_Member));
        m_Data = static_cast<KSS_Member*>(pool->allocate(count * sizeof(KSS_Member), alignof(KSS_Member)));
        m_Capacity = static_cast<uint32_t>(count);
    }
    if (count)
        std::memcpy(static_cast<void*>(m_Data), members, count * sizeof(KSS_Member));
    m_Size = static_cast<uint32_t>(count);
}

void KSS_MemberList::swap(KSS_MemberList& other)
{
    std::swap(m_Data, other.m_Data);
    std::swap(m_Size, other.m_Size);
    std::swap(m_Capacity, other.m_Capacity);
}

void KSS_MemberList::release(std::pmr::memory_resource* pool)
{
    if (m_Data)
        pool->deallocate(m_Data, m_Capacity * sizeof(KSS_Member), alignof(KSS_Member));
    *this = KSS_MemberList();
}

// ---- Tree ----------------------------------------------------------------------------------

KS_Json::~KS_Json() { FreeTree(); }

// The pool holds nothing but the tree, so emptying it frees every branch at once.
void KS_Json::FreeTree()
{
    m_Root = nullptr;
    m_CurrentBranch = nullptr;
    m_Pools[m_ActivePool].Release();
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
    m_Root = NewBranch();
    m_CurrentBranch = m_Root;
}

KSS_Branch* KS_Json::NewBranch()
{
    std::pmr::memory_resource* pool = &m_Pools[m_ActivePool];
    void* memory = pool->allocate(sizeof(KSS_Branch), alignof(KSS_Branch));
    return new (memory) KSS_Branch(pool);
}

void KS_Json::FreeBranch(KSS_Branch* branch)
{
    if (!branch)
        return;
    for (KSS_Member& member : branch->m_list)
        FreeBranch(member.m_Child);
    std::pmr::memory_resource* pool = branch->Pool();
    branch->~KSS_Branch();
    pool->deallocate(branch, sizeof(KSS_Branch), alignof(KSS_Branch));
}

// The member a name finds: the latest appended under it. The stored index is a real index into
// m_list, checked against the list itself, so counts changed by scripts cannot lead past its end.
const KSS_Member* KS_Json::FindMember(const char* name, KSS_Branch* branch) const
{
    KSS_Branch* b = Target(branch);
    if (!b || !name)
        return nullptr;
    const int32_t position = IndexOf(b, name);
    return position < 0 ? nullptr : &b->m_list[static_cast<size_t>(position)];
}

bool KS_Json::IsExist(const char* name, KSS_Branch* branch) const
{
    KSS_Branch* b = Target(branch);
    return b && name && IndexOf(b, name) >= 0;
}

bool KS_Json::IsExistValue(const char* text) const
{
    if (!m_CurrentBranch || !text)
        return false;
    for (const KSS_Member& member : m_CurrentBranch->m_list)
        if (!member.m_Child && member.m_Value == text)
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
    const int32_t position = IndexOf(b, name);
    if (position < 0) {
        Logger::Report(nullptr, kFunction, "# KS_Json::FindValue  m_ListMap No Data : %s", name);
        return nullptr;
    }
    const KSS_Member& member = b->m_list[static_cast<size_t>(position)];
    if (member.m_Child) {
        Logger::Report(nullptr, kFunction, "# KS_Json::FindValue  m_list No Data : %s", name);
        return nullptr;
    }
    return member.m_Value.c_str();
}

KSS_Branch* KS_Json::FindBranch(const char* name, KSS_Branch* branch) const
{
    const KSS_Member* member = FindMember(name, branch);
    return member ? member->m_Child : nullptr;
}

const char* KS_Json::GetListValue(int32_t position, KSS_Branch* branch) const
{
    KSS_Branch* b = Target(branch);
    if (!b || position < 0 || static_cast<size_t>(position) >= b->m_list.size())
        return kEmpty;
    const KSS_Member& member = b->m_list[static_cast<size_t>(position)];
    if (member.m_Child || IsNullText(member.m_Value))
        return kEmpty;
    return member.m_Value.c_str();
}

KSS_Branch* KS_Json::Get_List(int32_t position, KSS_Branch* branch) const
{
    KSS_Branch* b = Target(branch);
    if (!b || position < 0 || static_cast<size_t>(position) >= b->m_list.size())
        return nullptr;
    return b->m_list[static_cast<size_t>(position)].m_Child;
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
        if (KSS_Branch* found = ChildBranch(b, name))
            return found;
    }
    return AppendBranch(b, name);
}

// Appends a member and records it under its key; its texts go to the branch's pool, the list
// grows in `lists` (the parser's own lists while a scope is read).
bool KS_Json::AppendMember(KSS_Branch* b, std::string_view key, std::string_view text, KSS_Branch* child,
                           int32_t type, std::pmr::memory_resource* lists)
{
    std::pmr::memory_resource* pool = b->Pool();
    KSS_Member member;
    if (!MakeText(member.m_Key, pool, key) || !MakeText(member.m_Value, pool, text)) {
        Logger::Report(nullptr, "ks::file::KS_Json::SetValue", "# KS_Json text of 4 GiB or more : %.*s",
                       static_cast<int>(std::min<size_t>(key.size(), 64)), key.data());
        return false;
    }
    member.m_Child = child;
    member.m_Type = type;
    const int32_t position = static_cast<int32_t>(b->m_list.size());
    b->m_list.push_back(member, lists ? lists : pool);
    Remember(b, position);
    ++(child ? b->m_BranchCount : b->m_ValueCount);
    return true;
}

// SetValue for the parser, without building C strings: replaces the text of a value member of
// that name (its type stays) or appends a new value member.
bool KS_Json::StoreValue(KSS_Branch* b, std::string_view name, int32_t type, std::string_view text,
                         std::pmr::memory_resource* lists)
{
    const int32_t found = IndexOf(b, name);
    if (found >= 0) {
        KSS_Member& member = b->m_list[static_cast<size_t>(found)];
        if (!member.m_Child)
            return ReplaceText(member.m_Value, b->Pool(), text);
        // As FindValue reports it: the name names a branch, so a value member is appended.
        Logger::Report(nullptr, "ks::file::KS_Json::FindValue", "# KS_Json::FindValue  m_list No Data : %.*s",
                       static_cast<int>(name.size()), name.data());
    }
    return AppendMember(b, name, text, nullptr, type, lists);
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
    return AppendMember(b, PositionName(b->m_BranchCount + b->m_ValueCount), text, nullptr, type, nullptr);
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

bool KS_Json::SetBranchName(const char* name, KSS_Branch* branch)
{
    KSS_Branch* b = Target(branch);
    if (!b || !name)
        return false;
    // The parent's member key and name map keep the old name on purpose: lookups use it.
    return ReplaceText(b->m_Name, b->Pool(), name);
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
        if (member.m_Child) {
            m_CurrentBranch = member.m_Child;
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
        if (!member.m_Child)
            continue;
        if (passed) {
            m_CurrentBranch = member.m_Child;
            return true;
        }
        passed = member.m_Child == m_CurrentBranch;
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
    return m_CurrentBranch ? m_CurrentBranch->m_Name.c_str() : kEmpty;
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

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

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

int32_t KS_Json::DetectValueType(const char* text)
{
    if (!text)
        return JSON_STRING;
    bool negative = false;
    const char* p = SkipSpaceAndSign(text, negative);
    if (IsDigit(*p)) {
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && IsHexDigit(p[2]))
            return JSON_STRING;
        return JSON_NUMBER;
    }
    if (*p == '.' && IsDigit(p[1]))
        return JSON_NUMBER;
    if (std::strcmp(text, "true") == 0 || std::strcmp(text, "false") == 0)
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

// ---- Parsers -------------------------------------------------------------------------------

struct KS_Json::ParseState {
    const char* m_Text;
    size_t m_Size;
    Rules m_Rules;
    JsonEscapes m_Escapes;
    int32_t m_Depth = 0;
    bool m_TooDeep = false;
    // Key and value text of each open scope; kept between scopes so their capacity is reused.
    std::vector<std::string> m_Keys;
    std::vector<std::string> m_Values;
    // Member lists being filled, one per open scope, on the heap; a finished scope's members are
    // copied into a block of exactly their size in the tree's pool, so the tree holds no spare room.
    std::vector<KSS_MemberList> m_Lists;
    std::pmr::memory_resource* m_ListPool = std::pmr::new_delete_resource();

    ~ParseState()
    {
        for (KSS_MemberList& list : m_Lists)
            list.release(m_ListPool);
    }
};

namespace {

// Bytes that end a run of ordinary bytes outside quotes.
struct OutsideTable {
    bool m_Stop[256] = {};
    OutsideTable()
    {
        for (unsigned char c : std::string("{}[],:\" \r\n\t"))
            m_Stop[c] = true;
    }
};
const OutsideTable kOutside;

void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool ReadHex4(const char* t, size_t n, size_t pos, uint32_t& code)
{
    if (pos + 4 > n)
        return false;
    code = 0;
    for (size_t i = pos; i < pos + 4; ++i) {
        const char c = t[i];
        uint32_t digit;
        if (IsDigit(c))
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return false;
        code = code * 16 + digit;
    }
    return true;
}

// The byte a one-letter escape stands for, or 0 when the letter is not one.
char EscapedByte(char c)
{
    switch (c) {
    case '"':
    case '\\':
    case '/':
        return c;
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return 0;
    }
}

// A standard JSON escape whose letter is at t[pos]; returns the position after it. Escapes that
// are not standard, malformed "\u" and "\u0000" (a NUL would cut the text) stay as written.
size_t DecodeEscape(const char* t, size_t n, size_t pos, std::string& out)
{
    const char c = t[pos];
    if (const char byte = EscapedByte(c)) {
        out += byte;
        return pos + 1;
    }
    switch (c) {
    case 'u': {
        uint32_t code = 0;
        if (!ReadHex4(t, n, pos + 1, code) || code == 0)
            break;
        size_t next = pos + 5;
        if (code >= 0xD800 && code <= 0xDBFF) {
            uint32_t low = 0;
            if (next + 1 < n && t[next] == '\\' && t[next + 1] == 'u' && ReadHex4(t, n, next + 2, low) &&
                low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                next += 6;
            } else {
                code = 0xFFFD;
            }
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        AppendUtf8(out, code);
        return next;
    }
    default:
        break;
    }
    out += '\\';
    out += c;
    return pos + 1;
}


}  // namespace

bool KS_Json::ParseString(const char* text, JsonEscapes escapes)
{
    if (!text)
        return false;
    return ParseText(text, escapes);
}

bool KS_Json::ParseText(const char* text, JsonEscapes escapes)
{
    if (!text)
        return false;
    return ParseRoot(text, Rules::New, escapes);
}

// Replaces the tree by the text's. ParseText takes the root's kind from the first "{" or "[";
// LoadFile reads from the first "{" into an object root.
bool KS_Json::ParseRoot(const char* text, Rules rules, JsonEscapes escapes)
{
    // The text may be a value of the tree being replaced: that tree goes only after the parse.
    const int32_t oldPool = m_ActivePool;
    m_ActivePool ^= 1;
    m_Root = NewBranch();
    m_CurrentBranch = m_Root;
    bool refused = false;
    {
        ParseState state{text, std::strlen(text), rules, escapes};
        const char* open = rules == Rules::Scope ? std::strchr(text, '{') : std::strpbrk(text, "{[");
        size_t position = state.m_Size;
        if (open) {
            position = static_cast<size_t>(open - text) + 1;
            m_Root->m_IsList = *open == '[';
        }
        state.m_Keys.resize(kMaxDepth + 1);
        state.m_Values.resize(kMaxDepth + 1);
        state.m_Lists.resize(kMaxDepth + 1);
        ParseScope(state, m_Root, position);
        refused = state.m_TooDeep;
    }
    m_Pools[oldPool].Release();
    if (refused) {
        // Deeper text is refused whole rather than half read.
        Logger::Report(nullptr, rules == Rules::Scope ? "ks::file::KS_Json::ParseScope" : "ks::file::KS_Json::ParseScopeNew",
                       "# Nesting deeper than %d levels", kMaxDepth);
        ReplaceRoot();
        return false;
    }
    return true;
}

// The child lives in its parent's pool, as the whole tree does.
KSS_Branch* KS_Json::AppendBranch(KSS_Branch* branch, std::string_view name, std::pmr::memory_resource* lists)
{
    std::pmr::memory_resource* pool = branch->Pool();
    KSS_Branch* child = new (pool->allocate(sizeof(KSS_Branch), alignof(KSS_Branch))) KSS_Branch(pool);
    if (!AppendMember(branch, name, {}, child, JSON_BRANCH, lists))
        return nullptr;
    // The name shares the member key's bytes. Without room of its own, a rename takes new bytes
    // and the key, which lookups use, keeps the old name.
    child->m_Name = branch->m_list[branch->m_list.size() - 1].m_Key;
    child->m_Name.m_Capacity = 0;
    child->m_Parent = branch;
    return child;
}

KSS_Branch* KS_Json::ChildBranch(KSS_Branch* branch, std::string_view name)
{
    const int32_t position = IndexOf(branch, name);
    return position < 0 ? nullptr : branch->m_list[static_cast<size_t>(position)].m_Child;
}

// One object or list: the machine reads bytes until its closing bracket and returns the position
// after it. Rules "Scope" and "New" differ only in escapes and in naming lists inside lists.
size_t KS_Json::ParseScope(ParseState& state, KSS_Branch* branch, size_t position)
{
    if (state.m_Depth >= kMaxDepth) {
        state.m_TooDeep = true;
        return state.m_Size;
    }
    struct DepthGuard {
        int32_t& m_Depth;
        explicit DepthGuard(int32_t& depth) : m_Depth(depth) { ++m_Depth; }
        ~DepthGuard() { --m_Depth; }
    } guard(state.m_Depth);

    // While the scope is read the branch works on the roomy list of its depth; on every way out
    // its members move into a list of their own size and the roomy list goes back for reuse.
    struct ListSwap {
        KSS_Branch* m_Branch;
        KSS_MemberList& m_Work;
        ListSwap(KSS_Branch* branch, KSS_MemberList& work, std::pmr::memory_resource* pool)
            : m_Branch(branch), m_Work(work)
        {
            // A branch reopened by name keeps its members.
            m_Work.assign(m_Branch->m_list.begin(), m_Branch->m_list.size(), pool);
            m_Branch->m_list.swap(m_Work);
        }
        ~ListSwap()
        {
            m_Branch->m_list.swap(m_Work);
            m_Branch->m_list.assign(m_Work.begin(), m_Work.size(), m_Branch->Pool());
            m_Work.clear();
        }
    } lists(branch, state.m_Lists[static_cast<size_t>(state.m_Depth)], state.m_ListPool);

    std::string& key = state.m_Keys[static_cast<size_t>(state.m_Depth)];
    std::string& value = state.m_Values[static_cast<size_t>(state.m_Depth)];
    key.clear();
    value.clear();
    // A list item is gathered as key text (no ":" came) and stored under its position name.
    std::string name;
    const auto storeListItem = [&] {
        if (!branch->m_IsList || key.empty())
            return;
        FormatPosition(name, branch->m_BranchCount + branch->m_ValueCount);
        StoreValue(branch, name, DetectValueType(key.c_str()), key, state.m_ListPool);
    };
    bool keyMode = true;
    bool valuePending = false;
    bool inQuotes = false;
    const char* t = state.m_Text;
    const size_t n = state.m_Size;
    size_t pos = position;

    while (pos < n) {
        const char c = t[pos];
        if (inQuotes) {
            std::string& target = keyMode ? key : value;
            if (c == '"') {
                inQuotes = false;
                ++pos;
            } else if (c == '\\') {
                if (pos + 1 >= n)
                    return n;  // a pending escape at the end is dropped
                const char e = t[pos + 1];
                if (state.m_Escapes == JsonEscapes::Decode) {
                    pos = DecodeEscape(t, n, pos + 1, target);
                    continue;
                }
                if (state.m_Rules == Rules::Scope && (e == '/' || e == '"')) {
                    target += e;
                } else {
                    target += '\\';
                    target += e;
                }
                pos += 2;
            } else {
                size_t end = pos + 1;
                while (end < n && t[end] != '"' && t[end] != '\\')
                    ++end;
                target.append(t + pos, end - pos);
                pos = end;
            }
            continue;
        }
        switch (c) {
        case '[': {
            if (branch->m_IsList && (state.m_Rules == Rules::Scope || key.empty()))
                FormatPosition(key, branch->m_BranchCount + branch->m_ValueCount);
            KSS_Branch* child = nullptr;
            if (!branch->m_IsList)
                child = ChildBranch(branch, key);
            if (!child)
                child = AppendBranch(branch, key, state.m_ListPool);
            if (!child)
                return n;
            child->m_IsList = true;
            key.clear();
            value.clear();
            pos = ParseScope(state, child, pos + 1);
            break;
        }
        case ']':
            if (!key.empty() && !value.empty())
                StoreValue(branch, key, DetectValueType(value.c_str()), value, state.m_ListPool);
            else
                storeListItem();
            return pos + 1;
        case '{': {
            if (branch->m_IsList)
                FormatPosition(key, branch->m_BranchCount + branch->m_ValueCount);
            if (ChildBranch(branch, key)) {
                // The enclosing scope reads this "{" again itself.
                Logger::Report(nullptr,
                               state.m_Rules == Rules::Scope ? "ks::file::KS_Json::ParseScope"
                                                             : "ks::file::KS_Json::ParseScopeNew",
                               "# Already exists key [%s]", key.c_str());
                return pos;
            }
            KSS_Branch* child = AppendBranch(branch, key, state.m_ListPool);
            if (!child)
                return n;
            key.clear();
            value.clear();
            pos = ParseScope(state, child, pos + 1);
            break;
        }
        case '}':
            if (!key.empty())
                StoreValue(branch, key, DetectValueType(value.c_str()), value, state.m_ListPool);
            return pos + 1;
        case ',':
            if (valuePending && !key.empty())
                StoreValue(branch, key, DetectValueType(value.c_str()), value, state.m_ListPool);
            else
                storeListItem();
            key.clear();
            value.clear();
            keyMode = true;
            valuePending = false;
            ++pos;
            break;
        case ':':
            keyMode = false;
            valuePending = true;
            ++pos;
            break;
        case ' ':
        case '\r':
        case '\n':
        case '\t':
            ++pos;
            break;
        case '"':
            inQuotes = true;
            ++pos;
            break;
        default: {
            size_t end = pos + 1;
            while (end < n && !kOutside.m_Stop[static_cast<unsigned char>(t[end])])
                ++end;
            (keyMode ? key : value).append(t + pos, end - pos);
            pos = end;
            break;
        }
        }
    }
    return pos;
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
bool ReadsBackBare(std::string_view text)
{
    return text.find_first_of("{}[],:\" \r\n\t") == std::string_view::npos;
}

void AppendValue(std::string& out, const KSS_Member& member)
{
    if (IsNullText(member.m_Value)) {
        out += "null";
    } else if (member.m_Type >= 0 && member.m_Type <= 4 && ReadsBackBare(member.m_Value)) {
        out += member.m_Value;
    } else if (member.m_Type >= 0 && member.m_Type <= 5) {
        AppendQuotedText(out, member.m_Value);
    }
}

}  // namespace

void KS_Json::WriteBranch(std::string& out, const KSS_Branch* branch, bool top, int32_t depth)
{
    const bool list = branch->m_IsList;
    const bool hasMembers = !branch->m_list.empty();
    if (!top) {
        if (!branch->m_Name.empty()) {
            out += '"';
            out += branch->m_Name;
            out += "\":";
        }
        out += list ? '[' : '{';
        if (!list && hasMembers)
            out += "\r\n";
    }
    bool first = true;
    for (const KSS_Member& member : branch->m_list) {
        if (!first)
            out += list ? "," : ",\r\n";
        first = false;
        if (list) {
            if (member.m_Child) {
                out += "\r\n";
                out.append(static_cast<size_t>(depth), '\t');
                WriteBranch(out, member.m_Child, false, depth + 1);
            } else {
                AppendValue(out, member);
            }
        } else {
            out.append(static_cast<size_t>(depth), '\t');
            if (member.m_Child) {
                WriteBranch(out, member.m_Child, false, depth + 1);
            } else {
                out += '"';
                out += member.m_Key;
                out += "\":";
                AppendValue(out, member);
            }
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

bool KS_Json::LoadFile(const char* path)
{
    if (!path)
        return false;
    Logger::Report(nullptr, "ks::file::KS_Json::LoadFile", "KS_Json::LoadFile :  %s", path);
    std::string text;
    if (!ReadFileText(path, text))
        return false;
    return ParseRoot(text.c_str(), Rules::Scope, JsonEscapes::Keep);
}

bool KS_Json::LoadFileName(const char* path)
{
    if (!path)
        return false;
    std::string text;
    if (!ReadFileText(path, text))
        return false;
    m_Text = std::move(text);
    return ParseText(m_Text.c_str());
}

// The whole file through a pooled reader: pack front first, MKZ containers inflated.
bool KS_Json::ReadFileText(const char* path, std::string& text)
{
    KS_FileReaderManager* readers = KS_FileReaderManager::GetInstance();
    KS_FileReader* reader = readers ? readers->New() : nullptr;
    if (!reader)
        return false;
    const bool read = reader->Create(path);
    text.clear();
    if (read && reader->GetSize() > 0)
        text.assign(reinterpret_cast<const char*>(reader->GetBuffer()), reader->GetSize());
    readers->Release(reader);
    return read;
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
