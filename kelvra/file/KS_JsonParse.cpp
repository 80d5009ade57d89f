// KS_Json's text parsers. "ParseScope" (files) and "ParseScopeNew" (texts) run one machine over
// the text: runs of bytes at a time, a frame per open scope, the members of open scopes on one
// stack, each finished scope moved into a block of exactly its size in the tree's pool.
#include "file/KS_Json.h"

#include "base/Logger.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ks::file {

using ks::base::Logger;

namespace {

const char kEmpty[] = "";

enum ByteClass : uint8_t {
    kPlain,
    kBlank,
    kQuote,
    kColon,
    kComma,
    kOpenList,
    kCloseList,
    kOpenObject,
    kCloseObject,
};

// What each byte does outside quotes; a run of plain bytes goes to the key or value text whole.
struct ByteClasses {
    uint8_t m_Of[256];
    constexpr ByteClasses() : m_Of()
    {
        m_Of[static_cast<unsigned char>(' ')] = kBlank;
        m_Of[static_cast<unsigned char>('\r')] = kBlank;
        m_Of[static_cast<unsigned char>('\n')] = kBlank;
        m_Of[static_cast<unsigned char>('\t')] = kBlank;
        m_Of[static_cast<unsigned char>('"')] = kQuote;
        m_Of[static_cast<unsigned char>(':')] = kColon;
        m_Of[static_cast<unsigned char>(',')] = kComma;
        m_Of[static_cast<unsigned char>('[')] = kOpenList;
        m_Of[static_cast<unsigned char>(']')] = kCloseList;
        m_Of[static_cast<unsigned char>('{')] = kOpenObject;
        m_Of[static_cast<unsigned char>('}')] = kCloseObject;
    }
};
constexpr ByteClasses kClasses;

uint8_t ClassOf(char c) { return kClasses.m_Of[static_cast<unsigned char>(c)]; }

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool ReadHex4(const char* t, size_t n, size_t pos, uint32_t& code)
{
    if (pos + 4 > n)
        return false;
    code = 0;
    for (size_t i = pos; i < pos + 4; ++i) {
        const char c = t[i];
        if (!IsHex(c))
            return false;
        const uint32_t digit = c <= '9' ? static_cast<uint32_t>(c - '0') : static_cast<uint32_t>((c | 0x20) - 'a' + 10);
        code = code * 16 + digit;
    }
    return true;
}

size_t Utf8(uint32_t code, char* out)
{
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<char>(0xC0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (code >> 12));
        out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (code >> 18));
    out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code & 0x3F));
    return 4;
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

// A standard JSON escape whose letter is at t[pos]: the bytes it stands for into `out` (at most
// 4), and the position after it. Escapes that are not standard, malformed "\u" and "\u0000" (a NUL
// would cut the text) stay as written.
size_t DecodeEscape(const char* t, size_t n, size_t pos, char* out, size_t& length)
{
    const char c = t[pos];
    if (const char byte = EscapedByte(c)) {
        out[0] = byte;
        length = 1;
        return pos + 1;
    }
    uint32_t code = 0;
    if (c == 'u' && ReadHex4(t, n, pos + 1, code) && code != 0) {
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
        length = Utf8(code, out);
        return next;
    }
    out[0] = '\\';
    out[1] = c;
    length = 2;
    return pos + 1;
}

// Whether a and b start with the same `size` bytes; short runs without a call.
bool SameBytes(const char* a, const char* b, size_t size)
{
    if (size >= 8 && size <= 16) {
        uint64_t a0, a1, b0, b1;
        std::memcpy(&a0, a, 8);
        std::memcpy(&a1, a + size - 8, 8);
        std::memcpy(&b0, b, 8);
        std::memcpy(&b1, b + size - 8, 8);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    if (size >= 4 && size < 8) {
        uint32_t a0, a1, b0, b1;
        std::memcpy(&a0, a, 4);
        std::memcpy(&a1, a + size - 4, 4);
        std::memcpy(&b0, b, 4);
        std::memcpy(&b1, b + size - 4, 4);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    if (size < 4) {
        for (size_t i = 0; i < size; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }
    return std::memcmp(a, b, size) == 0;
}

}  // namespace

// The bytes before the first NUL, at most `limit`: the texts to parse run to megabytes, and the
// runtime's strlen may go a byte at a time.
size_t KS_Json::TextLength(const char* text, size_t limit)
{
#if defined(__SSE2__)
    // Aligned loads never cross a page, so the bytes read before the text and past its NUL lie on
    // pages it holds.
    const __m128i zero = _mm_setzero_si128();
    const uintptr_t skew = reinterpret_cast<uintptr_t>(text) & 15;
    const char* chunk = text - skew;
    uint32_t hits = 0xFFFFu << skew;
    for (;;) {
        const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(chunk));
        hits &= static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
        if (hits) {
            const size_t length = static_cast<size_t>(chunk + __builtin_ctz(hits) - text);
            return length < limit ? length : limit;
        }
        chunk += 16;
        if (static_cast<size_t>(chunk - text) >= limit)
            return limit;
        hits = 0xFFFFu;
    }
#else
    return strnlen(text, limit);
#endif
}

namespace {

// The first double quote or backslash at or after `pos`, or n. A plain loop: quoted texts are
// mostly short, and for them it measured faster than sixteen bytes at a time.
size_t FindQuoteOrEscape(const char* t, size_t pos, size_t n)
{
    while (pos < n && t[pos] != '"' && t[pos] != '\\')
        ++pos;
    return pos;
}

}  // namespace

class KS_Json::Parser {
public:
    enum class Outcome { Read, TooDeep, NoMemory };

    Parser(const char* text, size_t size, Rules rules, JsonEscapes escapes, JsonTreePool* pool, int32_t limit)
        : m_Text(text), m_Size(size), m_Rules(rules), m_Escapes(escapes), m_Pool(pool),
          m_Limit(limit > kMaxDepth ? limit : kMaxDepth)
    {
        // A deeper limit keeps its levels' records on the heap, made once for the parse.
        if (m_Limit > kMaxDepth) {
            const size_t levels = static_cast<size_t>(m_Limit);
            m_Levels = ::operator new(levels * (sizeof(Frame) + sizeof(JsonNameIndex*) + sizeof(size_t)), std::nothrow);
            if (!m_Levels) {
                m_Limit = 0;
                return;
            }
            m_Frames = static_cast<Frame*>(m_Levels);
            m_Indexes = reinterpret_cast<JsonNameIndex**>(m_Frames + levels);
            m_IndexBytes = reinterpret_cast<size_t*>(m_Indexes + levels);
            std::memset(static_cast<void*>(m_Indexes), 0, levels * (sizeof(JsonNameIndex*) + sizeof(size_t)));
        }
    }
    ~Parser()
    {
        ::operator delete(m_Stack);
        ::operator delete(m_Hashes);
        ::operator delete(m_Shared);
        for (int32_t i = 0; i < m_Limit; ++i)
            ::operator delete(m_Indexes[i]);
        ::operator delete(m_Levels);
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Reads the root's scope from `position` to its closing bracket or the end of the text.
    Outcome Run(KSS_Branch* root, size_t position);

private:
    // A key or value text: one run of the input as long as it is one, else bytes gathered in a
    // buffer of its own.
    struct Gathered {
        const char* m_Data = kEmpty;
        size_t m_Size = 0;
        bool m_Buffered = false;
        char* m_Buffer = nullptr;
        size_t m_Room = 0;

        ~Gathered() { delete[] m_Buffer; }
        void Clear()
        {
            m_Size = 0;
            m_Buffered = false;
        }
        // False when the buffer cannot grow. `lasting`: the bytes stay where they are (the input's).
        bool Append(const char* bytes, size_t size, bool lasting = true)
        {
            if (m_Size == 0 && !m_Buffered && lasting) {
                m_Data = bytes;
                m_Size = size;
                return true;
            }
            // A second piece: the text so far moves into the buffer, grown when it must.
            if (m_Size + size > m_Room || !m_Buffer) {
                const size_t room = std::max(m_Size + size, m_Room * 2 + 64);
                char* buffer = new (std::nothrow) char[room];
                if (!buffer)
                    return false;
                std::memcpy(buffer, m_Data, m_Size);
                delete[] m_Buffer;
                m_Buffer = buffer;
                m_Room = room;
            } else if (!m_Buffered && m_Size) {
                std::memcpy(m_Buffer, m_Data, m_Size);
            }
            m_Data = m_Buffer;
            m_Buffered = true;
            std::memcpy(m_Buffer + m_Size, bytes, size);
            m_Size += size;
            return true;
        }
    };

    // One open scope. A fresh branch keeps its members on the stack from m_Base until it closes;
    // a branch reopened by name takes them straight into its own list.
    struct Frame {
        KSS_Branch* m_Branch;
        uint32_t m_Base;
        bool m_KeyMode;
        bool m_ValuePending;
        bool m_Fresh;
        // Once keys are not all position names, m_Hashes holds their tags; from the index on
        // their full hashes, and m_Indexes[depth] the scope's names.
        bool m_Tagged;
        bool m_Indexed;
        // One bit per tag of a small scope's keys: a name whose bit is clear is not among them.
        uint64_t m_TagBits;
    };

    // A name looked up, with what was worked out about it on the way.
    struct Name {
        const char* m_Data;
        size_t m_Size;
        bool m_Pooled;             // a position name: the pool's text
        int32_t m_Position = -2;   // the position it names, -1 none, -2 not known yet
        bool m_Tagged = false;
        bool m_Hashed = false;
        uint32_t m_Tag = 0;
        uint32_t m_Hash = 0;

        int32_t Position()
        {
            if (m_Position == -2)
                m_Position = PositionIn(m_Data, m_Size);
            return m_Position;
        }
        uint32_t Tag()
        {
            if (!m_Tagged) {
                m_Tag = TagOf(m_Data, m_Size);
                m_Tagged = true;
            }
            return m_Tag;
        }
        uint32_t Hash()
        {
            if (!m_Hashed) {
                m_Hash = JsonNameIndex::Hash(m_Data, m_Size);
                m_Hashed = true;
            }
            return m_Hash;
        }
    };

    const char* LogName() const
    {
        return m_Rules == Rules::Scope ? "ks::file::KS_Json::ParseScope" : "ks::file::KS_Json::ParseScopeNew";
    }
    bool Fail()
    {
        m_Outcome = Outcome::NoMemory;
        return false;
    }
    Frame& Top() { return m_Frames[m_Depth - 1]; }
    uint32_t CountOf(const Frame& f) const { return f.m_Fresh ? m_Top - f.m_Base : f.m_Branch->m_list.m_Size; }
    KSS_Member* MembersOf(const Frame& f) const { return f.m_Fresh ? m_Stack + f.m_Base : f.m_Branch->m_list.m_Data; }
    int32_t PositionOfNext(const Frame& f) const
    {
        return static_cast<int32_t>(int64_t{f.m_Branch->m_BranchCount} + f.m_Branch->m_ValueCount);
    }
    static Name NameOf(const Gathered& text) { return Name{text.m_Data, text.m_Size, false}; }
    // Most texts tell their type by their first byte: a digit from 1 a number, a letter other
    // than t and f a string.
    static int32_t TypeOf(const Gathered& text)
    {
        const char first = text.m_Size ? text.m_Data[0] : '\0';
        if (first >= '1' && first <= '9')
            return JSON_NUMBER;
        if ((first >= 'a' && first <= 'z' && first != 't' && first != 'f') || (first >= 'A' && first <= 'Z'))
            return JSON_STRING;
        return DetectType(text.m_Data, text.m_Size);
    }
    // A position name of this scope's next member.
    Name PositionName(const Frame& f)
    {
        const int32_t position = PositionOfNext(f);
        const char* text = m_Pool->PositionName(position);
        // "%05d": five digits, more from 100000 on.
        size_t length = 5;
        for (int32_t rest = position / 100000; rest > 0; rest /= 10)
            ++length;
        Name name{text ? text : kEmpty, text ? (position >= 0 ? length : std::strlen(text)) : 0, true};
        name.m_Position = position;
        if (!text)
            Fail();
        return name;
    }
    static int32_t PositionIn(const char* name, size_t size)
    {
        return size >= 5 && name[0] >= '0' && name[0] <= '9' ? PositionOf(name, size) : -1;
    }
    // A quick hash of a key of at most kSharedKeyBytes bytes, for sharing it.
    static uint32_t ShortHash(const char* data, size_t size)
    {
        uint64_t head = 0, tail = 0;
        if (size >= 8) {
            std::memcpy(&head, data, 8);
            std::memcpy(&tail, data + size - 8, 8);
            if (size > 16) {
                uint64_t middle;
                std::memcpy(&middle, data + size / 2 - 4, 8);
                head ^= middle * 0x9E3779B97F4A7C15ull;
            }
        } else if (size >= 4) {
            uint32_t a, b;
            std::memcpy(&a, data, 4);
            std::memcpy(&b, data + size - 4, 4);
            head = a;
            tail = b;
        } else {
            for (size_t i = 0; i < size; ++i)
                head = head << 8 | static_cast<unsigned char>(data[i]);
        }
        uint64_t hash = (head * 0xFF51AFD7ED558CCDull) ^ (tail * 0xC4CEB9FE1A85EC53ull) ^ size;
        hash ^= hash >> 29;
        return static_cast<uint32_t>((hash * 0x9E3779B97F4A7C15ull) >> 32);
    }
    // A few bytes and the length of a name: different tags mean different names. Small scopes
    // compare tags before names, and keep one bit per tag.
    static uint64_t TagBit(uint32_t tag) { return uint64_t{1} << ((tag * 0x9E3779B1u) >> 26); }
    static uint32_t TagOf(const char* name, size_t size)
    {
        if (size == 0)
            return 0;
        const auto byte = [name](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(name[i])); };
        return static_cast<uint32_t>(size) ^ (byte(0) << 8) ^ (byte(size - 1) << 16) ^ (byte(size / 2) << 24);
    }

    bool Open(KSS_Branch* branch, bool fresh);
    enum class Opening { Opened, TextEnds, Failed };
    Opening OpenChild(Frame& f, Name& name, KSS_Branch* reopened, bool list);
    bool Close();
    bool Finish(Frame& f);
    int32_t Lookup(Frame& f, Name& name);
    bool BuildIndex(Frame& f);
    bool TagAll(Frame& f);
    bool HaveHashes();
    bool GrowStack();
    bool Push(Frame& f, const KSS_Member& member, Name& name);
    const char* KeyText(const Frame& f, Name& name);
    const char* Share(const char* data, size_t size);
    bool GrowShared();
    bool Store(Frame& f, Name& name, const Gathered& value);
    bool StoreListItem(Frame& f);
    KSS_Branch* AppendBranch(Frame& f, Name& name, bool& tooLong);
    size_t ReadQuoted(size_t pos, Gathered& text);

    const char* m_Text;
    size_t m_Size;
    Rules m_Rules;
    JsonEscapes m_Escapes;
    JsonTreePool* m_Pool;
    Outcome m_Outcome = Outcome::Read;
    // The deepest nesting taken; 0 when its records could not be made.
    int32_t m_Limit;
    Frame m_FrameRoom[kMaxDepth];
    Frame* m_Frames = m_FrameRoom;
    void* m_Levels = nullptr;
    int32_t m_Depth = 0;
    // Members of the open fresh scopes, and beside them the hashes of their keys where a scope
    // needs them.
    KSS_Member* m_Stack = nullptr;
    uint32_t* m_Hashes = nullptr;
    uint32_t m_Top = 0;
    uint32_t m_StackRoom = 0;
    Gathered m_Key;
    Gathered m_Value;
    // Keys already in the pool, found by a short hash within a few probes.
    struct Shared {
        const char* m_Text;
        uint32_t m_Size;
        uint32_t m_Hash;
    };
    struct Recent {
        const char* m_Text;
        size_t m_Size;
    };
    static constexpr uint32_t kRecentDepths = 32;
    static constexpr uint32_t kRecentKeys = 16;
    Recent m_Recent[kRecentDepths][kRecentKeys] = {};
    static constexpr size_t kSharedKeyBytes = 32;
    static constexpr uint32_t kSharedSlots = 1u << 16;
    Shared* m_Shared = nullptr;
    uint32_t m_SharedSlots = 0;
    uint32_t m_SharedCount = 0;
    // Name indexes of open scopes with many members, one per depth, kept for the next scope there.
    JsonNameIndex* m_IndexRoom[kMaxDepth] = {};
    size_t m_IndexBytesRoom[kMaxDepth] = {};
    JsonNameIndex** m_Indexes = m_IndexRoom;
    size_t* m_IndexBytes = m_IndexBytesRoom;
};

bool KS_Json::Parser::Open(KSS_Branch* branch, bool fresh)
{
    if (m_Limit == 0)
        return Fail();
    if (m_Depth >= m_Limit) {
        m_Outcome = Outcome::TooDeep;
        return false;
    }
    m_Frames[m_Depth++] = Frame{branch, m_Top, true, false, fresh, false, false, 0};
    return true;
}

// Opens the scope of the branch whose bracket is read: a new member under the name, or the branch
// the name already gives a list. The texts gathered so far are dropped. A name too long to keep
// ends the text, as the end of the text would.
KS_Json::Parser::Opening KS_Json::Parser::OpenChild(Frame& f, Name& name, KSS_Branch* reopened, bool list)
{
    KSS_Branch* child = reopened;
    if (!child) {
        bool tooLong = false;
        child = AppendBranch(f, name, tooLong);
        if (tooLong)
            return Opening::TextEnds;
        if (!child)
            return Opening::Failed;
    }
    if (list)
        child->m_IsList = true;
    m_Key.Clear();
    m_Value.Clear();
    return Open(child, !reopened) ? Opening::Opened : Opening::Failed;
}

// Leaves the innermost scope: its texts are dropped, a fresh branch's members move into the pool.
bool KS_Json::Parser::Close()
{
    m_Key.Clear();
    m_Value.Clear();
    Frame& f = Top();
    const bool finished = !f.m_Fresh || Finish(f);
    --m_Depth;
    return finished;
}

bool KS_Json::Parser::Finish(Frame& f)
{
    const uint32_t count = m_Top - f.m_Base;
    if (count == 0)
        return true;
    const size_t head = count > KSS_Branch::kIndexFrom ? sizeof(JsonNameIndex*) : 0;
    char* block = static_cast<char*>(m_Pool->Record(head + size_t{count} * sizeof(KSS_Member)));
    if (!block)
        return Fail();
    if (head)
        *reinterpret_cast<JsonNameIndex**>(block) = nullptr;
    auto* members = reinterpret_cast<KSS_Member*>(block + head);
    std::memcpy(static_cast<void*>(members), m_Stack + f.m_Base, size_t{count} * sizeof(KSS_Member));
    f.m_Branch->m_list.m_Data = members;
    f.m_Branch->m_list.m_Size = count;
    m_Top = f.m_Base;
    return true;
}

bool KS_Json::Parser::BuildIndex(Frame& f)
{
    const uint32_t count = m_Top - f.m_Base;
    JsonNameIndex*& index = m_Indexes[m_Depth - 1];
    size_t& room = m_IndexBytes[m_Depth - 1];
    if (room < JsonNameIndex::BytesFor(count + 1)) {
        ::operator delete(index);
        // Twice the room: a growing scope does not come back here for every few members.
        room = JsonNameIndex::BytesFor(count * 2 + 16);
        index = static_cast<JsonNameIndex*>(::operator new(room, std::nothrow));
        if (!index) {
            room = 0;
            return Fail();
        }
    }
    if (!HaveHashes())
        return false;
    for (uint32_t i = f.m_Base; i < m_Top; ++i) {
        const KSS_Text& key = m_Stack[i].m_Key;
        m_Hashes[i] = JsonNameIndex::Hash(key.data(), key.size());
    }
    JsonNameIndex::Build(index, room, m_Stack + f.m_Base, count, m_Hashes + f.m_Base);
    f.m_Indexed = true;
    return true;
}

bool KS_Json::Parser::TagAll(Frame& f)
{
    if (!HaveHashes())
        return false;
    for (uint32_t i = f.m_Base; i < m_Top; ++i) {
        const KSS_Text& key = m_Stack[i].m_Key;
        m_Hashes[i] = TagOf(key.data(), key.size());
        f.m_TagBits |= TagBit(m_Hashes[i]);
    }
    f.m_Tagged = true;
    return true;
}

// Hashes beside the stack, made when a scope first needs them: lists whose members all carry
// their position names never do.
bool KS_Json::Parser::HaveHashes()
{
    if (!m_Hashes)
        m_Hashes = static_cast<uint32_t*>(::operator new(m_StackRoom * sizeof(uint32_t), std::nothrow));
    return m_Hashes || Fail();
}

// As KS_Json::IndexOf, over the scope's members wherever they are; -1 also when memory ran out.
int32_t KS_Json::Parser::Lookup(Frame& f, Name& name)
{
    if (!f.m_Fresh)
        return IndexOf(f.m_Branch, name.m_Data, name.m_Size);
    const uint32_t count = m_Top - f.m_Base;
    if (!(f.m_Branch->m_Flags & kNamedFreely)) {
        const int32_t position = name.Position();
        return position >= 0 && static_cast<uint32_t>(position) < count ? position : -1;
    }
    const KSS_Member* members = m_Stack + f.m_Base;
    if (count > KSS_Branch::kIndexFrom) {
        if (!f.m_Indexed && !BuildIndex(f))
            return -1;
        return m_Indexes[m_Depth - 1]->Find(members, name.m_Data, name.m_Size, name.Hash());
    }
    if (!f.m_Tagged && !TagAll(f))
        return -1;
    const uint32_t tag = name.Tag();
    if (!(f.m_TagBits & TagBit(tag)))
        return -1;
    const uint32_t* tags = m_Hashes + f.m_Base;
    for (uint32_t i = count; i-- > 0;)
        if (tags[i] == tag && members[i].m_Key.Equals(name.m_Data, name.m_Size))
            return static_cast<int32_t>(i);
    return -1;
}

bool KS_Json::Parser::GrowStack()
{
    if (m_StackRoom >= (1u << 30))
        return Fail();
    const uint32_t room = m_StackRoom ? m_StackRoom * 2 : 256;
    auto* stack = static_cast<KSS_Member*>(::operator new(room * sizeof(KSS_Member), std::nothrow));
    auto* hashes = m_Hashes ? static_cast<uint32_t*>(::operator new(room * sizeof(uint32_t), std::nothrow)) : nullptr;
    if (!stack || (m_Hashes && !hashes)) {
        ::operator delete(stack);
        ::operator delete(hashes);
        return Fail();
    }
    if (m_Top) {
        std::memcpy(static_cast<void*>(stack), m_Stack, m_Top * sizeof(KSS_Member));
        if (hashes)
            std::memcpy(hashes, m_Hashes, m_Top * sizeof(uint32_t));
    }
    ::operator delete(m_Stack);
    ::operator delete(m_Hashes);
    m_Stack = stack;
    m_Hashes = hashes;
    m_StackRoom = room;
    return true;
}

// Appends a member under the name to the scope and keeps the bookkeeping.
inline bool KS_Json::Parser::Push(Frame& f, const KSS_Member& member, Name& name)
{
    KSS_Branch* b = f.m_Branch;
    if (!f.m_Fresh)
        return Append(b, member, m_Pool) || Fail();
    if (m_Top == m_StackRoom && !GrowStack())
        return false;
    const uint32_t position = m_Top - f.m_Base;
    m_Stack[m_Top] = member;
    ++(member.m_Flags & KSS_Member::kChild ? b->m_BranchCount : b->m_ValueCount);
    if (!(b->m_Flags & kNamedFreely)) {
        // Keys that are all position names need no tags; the first other one ends that.
        ++m_Top;
        if (name.Position() != static_cast<int32_t>(position))
            b->m_Flags |= kNamedFreely;
        return true;
    }
    if (f.m_Indexed) {
        m_Hashes[m_Top++] = name.Hash();
        if (!m_Indexes[m_Depth - 1]->Enter(m_Stack + f.m_Base, static_cast<int32_t>(position), name.m_Hash))
            return BuildIndex(f);
        return true;
    }
    if (f.m_Tagged) {
        m_Hashes[m_Top] = name.Tag();
        f.m_TagBits |= TagBit(name.m_Tag);
    }
    ++m_Top;
    return true;
}

// The text a new member's key keeps: a position name is the pool's shared one.
const char* KS_Json::Parser::KeyText(const Frame& f, Name& name)
{
    if (name.m_Pooled)
        return name.m_Data;
    const size_t size = name.m_Size;
    if (size == 0)
        return kEmpty;
    // Objects of one list mostly name their members alike and in the same order: the key at this
    // place of the last scope at this depth is the first guess.
    const uint32_t depth = static_cast<uint32_t>(m_Depth - 1);
    const uint32_t place = CountOf(f);
    Recent* recent = depth < kRecentDepths && place < kRecentKeys ? &m_Recent[depth][place] : nullptr;
    if (recent && recent->m_Size == size && SameBytes(recent->m_Text, name.m_Data, size))
        return recent->m_Text;
    const int32_t position = name.Position();
    const char* text = position >= 0 ? m_Pool->PositionName(position) : Share(name.m_Data, size);
    if (!text)
        Fail();
    else if (recent)
        *recent = Recent{text, size};
    return text;
}

// A key kept once per parse however many objects use it: keys repeat from object to object.
// Long keys, and keys the table has no near slot for, are copied as they come.
const char* KS_Json::Parser::Share(const char* data, size_t size)
{
    if (size > kSharedKeyBytes)
        return m_Pool->CopyText(data, size);
    if (m_SharedCount * 2 >= m_SharedSlots && !GrowShared())
        return m_Pool->CopyText(data, size);
    const uint32_t hash = ShortHash(data, size);
    for (uint32_t i = hash, probes = 0; probes < 8; ++i, ++probes) {
        Shared& slot = m_Shared[i & (m_SharedSlots - 1)];
        if (!slot.m_Text) {
            slot.m_Text = m_Pool->CopyText(data, size);
            slot.m_Size = static_cast<uint32_t>(size);
            slot.m_Hash = hash;
            m_SharedCount += slot.m_Text != nullptr;
            return slot.m_Text;
        }
        if (slot.m_Hash == hash && slot.m_Size == size && SameBytes(slot.m_Text, data, size))
            return slot.m_Text;
    }
    return m_Pool->CopyText(data, size);
}

// Twice the slots, up to kSharedSlots; false when the table stays as it is.
bool KS_Json::Parser::GrowShared()
{
    const uint32_t slots = m_SharedSlots ? m_SharedSlots * 2 : 256;
    if (slots > kSharedSlots)
        return false;
    auto* table = static_cast<Shared*>(::operator new(slots * sizeof(Shared), std::nothrow));
    if (!table)
        return false;
    std::fill(table, table + slots, Shared{nullptr, 0, 0});
    for (uint32_t i = 0; i < m_SharedSlots; ++i) {
        const Shared& entry = m_Shared[i];
        if (!entry.m_Text)
            continue;
        for (uint32_t k = entry.m_Hash;; ++k) {
            if (!table[k & (slots - 1)].m_Text) {
                table[k & (slots - 1)] = entry;
                break;
            }
        }
    }
    ::operator delete(m_Shared);
    m_Shared = table;
    m_SharedSlots = slots;
    return true;
}

// SetValue of the machine: the latest member of the name gets the new text (its type stays), or
// a value member is appended.
bool KS_Json::Parser::Store(Frame& f, Name& name, const Gathered& value)
{
    const int32_t found = Lookup(f, name);
    if (m_Outcome != Outcome::Read)
        return false;
    if (found >= 0) {
        KSS_Member& member = MembersOf(f)[found];
        if (!(member.m_Flags & KSS_Member::kChild)) {
            if (value.m_Size >= UINT32_MAX)
                return true;  // as SetValue refuses it
            return ReplaceValue(member, value.m_Data, value.m_Size, m_Pool) || Fail();
        }
        // As FindValue reports it: the name names a branch, so a value member is appended.
        Logger::Report(nullptr, "ks::file::KS_Json::FindValue", "# KS_Json::FindValue  m_list No Data : %.*s",
                       static_cast<int>(std::min<size_t>(name.m_Size, INT32_MAX)), name.m_Data);
    }
    if (name.m_Size >= UINT32_MAX || value.m_Size >= UINT32_MAX) {
        Logger::Report(nullptr, "ks::file::KS_Json::SetValue", "# KS_Json text of 4 GiB or more : %.*s",
                       static_cast<int>(std::min<size_t>(name.m_Size, 64)), name.m_Data);
        return true;
    }
    KSS_Member member;
    member.m_Key.m_Data = KeyText(f, name);
    if (!member.m_Key.m_Data)
        return false;
    if (value.m_Size) {
        member.m_Value.m_Data = m_Pool->CopyText(value.m_Data, value.m_Size);
        if (!member.m_Value.m_Data)
            return Fail();
    }
    member.m_Type = TypeOf(value);
    return Push(f, member, name);
}

// A list item gathered as key text (no ":" came) is stored under its position name.
bool KS_Json::Parser::StoreListItem(Frame& f)
{
    KSS_Branch* b = f.m_Branch;
    if (!b->m_IsList || m_Key.m_Size == 0)
        return true;
    const uint32_t count = m_Top - f.m_Base;
    const int32_t position = PositionOfNext(f);
    if (f.m_Fresh && !(b->m_Flags & kNamedFreely) && position == static_cast<int32_t>(count) &&
        m_Key.m_Size < UINT32_MAX && m_Top < m_StackRoom) {
        // A list whose items all carry their own position names: the next name is new, and the
        // item goes on the stack as it is.
        KSS_Member member;
        member.m_Key.m_Data = m_Pool->PositionName(position);
        member.m_Value.m_Data = m_Pool->CopyText(m_Key.m_Data, m_Key.m_Size);
        if (!member.m_Key.m_Data || !member.m_Value.m_Data)
            return Fail();
        member.m_Type = TypeOf(m_Key);
        m_Stack[m_Top++] = member;
        ++b->m_ValueCount;
        return true;
    }
    Name name = PositionName(f);
    return m_Outcome == Outcome::Read && Store(f, name, m_Key);
}

// A new branch member under the name; null when memory ran out or the name is too long to keep.
KSS_Branch* KS_Json::Parser::AppendBranch(Frame& f, Name& name, bool& tooLong)
{
    if (name.m_Size >= UINT32_MAX) {
        Logger::Report(nullptr, "ks::file::KS_Json::SetValue", "# KS_Json text of 4 GiB or more : %.*s", 64,
                       name.m_Data);
        tooLong = true;
        return nullptr;
    }
    KSS_Branch* child = MakeBranch(m_Pool);
    if (!child) {
        Fail();
        return nullptr;
    }
    KSS_Member member;
    member.m_Key.m_Data = KeyText(f, name);
    if (!member.m_Key.m_Data)
        return nullptr;
    member.m_Value.m_Data = reinterpret_cast<const char*>(child);
    member.m_Type = JSON_BRANCH;
    member.m_Flags = KSS_Member::kChild;
    if (!Push(f, member, name))
        return nullptr;
    child->m_Parent = f.m_Branch;
    return child;
}

// The quoted bytes after an opening quote into the text; returns the position after the closing
// quote, or the end of the text. Escapes kept as written leave the run whole.
size_t KS_Json::Parser::ReadQuoted(size_t pos, Gathered& text)
{
    const char* t = m_Text;
    const size_t n = m_Size;
    size_t start = pos;
    for (;;) {
        pos = FindQuoteOrEscape(t, pos, n);
        if (pos >= n)
            return n;
        if (t[pos] == '"') {
            if (!text.Append(t + start, pos - start))
                Fail();
            return pos + 1;
        }
        if (pos + 1 >= n)
            return n;  // a pending escape at the end is dropped
        const char e = t[pos + 1];
        const bool asWritten = m_Escapes == JsonEscapes::Keep && (m_Rules == Rules::New || (e != '/' && e != '"'));
        if (asWritten) {
            pos += 2;
            continue;
        }
        char bytes[4];
        size_t length = 1;
        size_t next = pos + 2;
        if (m_Escapes == JsonEscapes::Decode)
            next = DecodeEscape(t, n, pos + 1, bytes, length);
        else
            bytes[0] = e;  // the file parser drops the backslash before "/" and the quote
        if (!text.Append(t + start, pos - start) || !text.Append(bytes, length, false)) {
            Fail();
            return n;
        }
        pos = start = next;
    }
}

KS_Json::Parser::Outcome KS_Json::Parser::Run(KSS_Branch* root, size_t position)
{
    if (!Open(root, true))
        return m_Outcome;
    const char* t = m_Text;
    const size_t n = m_Size;
    size_t pos = position;
    Frame* f = &Top();
    for (;;) {
        if (pos >= n) {
            // The end of the text: what is still gathered is dropped, open scopes close.
            while (m_Depth > 0 && Close()) {
            }
            return m_Outcome;
        }
        const uint8_t byteClass = ClassOf(t[pos]);
        // The frequent classes by plain branches, which predict better than the table of the switch.
        if (byteClass == kBlank) {
            do
                ++pos;
            while (pos < n && ClassOf(t[pos]) == kBlank);
            continue;
        }
        if (byteClass == kQuote) {
            Gathered& text = f->m_KeyMode ? m_Key : m_Value;
            // The common case: a run up to the closing quote starting an empty text.
            const size_t end = FindQuoteOrEscape(t, pos + 1, n);
            if (end < n && t[end] == '"' && text.m_Size == 0 && !text.m_Buffered) {
                text.m_Data = t + pos + 1;
                text.m_Size = end - pos - 1;
                pos = end + 1;
                continue;
            }
            pos = ReadQuoted(pos + 1, text);
            if (m_Outcome != Outcome::Read)
                return m_Outcome;
            continue;
        }
        if (byteClass == kColon) {
            f->m_KeyMode = false;
            f->m_ValuePending = true;
            ++pos;
            continue;
        }
        switch (byteClass) {
        case kBlank:
        case kQuote:
        case kColon:
            break;
        case kPlain: {
            size_t end = pos + 1;
            while (end < n && ClassOf(t[end]) == kPlain)
                ++end;
            if (!(f->m_KeyMode ? m_Key : m_Value).Append(t + pos, end - pos))
                return Fail(), m_Outcome;
            pos = end;
            break;
        }
        case kComma: {
            bool stored = true;
            if (f->m_ValuePending && m_Key.m_Size) {
                Name name = NameOf(m_Key);
                stored = Store(*f, name, m_Value);
            } else {
                stored = StoreListItem(*f);
            }
            if (!stored)
                return m_Outcome;
            m_Key.Clear();
            m_Value.Clear();
            f->m_KeyMode = true;
            f->m_ValuePending = false;
            ++pos;
            break;
        }
        case kOpenList:
        case kOpenObject: {
            const bool list = byteClass == kOpenList;
            KSS_Branch* b = f->m_Branch;
            // Inside a list an object item is named by its position, and so is a list item unless
            // the text parser met a name written before it.
            const bool positioned = b->m_IsList && (!list || m_Rules == Rules::Scope || m_Key.m_Size == 0);
            Name name = positioned ? PositionName(*f) : NameOf(m_Key);
            if (m_Outcome != Outcome::Read)
                return m_Outcome;
            // A name that already names a branch: an object there ends the enclosing scope, a list
            // in an object reads into that branch. Lists in lists look nothing up.
            KSS_Branch* reopened = nullptr;
            if (!list || !b->m_IsList) {
                const int32_t found = Lookup(*f, name);
                if (m_Outcome != Outcome::Read)
                    return m_Outcome;
                KSS_Branch* named = found >= 0 ? MembersOf(*f)[found].Child() : nullptr;
                if (named && !list) {
                    // The enclosing scope reads this "{" again itself.
                    Logger::Report(nullptr, LogName(), "# Already exists key [%.*s]",
                                   static_cast<int>(std::min<size_t>(name.m_Size, INT32_MAX)), name.m_Data);
                    if (!Close() || m_Depth == 0)
                        return m_Outcome;
                    f = &Top();
                    break;
                }
                reopened = named;
            }
            const Opening opening = OpenChild(*f, name, reopened, list);
            if (opening == Opening::Failed)
                return m_Outcome;
            if (opening == Opening::TextEnds) {
                pos = n;
                break;
            }
            f = &Top();
            ++pos;
            break;
        }
        case kCloseList: {
            bool stored = true;
            if (m_Key.m_Size && m_Value.m_Size) {
                Name name = NameOf(m_Key);
                stored = Store(*f, name, m_Value);
            } else {
                stored = StoreListItem(*f);
            }
            if (!stored || !Close())
                return m_Outcome;
            if (m_Depth == 0)
                return m_Outcome;
            f = &Top();
            ++pos;
            break;
        }
        case kCloseObject: {
            if (m_Key.m_Size) {
                Name name = NameOf(m_Key);
                if (!Store(*f, name, m_Value))
                    return m_Outcome;
            }
            if (!Close() || m_Depth == 0)
                return m_Outcome;
            f = &Top();
            ++pos;
            break;
        }
        }
    }
}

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
    return ParseRoot(text, TextLength(text, SIZE_MAX), Rules::New, escapes);
}

// Replaces the tree by the text's. ParseText takes the root's kind from the first "{" or "[";
// LoadFile reads from the first "{" into an object root.
bool KS_Json::ParseRoot(const char* text, size_t size, Rules rules, JsonEscapes escapes)
{
    // The old tree goes first and leaves its blocks to the new one, unless the text is one of its
    // values: then the new tree is built in the other pool and the old one goes after the parse.
    const bool textInTree = m_Pools[m_ActivePool].Holds(text);
    const int32_t oldPool = m_ActivePool;
    if (textInTree)
        m_ActivePool ^= 1;
    m_Pools[m_ActivePool].Recycle();
    m_Root = ResetRoot(m_ActivePool);
    m_CurrentBranch = m_Root;
    Parser::Outcome outcome = Parser::Outcome::Read;
    {
        const char* open = nullptr;
        for (size_t i = 0; i < size && !open; ++i)
            if (text[i] == '{' || (text[i] == '[' && rules == Rules::New))
                open = text + i;
        size_t position = size;
        if (open) {
            position = static_cast<size_t>(open - text) + 1;
            m_Root->m_IsList = *open == '[';
        }
        Parser parser(text, size, rules, escapes, &m_Pools[m_ActivePool], m_DepthLimit);
        outcome = parser.Run(m_Root, position);
    }
    m_Pools[m_ActivePool].ReleaseSpares();
    if (textInTree) {
        m_Pools[oldPool].Release();
        ResetRoot(oldPool);
    }
    if (outcome == Parser::Outcome::Read)
        return true;
    // Refused whole rather than half read; the line is logged once the memory is back.
    ReplaceRoot();
    const char* function = rules == Rules::Scope ? "ks::file::KS_Json::ParseScope" : "ks::file::KS_Json::ParseScopeNew";
    if (outcome == Parser::Outcome::TooDeep)
        Logger::Report(nullptr, function, "# Nesting deeper than %d levels", m_DepthLimit);
    else
        Logger::Report(nullptr, function, "# Not enough memory for the text");
    return false;
}

}  // namespace ks::file
