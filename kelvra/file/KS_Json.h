// The engine's JSON document: a tree of branches whose values are kept as text with a type code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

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

// A text of the tree: NUL-terminated bytes kept in the document's pool. Reads like a string view;
// m_Capacity is the room a replacement text may reuse in place.
struct KSS_Text {
    const char* m_Data = "";
    uint32_t m_Size = 0;
    uint32_t m_Capacity = 0;

    const char* c_str() const { return m_Data; }
    const char* data() const { return m_Data; }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    operator std::string_view() const { return {m_Data, m_Size}; }
    friend bool operator==(const KSS_Text& a, std::string_view b) { return std::string_view(a) == b; }
    friend bool operator!=(const KSS_Text& a, std::string_view b) { return !(a == b); }
    friend bool operator==(std::string_view a, const KSS_Text& b) { return b == a; }
    friend bool operator!=(std::string_view a, const KSS_Text& b) { return !(b == a); }
};

// One element of a branch's member list: 48 bytes on 64-bit.
struct KSS_Member {
    KSS_Text m_Key;
    KSS_Text m_Value;  // empty for a branch member
    KSS_Branch* m_Child = nullptr;
    int32_t m_Type = JSON_STRING;
};

// A branch's members, in one block of the document's pool. Grows by doubling when members are
// added one at a time; a parsed branch gets a block of exactly its size.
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

    void push_back(const KSS_Member& member, std::pmr::memory_resource* pool);
    // Replaces the members by `count` members copied from `members`; a new block is exactly that size.
    void assign(const KSS_Member* members, size_t count, std::pmr::memory_resource* pool);
    void clear() { m_Size = 0; }
    void swap(KSS_MemberList& other);
    // Gives the block back to the pool it came from; the list is then empty.
    void release(std::pmr::memory_resource* pool);

private:
    KSS_Member* m_Data = nullptr;
    uint32_t m_Size = 0;
    uint32_t m_Capacity = 0;
};

// One object or list of the tree; made only by KS_Json, in the pool of the document it belongs to.
struct KSS_Branch {
    explicit KSS_Branch(std::pmr::memory_resource* pool) : m_ListMap(pool) {}

    KSS_Text m_Name;
    KSS_MemberList m_list;  // insertion order; never reordered or shortened
    // Name -> index in m_list of the latest member of that name. Kept once the branch has more
    // than kIndexFrom members; smaller branches are searched from their last member back.
    // The names are the members' own key texts, which never change once stored.
    static constexpr size_t kIndexFrom = 16;
    std::pmr::map<std::string_view, int32_t> m_ListMap;
    int32_t m_ValueCount = 0;  // scripts may write this; lookups never trust it
    int32_t m_BranchCount = 0;
    KSS_Branch* m_Parent = nullptr;
    bool m_IsList = false;

    std::pmr::memory_resource* Pool() const { return m_ListMap.get_allocator().resource(); }
};

class KS_Json {
public:
    // Deepest nesting of objects and lists a parse accepts, the root included.
    static constexpr int32_t kMaxDepth = 256;

    KS_Json() = default;
    virtual ~KS_Json();
    KS_Json(const KS_Json&) = delete;
    KS_Json& operator=(const KS_Json&) = delete;

    // Document
    void Init();
    bool Create();
    KSS_Branch* NewBranch();
    static void FreeBranch(KSS_Branch* branch);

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

    // Building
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

    // Text. A file that cannot be read leaves the tree as it was; text nested deeper than
    // kMaxDepth is refused with a log line and leaves an empty root; both give false.
    // LoadFile reads from the first "{" with the file parser, the others with the text parser.
    bool LoadFile(const char* path);
    bool LoadFileName(const char* path);
    bool ParseString(const char* text, JsonEscapes escapes = JsonEscapes::Keep);
    bool ParseText(const char* text, JsonEscapes escapes = JsonEscapes::Keep);
    // True only when the whole text reached the file.
    bool SaveFileName(const char* path);
    const char* GetJSONString();
    const char* GetJSONString_Branch(KSS_Branch* branch);
    static void WriteBranch(std::string& out, const KSS_Branch* branch, bool top, int32_t depth);
    static int32_t DetectValueType(const char* text);

    // Decimal readers shared by the typed getters: leading white space, sign, digits (and for the
    // double a fraction and exponent); reading stops at the first byte that does not fit.
    // Out-of-range integers are clamped.
    static int64_t ReadInt64(const char* text);
    static int32_t ReadInt32(const char* text);
    static double ReadDouble(const char* text);

private:
    struct ParseState;
    enum class Rules { Scope, New };

    KSS_Branch* Target(KSS_Branch* branch) const { return branch ? branch : m_CurrentBranch; }
    const KSS_Member* FindMember(const char* name, KSS_Branch* branch) const;
    const char* ValueOrNoTarget(const char* name, KSS_Branch* branch) const;
    bool ParseRoot(const char* text, Rules rules, JsonEscapes escapes);
    // Both parsers ("ParseScope" for LoadFile, "ParseScopeNew" for ParseText) run this one machine.
    size_t ParseScope(ParseState& state, KSS_Branch* branch, size_t position);
    static bool AppendMember(KSS_Branch* branch, std::string_view key, std::string_view text, KSS_Branch* child,
                             int32_t type, std::pmr::memory_resource* lists);
    static bool StoreValue(KSS_Branch* branch, std::string_view name, int32_t type, std::string_view text,
                           std::pmr::memory_resource* lists = nullptr);
    static KSS_Branch* AppendBranch(KSS_Branch* branch, std::string_view name,
                                    std::pmr::memory_resource* lists = nullptr);
    static KSS_Branch* ChildBranch(KSS_Branch* branch, std::string_view name);
    static bool ReadFileText(const char* path, std::string& text);
    static bool WriteFileText(const char* path, const std::string& text);
    void ReplaceRoot();
    void FreeTree();

    // Bump allocation for one tree: branches, member lists and texts. The whole tree goes at once,
    // which is all a tree ever needs, so single allocations are not given back.
    class TreePool final : public std::pmr::memory_resource {
    public:
        TreePool() = default;
        TreePool(const TreePool&) = delete;
        TreePool& operator=(const TreePool&) = delete;
        ~TreePool() override { Release(); }
        // Frees every block: the whole tree at once.
        void Release();

    private:
        struct Block {
            Block* m_Next;
            size_t m_Size;  // usable bytes after the header
        };
        void* do_allocate(size_t bytes, size_t alignment) override;
        // Only the latest allocation is taken back (a list that grows at the end of the pool).
        void do_deallocate(void* memory, size_t bytes, size_t alignment) override;
        bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

        Block* m_Used = nullptr;  // the block being filled first, then those filled before it
        char* m_Cursor = nullptr;
        char* m_End = nullptr;
        size_t m_NextSize = 0;
    };

    // Every branch, member list and text of the tree comes from the active pool, so a whole tree
    // is freed at once and a parse pays no heap call per member. A parse builds its tree in the
    // other pool, since the text it reads may belong to the tree it replaces.
    TreePool m_Pools[2];
    int32_t m_ActivePool = 0;
    KSS_Branch* m_CurrentBranch = nullptr;
    KSS_Branch* m_Root = nullptr;
    std::string m_Text;
};

}  // namespace ks::file
