// The engine's JSON document: a tree of branches whose values are kept as text with a type code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "file/JsonTreePool.h"

namespace ks::file {

// Type codes of members; 2 and 4 are never produced.
enum JsonValueType : int32_t {
    JSON_BOOL = 0,
    JSON_NUMBER = 1,
    JSON_FLOAT = 3,
    JSON_STRING = 5,
    JSON_BRANCH = 6,
};

// How the parser treats a backslash inside quotes. Files keep their exact bytes;
// answers from web servers use standard JSON escapes, which Decode turns into the bytes they stand for.
enum class JsonEscapes {
    Keep,
    Decode,
};

struct KSS_Branch;

// A numbered member a reader visits: its number and how many numbers are missing just before it.
// An entry that is not held only closes the run of missing numbers before it.
struct KSS_Numbered {
    int32_t m_Number;
    int32_t m_Missing;
    bool m_Held;
};

// A text of the tree: NUL-terminated bytes kept in the document's pool. Texts never hold a NUL
// of their own, so the terminator gives the length. Reads like a string view.
struct KSS_Text {
    const char* m_Data = "";

    const char* c_str() const { return m_Data; }
    const char* data() const { return m_Data; }
    size_t size() const { return std::strlen(m_Data); }
    bool empty() const { return m_Data[0] == '\0'; }
    operator std::string_view() const { return std::string_view(m_Data); }
    // The same bytes as data[0, size), which may hold a NUL: the comparison stops at the first
    // difference, and a NUL of either side before the end is one.
    bool Equals(const char* data, size_t size) const
    {
        for (size_t i = 0; i < size; ++i)
            if (m_Data[i] != data[i] || m_Data[i] == '\0')
                return false;
        return m_Data[size] == '\0';
    }
    friend bool operator==(const KSS_Text& a, std::string_view b) { return a.Equals(b.data(), b.size()); }
    friend bool operator!=(const KSS_Text& a, std::string_view b) { return !(a == b); }
    friend bool operator==(std::string_view a, const KSS_Text& b) { return b == a; }
    friend bool operator!=(std::string_view a, const KSS_Text& b) { return !(b == a); }
};

// One element of a branch's member list: 24 bytes on 64-bit, 16 on 32-bit.
struct KSS_Member {
    static constexpr uint8_t kChild = 1;      // m_Value holds the child branch
    static constexpr uint8_t kValueRoom = 2;  // the value text is preceded by its room (uint32)

    KSS_Text m_Key;
    // A branch member keeps its branch here. A branch record starts with a zero byte, so the
    // member's value still reads as the empty text.
    KSS_Text m_Value;
    int32_t m_Type = JSON_STRING;
    uint8_t m_Flags = 0;

    KSS_Branch* Child() const;
};

// A branch's members, in one block of the document's pool. A parsed branch gets a block of exactly
// its size; members added one at a time grow it by doubling. A block of more than
// KSS_Branch::kIndexFrom members keeps the branch's name index just before them.
#pragma pack(push, 4)
class KSS_MemberList {
public:
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    KSS_Member& operator[](size_t i) { return m_Data[i]; }
    const KSS_Member& operator[](size_t i) const { return m_Data[i]; }
    KSS_Member* begin() { return m_Data; }
    KSS_Member* end() { return m_Data + m_Size; }
    const KSS_Member* begin() const { return m_Data; }
    const KSS_Member* end() const { return m_Data + m_Size; }

private:
    friend class KS_Json;
    KSS_Member* m_Data = nullptr;
    uint32_t m_Size = 0;
};
#pragma pack(pop)

// One object or list of the tree: 32 bytes on 64-bit, 24 on 32-bit. Made only by KS_Json, in the
// pool of the document it belongs to. Its name is the key of its member in the parent (or the
// one SetBranchName gave it, kept in the pool).
struct KSS_Branch {
    // Branches of more members than this find names through an index, made by the first lookup.
    static constexpr uint32_t kIndexFrom = 16;

    char m_NoText = '\0';  // always 0: see KSS_Member::m_Value
    bool m_IsList = false;
    uint8_t m_Flags = 0;  // the tree's own bookkeeping
    uint8_t m_Spare = 0;
    int32_t m_ValueCount = 0;  // scripts may write this; lookups never trust it
    KSS_MemberList m_list;     // insertion order; never reordered or shortened
    int32_t m_BranchCount = 0;
    KSS_Branch* m_Parent = nullptr;
};

inline KSS_Branch* KSS_Member::Child() const
{
    return (m_Flags & kChild) ? reinterpret_cast<KSS_Branch*>(const_cast<char*>(m_Value.m_Data)) : nullptr;
}

// A document is in the live set (K_LiveSet) while it exists, and its tree under the tree's pool
// (JsonTreePool), so that handles on a document or a branch that has gone are told apart.
class KS_Json {
public:
    // Deepest nesting of objects and lists a parse accepts, the root included.
    static constexpr int32_t kMaxDepth = 256;

    KS_Json();
    virtual ~KS_Json();
    KS_Json(const KS_Json&) = delete;
    KS_Json& operator=(const KS_Json&) = delete;

    // Document
    void Init();
    bool Create();
    // A branch without a parent, in the pool of the current tree; null when memory runs out.
    KSS_Branch* NewBranch();
    // Branches go with the whole tree: nothing is freed one branch at a time.
    static void FreeBranch(KSS_Branch* branch);
    // The tree as the live set knows it: the pool of the present tree, and of a branch's tree
    // (null for a branch of none).
    const void* Tree() const { return &m_Pools[m_ActivePool]; }
    static const void* TreeOf(const KSS_Branch* branch) { return PoolOf(branch); }

    // Lookup; a null branch means the current one.
    bool IsExist(const char* name, KSS_Branch* branch = nullptr) const;
    bool IsExistValue(const char* text) const;
    const char* FindValue(const char* name, KSS_Branch* branch = nullptr) const;
    KSS_Branch* FindBranch(const char* name, KSS_Branch* branch = nullptr) const;
    const char* GetListValue(int32_t position, KSS_Branch* branch = nullptr) const;
    KSS_Branch* Get_List(int32_t position, KSS_Branch* branch = nullptr) const;
    int64_t GetValue_int64(const char* name) const;
    double GetValue_double(const char* name) const;
    float GetValue_float(const char* name, KSS_Branch* branch = nullptr) const;
    bool GetValueByPath(const char* path, std::string& out) const;
    const char* GetValueByPathText(const char* path) const;

    // Building: false or null when the tree has no room left.
    KSS_Branch* CreateBranch(const char* name, KSS_Branch* branch = nullptr);
    bool SetValue(const char* name, KSS_Branch* branch, int32_t type, const char* text);
    bool AddListValue(KSS_Branch* branch, int32_t type, const char* text);
    bool SetValue_bool(const char* name, bool value, KSS_Branch* branch = nullptr);
    bool SetValue_float(const char* name, float value, KSS_Branch* branch = nullptr);
    bool AddListValue_bool(bool value, KSS_Branch* branch = nullptr);
    bool AddListValue_float(float value, KSS_Branch* branch = nullptr);
    bool SetBranchName(const char* name, KSS_Branch* branch = nullptr);
    bool SetArray(bool flag, KSS_Branch* branch = nullptr);
    bool Is_List(KSS_Branch* branch = nullptr) const;
    int32_t Get_ListCount(KSS_Branch* branch = nullptr) const;
    // Numbered members, named prefix, a number as "%d" writes it, then one of the suffixes: the
    // highest number the branch holds, -1 for none, in one walk over its members.
    int32_t HighestNumbered(const char* prefix, std::initializer_list<const char*> suffixes,
                            KSS_Branch* branch = nullptr) const;
    // What a reader of such members from 0 up to count - 1 visits, ascending and each number once,
    // found in one walk over the branch's members: each member held, with the count of numbers
    // missing just before it, and a last entry not held when numbers are missing after the last
    // held below count up to count or the highest number held. Each run of missing numbers is
    // logged once, and numbers past the highest held are not read (logged once), under the
    // reader's function name.
    std::vector<KSS_Numbered> NumberedMembers(int32_t count, const char* function, const char* prefix,
                                              std::initializer_list<const char*> suffixes,
                                              KSS_Branch* branch = nullptr) const;

    // Cursor
    void GotoTop();
    void GotoParent();
    bool GotoBranch(const char* name);
    bool GotoFirstBranch();
    bool GotoNextBranch();
    bool SetCurrentBranch(KSS_Branch* branch);
    KSS_Branch* GetCurrentBranch() const { return m_CurrentBranch; }
    KSS_Branch* GetRoot() const { return m_Root; }
    const char* GetCurrentBranchName() const;

    // Typed members, as scripts call them.
    KSS_Branch* Get_Branch(const char* name, KSS_Branch* branch = nullptr) const;
    bool Get_bool(const char* name, KSS_Branch* branch = nullptr) const;
    const char* Get_char(const char* name, KSS_Branch* branch = nullptr) const;
    int32_t Get_int(const char* name, KSS_Branch* branch = nullptr) const;
    float Get_float(const char* name, KSS_Branch* branch = nullptr) const;
    KSS_Branch* Add_Branch(const char* name, KSS_Branch* branch = nullptr);
    bool Set_bool(const char* name, bool value, KSS_Branch* branch = nullptr);
    bool Set_char(const char* name, const char* text, KSS_Branch* branch = nullptr);
    bool Set_int(const char* name, int32_t value, KSS_Branch* branch = nullptr);
    bool Set_float(const char* name, float value, KSS_Branch* branch = nullptr);
    bool GetList_bool(int32_t index, KSS_Branch* branch = nullptr) const;
    const char* GetList_char(int32_t index, KSS_Branch* branch = nullptr) const;
    int32_t GetList_int(int32_t index, KSS_Branch* branch = nullptr) const;
    float GetList_float(int32_t index, KSS_Branch* branch = nullptr) const;
    bool AddList_bool(bool value, KSS_Branch* branch = nullptr);
    bool AddList_char(const char* text, KSS_Branch* branch = nullptr);
    bool AddList_int(int32_t value, KSS_Branch* branch = nullptr);
    bool AddList_float(float value, KSS_Branch* branch = nullptr);

    // The deepest nesting the next parses take, kMaxDepth unless set higher (for texts whose
    // writer nests deeper by design, such as scene files).
    void SetDepthLimit(int32_t levels) { m_DepthLimit = levels > kMaxDepth ? levels : kMaxDepth; }

    // Text. A file that cannot be read leaves the tree as it was; text nested deeper than the
    // depth limit, or more than memory can hold, is refused with a log line and leaves an empty
    // root; both give false. LoadFile reads from the first "{" with the file parser, the others
    // with the text parser.
    bool LoadFile(const char* path);
    bool LoadFileName(const char* path);
    bool ParseString(const char* text, JsonEscapes escapes = JsonEscapes::Keep);
    bool ParseText(const char* text, JsonEscapes escapes = JsonEscapes::Keep);
    // True only when the whole text reached the file.
    bool SaveFileName(const char* path);
    const char* GetJSONString();
    const char* GetJSONString_Branch(KSS_Branch* branch);
    static void WriteBranch(std::string& out, const KSS_Branch* branch, bool top, int32_t depth);
    // One member of an object, without its indentation: "key":value, or a branch whose members
    // are indented by depth + 1 tabs.
    static void WriteMember(std::string& out, const KSS_Member& member, int32_t depth);
    // "key": with the key quoted as texts are (a double quote in it always escaped).
    static void WriteKey(std::string& out, std::string_view key);
    static int32_t DetectValueType(const char* text);

    // Decimal readers shared by the typed getters: leading white space, sign, digits (and for the
    // double a fraction and exponent); reading stops at the first byte that does not fit.
    // Out-of-range integers are clamped.
    static int64_t ReadInt64(const char* text);
    static int32_t ReadInt32(const char* text);
    static double ReadDouble(const char* text);

private:
    class Parser;
    enum class Rules { Scope, New };

    // Bookkeeping bits of KSS_Branch::m_Flags.
    static constexpr uint8_t kOwnsPool = 1;     // no parent: the record starts with its pool
    static constexpr uint8_t kRenamed = 2;      // the pool keeps the name SetBranchName gave it
    static constexpr uint8_t kRoomyList = 4;    // the member block was grown by doubling
    static constexpr uint8_t kNamedFreely = 8;  // some member's key is not its position name

    // A branch without a parent: everything made under it goes to this pool.
    struct Root {
        JsonTreePool* m_Pool;
        KSS_Branch m_Branch;
    };

    KSS_Branch* Target(KSS_Branch* branch) const { return branch ? branch : m_CurrentBranch; }
    const KSS_Member* FindMember(const char* name, KSS_Branch* branch) const;
    const char* ValueOrNoTarget(const char* name, KSS_Branch* branch) const;
    bool ParseRoot(const char* text, size_t size, Rules rules, JsonEscapes escapes);
    void ReplaceRoot();
    void FreeTree();
    KSS_Branch* ResetRoot(int32_t pool);

    // The tree's own operations, shared with the parser.
    static JsonTreePool* PoolOf(const KSS_Branch* branch);
    static int32_t IndexOf(const KSS_Branch* branch, const char* name, size_t size);
    static KSS_Branch* ChildBranch(const KSS_Branch* branch, const char* name, size_t size);
    // Appends a member, grows the block by doubling and keeps the bookkeeping; false when memory
    // runs out.
    static bool Append(KSS_Branch* branch, const KSS_Member& member, JsonTreePool* pool);
    static bool ReplaceValue(KSS_Member& member, const char* text, size_t size, JsonTreePool* pool);
    static bool AppendMember(KSS_Branch* branch, std::string_view key, std::string_view text, KSS_Branch* child,
                             int32_t type);
    static bool StoreValue(KSS_Branch* branch, std::string_view name, int32_t type, std::string_view text);
    static KSS_Branch* AppendBranch(KSS_Branch* branch, std::string_view name);
    static KSS_Branch* MakeBranch(JsonTreePool* pool);
    static const char* NameOf(const KSS_Branch* branch);
    static void WriteNamed(std::string& out, const KSS_Branch* branch, const char* name, bool top, int32_t depth);
    static JsonNameIndex** IndexSlot(const KSS_MemberList& list);
    static bool IsPositionName(const char* key, size_t size, uint32_t position);
    static int32_t PositionOf(const char* name, size_t size);
    static int32_t DetectType(const char* text, size_t size);
    static bool WriteFileText(const char* path, const std::string& text);
    static size_t TextLength(const char* text, size_t limit);

    // Every branch, member list and text of the tree comes from the active pool, so a whole tree
    // is freed at once and a parse pays no heap call per member. A parse builds its tree in the
    // other pool, since the text it reads may belong to the tree it replaces.
    JsonTreePool m_Pools[2];
    Root m_Roots[2];
    int32_t m_ActivePool = 0;
    KSS_Branch* m_CurrentBranch = nullptr;
    KSS_Branch* m_Root = nullptr;
    std::string m_Text;
    int32_t m_DepthLimit = kMaxDepth;
};

}  // namespace ks::file
