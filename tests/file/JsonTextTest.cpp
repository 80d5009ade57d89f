// The JSON text: both parsers, the writer, the number scanner, escapes, depth and files.
#include "file/KS_Json.h"
#include "file/MkzContainer.h"
#include "base/K_MemoryManager.h"
#include "TempFolder.h"
#include "support/TextLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

using ks::file::JsonEscapes;
using ks::file::KS_Json;
using ks::file::KSS_Branch;
using kstest::Lines;

namespace {

std::string Written(KS_Json& json)
{
    const char* text = json.GetJSONString();
    return text ? text : "<none>";
}

// Parses the input and writes it back; the parse result is ignored because the written form itself
// shows what was kept, including the empty root left by refused text.
std::string Reparsed(const std::string& input, JsonEscapes escapes = JsonEscapes::Keep)
{
    KS_Json json;
    json.ParseString(input.c_str(), escapes);
    return Written(json);
}

// Reads in binary mode so the writer's "\r\n" line ends reach the comparison unchanged; a missing
// file reads as an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Builds nested branches through the API and checks the writer's exact layout: one tab per level,
// a comma after every member but the last, members in the order they were set.
TEST(JsonText, WritesTheColourTableByteForByte)
{
    KS_Json json;
    json.Create();
    KSS_Branch* colours = json.CreateBranch("UI Color");
    KSS_Branch* one = json.CreateBranch("1", colours);
    json.Set_int("ID", 1, one);
    for (const char* channel : {"R", "G", "B", "A"})
        json.Set_int(channel, 255, one);
    const std::string expected = Lines({
        "{",
        "\t\"UI Color\":{",
        "\t\t\"1\":{",
        "\t\t\t\"ID\":1,",
        "\t\t\t\"R\":255,",
        "\t\t\t\"G\":255,",
        "\t\t\t\"B\":255,",
        "\t\t\t\"A\":255",
        "\t\t}",
        "\t}",
        "}",
    });
    EXPECT_EQ(Written(json), expected);
    // Parsing the text back and writing it again gives the same bytes.
    EXPECT_EQ(Reparsed(expected), expected);
}

// Branches marked with SetArray are written between "[" and "]": bare items stay on one line, an
// object item is written on its own lines under its position name, and a branch with no members
// becomes "{}".
TEST(JsonText, WritesListsOnOneLineAndTheirObjectsWithPositionNames)
{
    KS_Json json;
    json.Create();
    KSS_Branch* fonts = json.CreateBranch("fonts");
    json.SetArray(true, fonts);
    KSS_Branch* font = json.CreateBranch("00000", fonts);
    json.Set_int("fontID", 1, font);
    // With no branch argument CreateBranch works on the current branch, here the root, as the
    // written text shows.
    KSS_Branch* faces = json.CreateBranch("faces");
    json.SetArray(true, faces);
    json.AddList_int(1, faces);
    json.AddList_int(2, faces);
    json.CreateBranch("empty");
    const std::string expected = Lines({
        "{",
        "\t\"fonts\":[",
        "\t\t\"00000\":{",
        "\t\t\t\"fontID\":1",
        "\t\t}],",
        "\t\"faces\":[1,2],",
        "\t\"empty\":{}",
        "}",
    });
    EXPECT_EQ(Written(json), expected);
    EXPECT_EQ(Reparsed(expected), expected);

    KS_Json list;
    list.ParseString("[1,2]");
    // A list root is written with its items on a line of their own between the brackets.
    EXPECT_EQ(Written(list), "[\r\n1,2\r\n]");
    EXPECT_EQ(list.GetJSONString_Branch(nullptr), nullptr);
    KSS_Branch* inner = json.FindBranch("fonts");
    // A single branch is written on its own: the list's object item follows an empty line and sits
    // one tab in.
    EXPECT_EQ(std::string(json.GetJSONString_Branch(inner)), "[\r\n\r\n\t\"00000\":{\r\n\t\t\"fontID\":1\r\n\t}\r\n]");
}

// Each row: input text -> the document written back. The written form shows names, order,
// kinds (quoted or bare) and nesting.
TEST(JsonText, ParseTextCases)
{
    struct Case {
        const char* name;
        const char* input;
        std::string written;
    };
    // Rows worth reading closely: a quoted value that reads as a number or bool loses its quotes
    // when written; inf and nan stay text; a key followed by a comma without a colon is dropped; a
    // repeated key keeps the first type and the later text; parsing stops once the root closes;
    // and a list under an existing object's name reopens that branch as a list holding both.
    const Case cases[] = {
        {"kinds", R"({"a":1,"b":"x","c":true,"d":null})",
         Lines({"{", "\t\"a\":1,", "\t\"b\":\"x\",", "\t\"c\":true,", "\t\"d\":null", "}"})},
        {"list of two bare numbers", "[1,2]", "[\r\n1,2\r\n]"},
        {"empty list", "[]", "[\r\n\r\n]"},
        {"empty list member", R"({"l":[]})", Lines({"{", "\t\"l\":[]", "}"})},
        {"list of two objects adds no item", R"({"l":[{"a":1},{"b":2}]})",
         Lines({"{", "\t\"l\":[", "\t\t\"00000\":{", "\t\t\t\"a\":1", "\t\t},", "\t\t\"00001\":{", "\t\t\t\"b\":2",
                "\t\t}]", "}"})},
        {"object item's written name is replaced", R"({"l":["x","name":{"a":1}]})",
         Lines({"{", "\t\"l\":[\"x\",", "\t\t\"00001\":{", "\t\t\t\"a\":1", "\t\t}]", "}"})},
        {"list in a list keeps its written name", R"({"l":["a",[1],"n":[2]]})",
         Lines({"{", "\t\"l\":[\"a\",", "\t\t\"00001\":[1],", "\t\t\"n\":[2]]", "}"})},
        {"quoted digits keep their zeros", R"({"a":"007"})", Lines({"{", "\t\"a\":007", "}"})},
        {"quoted true is a bool", R"({"a":"true"})", Lines({"{", "\t\"a\":true", "}"})},
        {"digits then letters are a number", R"({"a":"12abc"})", Lines({"{", "\t\"a\":12abc", "}"})},
        {"inf and nan are texts, hex starts with a number", R"({"a":inf,"b":nan,"c":info,"d":0x1A})",
         Lines({"{", "\t\"a\":\"inf\",", "\t\"b\":\"nan\",", "\t\"c\":\"info\",", "\t\"d\":0x1A", "}"})},
        {"bare words as keys and values", "{key:value}", Lines({"{", "\t\"key\":\"value\"", "}"})},
        {"white space in a bare value disappears", "{\"a\": 1 2\t3 }", Lines({"{", "\t\"a\":123", "}"})},
        {"white space in quotes stays", R"({"a b":" x "})", Lines({"{", "\t\"a b\":\" x \"", "}"})},
        {"key, colon and comma: empty text", R"({"a":,"b":2})", Lines({"{", "\t\"a\":\"\",", "\t\"b\":2", "}"})},
        {"key, colon and brace: empty text", R"({"a":})", Lines({"{", "\t\"a\":\"\"", "}"})},
        {"key and brace: empty text", R"({"a"})", Lines({"{", "\t\"a\":\"\"", "}"})},
        {"key and comma: dropped", R"({"a","b":2})", Lines({"{", "\t\"b\":2", "}"})},
        {"same key twice: later text, first type", R"({"a":1,"a":"x"})", Lines({"{", "\t\"a\":x", "}"})},
        {"text after the root is not read", R"({"a":1} {"b":2})", Lines({"{", "\t\"a\":1", "}"})},
        {"text before the root is skipped", R"(junk "x" {"a":1})", Lines({"{", "\t\"a\":1", "}"})},
        {"no bracket: empty root", "plain", "{\r\n\r\n}"},
        {"empty text: empty root", "", "{\r\n\r\n}"},
        {"unclosed text keeps what was complete", R"({"a":1,"b":{"c":2,"d")",
         Lines({"{", "\t\"a\":1,", "\t\"b\":{", "\t\t\"c\":2", "\t}", "}"})},
        {"utf-8 passes through", "{\"k\xC3\xA9\":\"\xE2\x82\xAC\"}", Lines({"{", "\t\"k\xC3\xA9\":\"\xE2\x82\xAC\"", "}"})},
        {"a list reopens the branch of its name", R"({"a":{"x":1},"a":[2]})", Lines({"{", "\t\"a\":[1,2]", "}"})},
        {"text ends inside an escape", "{\"a\":1,\"b\":\"x\\", Lines({"{", "\t\"a\":1", "}"})},
        {"escaped n stays backslash and n", R"({"a":"x\ny"})", Lines({"{", "\t\"a\":\"x\\ny\"", "}"})},
        {"escaped quote stays escaped", R"({"a":"x\"y"})", Lines({"{", "\t\"a\":\"x\\\"y\"", "}"})},
    };
    // Reparsed ignores the parse result, so rows with refused or broken text are judged only by
    // what was written back.
    for (const Case& c : cases)
        EXPECT_EQ(Reparsed(c.input), c.written) << c.name;
}

// Checks the parsed members directly rather than through the writer: list items get five-digit
// position names from "00000" and keep their text unquoted.
TEST(JsonText, ParsedMembersCarryPositionNamesAndTypes)
{
    KS_Json json;
    ASSERT_TRUE(json.ParseString("[1,2]"));
    const KSS_Branch* root = json.GetRoot();
    ASSERT_TRUE(root->m_IsList);
    ASSERT_EQ(root->m_list.size(), 2u);
    EXPECT_EQ(root->m_list[0].m_Key, "00000");
    EXPECT_EQ(root->m_list[0].m_Value, "1");
    EXPECT_EQ(root->m_list[1].m_Key, "00001");
    EXPECT_EQ(root->m_list[1].m_Value, "2");
    EXPECT_EQ(root->m_list[0].m_Type, ks::file::JSON_NUMBER);
    EXPECT_EQ(root->m_list[1].m_Type, ks::file::JSON_NUMBER);
    EXPECT_EQ(json.GetList_int(1), 2);

    ASSERT_TRUE(json.ParseString(R"({"s":"abc","b":false,"n":null,"e":""})"));
    // DetectValueType gives 0 for true and false and 5 for text and null, so "abc", "" and null
    // share type 5 while false has 0.
    const int32_t types[] = {5, 0, 5, 5};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(json.GetRoot()->m_list[i].m_Type, types[i]) << i;
    // The parse leaves the cursor on the new root.
    EXPECT_EQ(json.GetCurrentBranch(), json.GetRoot());
}

// The only difference of the file parser: a root from the first "{", the written backslash
// before "/" and the quote dropped, and lists in lists always named by position.
TEST(JsonText, LoadFileUsesTheFileParser)
{
    struct Case {
        const char* name;
        const char* input;
        std::string written;
    };
    // Each row is written to the same file name, so every load reads only that row's text.
    const Case cases[] = {
        {"a list text is read from its first object", R"([{"a":1},{"b":2}])", Lines({"{", "\t\"a\":1", "}"})},
        {"escaped quote and slash lose the backslash", R"({"a":"x\"y\/z\n"})",
         Lines({"{", "\t\"a\":\"x\\\"y/z\\n\"", "}"})},
        {"list in a list gets a position name", R"({"l":["a",[1],"n":[2]]})",
         Lines({"{", "\t\"l\":[\"a\",", "\t\t\"00001\":[1],", "\t\t\"00002\":[2]]", "}"})},
        {"no object: empty root", "[1,2]", "{\r\n\r\n}"},
    };
    ks::test::TempFolder folder;
    for (const Case& c : cases) {
        const std::string path = folder.Write("case.json", c.input);
        KS_Json json;
        // LoadFile reports success even when the text holds no object, leaving an empty root.
        ASSERT_TRUE(json.LoadFile(path.c_str())) << c.name;
        EXPECT_EQ(Written(json), c.written) << c.name;
        // The file parser roots the tree at the first "{", so its root is never a list.
        EXPECT_FALSE(json.Is_List(json.GetRoot())) << c.name;
    }
    // The escaped quote: the file parser keeps the quote alone, the text parser both bytes.
    const std::string path = folder.Write("quote.json", R"({"a":"x\"y"})");
    KS_Json file;
    ASSERT_TRUE(file.LoadFile(path.c_str()));
    EXPECT_STREQ(file.Get_char("a"), "x\"y");
    KS_Json text;
    // LoadFileName parses with the text parser, which keeps the backslash before the quote.
    ASSERT_TRUE(text.LoadFileName(path.c_str()));
    EXPECT_STREQ(text.Get_char("a"), "x\\\"y");
}

TEST(JsonText, DuplicateObjectKeyEndsTheEnclosingObject)
{
    // The second "k" object is refused; its braces are read by the root, which then closes.
    const std::string written = Reparsed(R"({"a":{"k":{"x":1},"k":{"y":2}},"z":3})");
    // The expected text holds the inner object closed after "k", then a nameless root member
    // holding "y", and no "z", because the root closed at the refused object's closing brace.
    EXPECT_EQ(written, Lines({"{", "\t\"a\":{", "\t\t\"k\":{", "\t\t\t\"x\":1", "\t\t}", "\t},", "\t{", "\t\t\"y\":2",
                              "\t}", "}"}));
    // At the root the parse ends there.
    EXPECT_EQ(Reparsed(R"({"k":{"x":1},"k":{"y":2},"z":3})"),
              Lines({"{", "\t\"k\":{", "\t\t\"x\":1", "\t}", "}"}));
}

// A document with non-ASCII text, the word null as a text value, a list holding a text, an object
// and a nested list, and a chain of empty branches must give the same bytes after one and after
// two rounds of parsing and writing.
TEST(JsonText, WrittenDocumentsRoundTrip)
{
    KS_Json json;
    json.Create();
    json.Set_char("title", "Dorva \xEC\x84\xA4\xEC\xB9\x98");
    json.Set_int("count", 3);
    json.Set_bool("on", true);
    json.Set_char("none", "null");
    KSS_Branch* list = json.CreateBranch("items");
    json.SetArray(true, list);
    json.AddList_char("a b", list);
    KSS_Branch* item = json.CreateBranch("00001", list);
    json.Set_int("id", 7, item);
    KSS_Branch* nested = json.CreateBranch("00002", list);
    json.SetArray(true, nested);
    json.AddList_int(1, nested);
    json.AddList_int(2, nested);
    KSS_Branch* deep = json.CreateBranch("deep");
    json.CreateBranch("deeper", json.CreateBranch("more", deep));
    const std::string first = Written(json);
    const std::string second = Reparsed(first);
    EXPECT_EQ(second, first);
    EXPECT_EQ(Reparsed(second), first);
}

// Values with quotes or trailing backslashes: the document keeps its structure, and from the
// first save on every later save gives the same bytes.
TEST(JsonText, WriterGuardsQuotesAndTrailingBackslashes)
{
    // Each value is set raw and written once; the written text is then parsed and written again,
    // so each row shows both how the writer escapes and that the escaping is stable.
    struct Case {
        const char* value;
        const char* written;  // between the quotes
    };
    // The writer counts the backslashes before each quote: an odd run already escapes it, an even
    // run only escapes itself, so one more backslash is added; a trailing odd run gains one so the
    // closing quote stays a quote.
    const Case cases[] = {
        {"a\"b", "a\\\"b"},          // bare quote: escaped
        {"a\\\"b", "a\\\"b"},        // already escaped: kept
        {"a\\\\\"b", "a\\\\\\\"b"},  // two backslashes escape each other: one more
        {"end\\", "end\\\\"},        // trailing backslash doubled
        {"end\\\\", "end\\\\"},      // an even run stays
        {"\"", "\\\""},
        {"\\", "\\\\"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        KS_Json json;
        json.Create();
        json.Set_char("v", c.value);
        json.Set_int("after", 1);
        const std::string first = Written(json);
        EXPECT_EQ(first, Lines({"{", (std::string("\t\"v\":\"") + c.written + "\",").c_str(), "\t\"after\":1", "}"}))
            << c.value;
        // A member count of 2 and the value of "after" prove the quote inside "v" neither ended
        // the value early nor swallowed the next member.
        KS_Json again;
        ASSERT_TRUE(again.ParseString(first.c_str()));
        EXPECT_EQ(again.Get_int("after"), 1) << c.value;
        EXPECT_EQ(again.Get_ListCount(), 2) << c.value;
        EXPECT_EQ(Written(again), first) << c.value;
    }
}

// A number or bool whose text would not read back bare (a launcher's name that a load typed as
// a number) is written between quotes and so reads back whole; numeric text stays bare.
TEST(JsonText, TypedTextThatWouldNotReadBackBareIsQuoted)
{
    // Each row sets a number or bool member, then replaces its text with Set_char, which keeps the
    // type; the writer must then decide whether that text can stay bare.
    struct Case {
        bool boolType;
        const char* text;
        const char* written;
        bool readsBackWhole;
    };
    // Bare text is kept when it would read back whole; blanks, line breaks, commas, colons, braces
    // and brackets would split or end a bare value, so such text is quoted. A bool whose text is
    // not exactly true or false is quoted too.
    const Case cases[] = {
        {false, "12", "12", true},
        {false, "-1.5e3", "-1.5e3", true},
        {false, "007", "007", true},
        {false, "1abc\\x", "1abc\\x", true},
        {false, "1 Player", "\"1 Player\"", true},
        {false, "3\tTabs", "\"3\tTabs\"", true},
        {false, "1\r\n2", "\"1\r\n2\"", true},
        {false, "1,2", "\"1,2\"", true},
        {false, "1:2", "\"1:2\"", true},
        {false, "1{", "\"1{\"", true},
        {false, "1}", "\"1}\"", true},
        {false, "1[", "\"1[\"", true},
        {false, "1]", "\"1]\"", true},
        // The string writer escapes the quote; the structure holds, the text gains the backslash.
        {false, "1\"q", "\"1\\\"q\"", false},
        {true, "true", "true", true},
        {true, "false ", "\"false \"", true},
    };
    for (const Case& c : cases) {
        KS_Json json;
        json.Create();
        if (c.boolType)
            json.Set_bool("v", false);
        else
            json.Set_int("v", 0);
        json.Set_char("v", c.text);  // keeps the member's type
        json.Set_int("after", 1);
        const std::string first = Written(json);
        EXPECT_EQ(first, Lines({"{", (std::string("\t\"v\":") + c.written + ",").c_str(), "\t\"after\":1", "}"}))
            << c.text;
        KS_Json again;
        ASSERT_TRUE(again.ParseString(first.c_str()));
        EXPECT_EQ(again.Get_ListCount(), 2) << c.text;
        EXPECT_EQ(again.Get_int("after"), 1) << c.text;
        // The quote row is skipped here: its text comes back with an added backslash, so only the
        // structure is checked.
        if (c.readsBackWhole) {
            EXPECT_STREQ(again.Get_char("v"), c.text) << c.text;
            EXPECT_EQ(Written(again), first) << c.text;
        }
    }
}

// Text nested exactly kMaxDepth deep is accepted and one level more is refused, for lists and
// objects alike; the case names take kMaxDepth as 256.
TEST(JsonText, NestingLimit)
{
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    };
    const auto lists = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    std::string objects;
    // Builds kMaxDepth objects each holding "a", the innermost "a" being the number 1, closed by
    // kMaxDepth braces.
    for (int i = 0; i < KS_Json::kMaxDepth; ++i)
        objects += "{\"a\":";
    objects += "1" + std::string(KS_Json::kMaxDepth, '}');
    const Case cases[] = {
        {"256 lists", lists(256), true},
        {"257 lists", lists(257), false},
        {"256 objects", objects, true},
        {"257 objects", "{\"b\":" + objects + "}", false},
        {"unclosed, far too deep", std::string(200000, '['), false},
    };
    for (const Case& c : cases) {
        KS_Json json;
        json.Create();
        json.Set_int("old", 1);
        // A document already holding "old" is parsed over: a refused parse leaves an empty root,
        // an accepted one the single outer member, and neither keeps "old".
        EXPECT_EQ(json.ParseString(c.text.c_str()), c.accepted) << c.name;
        if (!c.accepted)
            EXPECT_EQ(json.Get_ListCount(json.GetRoot()), 0) << c.name;
        else
            EXPECT_EQ(json.Get_ListCount(json.GetRoot()), 1) << c.name;
        EXPECT_FALSE(json.IsExist("old", json.GetRoot())) << c.name;
    }
    KS_Json deepest;
    ASSERT_TRUE(deepest.ParseString(objects.c_str()));
    // GotoBranch follows "a" while it names a branch and fails at the innermost "a", a number, so
    // levels counts the objects: the root plus kMaxDepth minus one steps.
    int levels = 1;
    while (deepest.GotoBranch("a"))
        ++levels;
    EXPECT_EQ(levels, KS_Json::kMaxDepth);
    EXPECT_EQ(deepest.Get_int("a"), 1);

    ks::test::TempFolder folder;
    const std::string path = folder.Write("deep.json", "{\"b\":" + objects + "}");
    KS_Json file;
    // Both file loaders refuse the same too-deep text and return false.
    EXPECT_FALSE(file.LoadFile(path.c_str()));
    EXPECT_FALSE(file.LoadFileName(path.c_str()));
}

// Numbers are recognised by a sign, digits or a point followed by a digit, after optional blanks;
// anything may follow, so hex and "12abc" count as numbers. Only exact lowercase true and false
// are bools; inf, nan, null and the empty string are text.
TEST(JsonText, DetectValueType)
{
    struct Case {
        const char* text;
        int32_t type;
    };
    const Case cases[] = {
        {"1", 1}, {"-1", 1}, {"+.5", 1}, {".5", 1}, {" \t12", 1}, {"12abc", 1}, {"1e5", 1}, {"007", 1},
        {"0", 1}, {"-0.0", 1}, {"0b1", 1}, {"1x", 1}, {"0x1A", 1}, {"-0X1f", 1},
        {"inf", 5}, {"-inf", 5}, {"nan", 5}, {"info", 5}, {"Infinity", 5},
        {".", 5}, {"-", 5}, {"+", 5}, {"e5", 5}, {"", 5}, {"null", 5}, {"abc", 5},
        {"true", 0}, {"false", 0}, {"True", 5}, {" true", 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KS_Json::DetectValueType(c.text), c.type) << '"' << c.text << '"';
    // A null pointer is treated as text rather than failing.
    EXPECT_EQ(KS_Json::DetectValueType(nullptr), 5);
}

TEST(JsonText, DecimalReaders)
{
    struct IntCase {
        const char* text;
        int64_t int64;
        int32_t int32;
    };
    // Reading stops at the first character that is not part of a decimal integer, so "1.9" gives 1
    // and "0x1A" gives 0; values past a type's range clamp to its limit instead of wrapping.
    const IntCase ints[] = {
        {"42", 42, 42},
        {"  -7x", -7, -7},
        {"+3", 3, 3},
        {"abc", 0, 0},
        {"", 0, 0},
        {"1.9", 1, 1},
        {"0x1A", 0, 0},
        {"2147483648", 2147483648LL, INT32_MAX},
        {"-2147483649", -2147483649LL, INT32_MIN},
        {"9223372036854775807", INT64_MAX, INT32_MAX},
        {"9223372036854775808", INT64_MAX, INT32_MAX},
        {"-9223372036854775808", INT64_MIN, INT32_MIN},
        {"-99999999999999999999999", INT64_MIN, INT32_MIN},
    };
    for (const IntCase& c : ints) {
        EXPECT_EQ(KS_Json::ReadInt64(c.text), c.int64) << c.text;
        EXPECT_EQ(KS_Json::ReadInt32(c.text), c.int32) << c.text;
    }
    struct DoubleCase {
        const char* text;
        double value;
    };
    // ReadDouble takes decimal text only: an exponent without digits is ignored, inf, nan and hex
    // read as 0, underflow gives 0, and overflow gives infinity that stays negative for a negative
    // text.
    const DoubleCase doubles[] = {
        {"1.5", 1.5}, {"-2.5e2", -250.0}, {".5", 0.5}, {"5.", 5.0}, {"+1E-2", 0.01}, {"1e", 1.0}, {"1e+", 1.0},
        {" 3.25abc", 3.25}, {"inf", 0.0}, {"nan", 0.0}, {"0x10", 0.0}, {"-", 0.0}, {".", 0.0}, {"1e-400", 0.0},
    };
    for (const DoubleCase& c : doubles)
        EXPECT_DOUBLE_EQ(KS_Json::ReadDouble(c.text), c.value) << c.text;
    EXPECT_TRUE(std::isinf(KS_Json::ReadDouble("1e400")));
    EXPECT_LT(KS_Json::ReadDouble("-1e400"), 0.0);
}

TEST(JsonText, DecodeModeForWebAnswers)
{
    const char* body =
        R"({"url":"https:\/\/cdn.example\/patch\/","t":"a\nb\tc","q":"say \"hi\"","bs":"C:\\dir",)"
        R"("e":"\u00e9\u20AC\ud83d\ude00","ke\u0079":1,"bad":"\u12G4","lone":"\ud800x","nul":"\u0000",)"
        R"("other":"\q"})";
    KS_Json json;
    ASSERT_TRUE(json.ParseString(body, JsonEscapes::Decode));
    struct Case {
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"url", "https://cdn.example/patch/"},
        {"t", "a\nb\tc"},
        {"q", "say \"hi\""},
        {"bs", "C:\\dir"},
        {"e", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"key", "1"},
        {"bad", "\\u12G4"},
        {"lone", "\xEF\xBF\xBDx"},
        {"nul", "\\u0000"},
        {"other", "\\q"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(json.Get_char(c.key), c.value) << c.key;

    // Without the mode the same text keeps its escapes as written.
    KS_Json raw;
    ASSERT_TRUE(raw.ParseString(body));
    EXPECT_STREQ(raw.Get_char("url"), "https:\\/\\/cdn.example\\/patch\\/");
    EXPECT_STREQ(raw.Get_char("q"), "say \\\"hi\\\"");
    EXPECT_FALSE(raw.IsExist("key"));
}

TEST(JsonText, SaveAndLoadFiles)
{
    ks::test::TempFolder folder;
    const std::string path = folder.File("save.json");
    KS_Json json;
    // With no root SaveFileName returns false and leaves the file empty or absent, which ReadFile
    // reads as empty either way.
    EXPECT_FALSE(json.SaveFileName(path.c_str()));  // no root: nothing written
    EXPECT_TRUE(ReadFile(path).empty());
    EXPECT_FALSE(json.SaveFileName(nullptr));

    json.Create();
    json.Set_char("svcCd", "DORVA");
    json.Set_char("os", "windows");
    ASSERT_TRUE(json.SaveFileName(path.c_str()));
    EXPECT_EQ(ReadFile(path), Lines({"{", "\t\"svcCd\":\"DORVA\",", "\t\"os\":\"windows\"", "}"}));
    // Saving fails when the folder does not exist.
    EXPECT_FALSE(json.SaveFileName(folder.File("no_such_folder/x.json").c_str()));

    KS_Json loaded;
    ASSERT_TRUE(loaded.LoadFileName(path.c_str()));
    EXPECT_STREQ(loaded.Get_char("os"), "windows");
    // Loading what was saved and writing it again gives the file's bytes exactly.
    EXPECT_EQ(Written(loaded), ReadFile(path));

    // A failed load keeps the tree it had.
    const std::string missing = folder.File("no_such_file.json");
    EXPECT_FALSE(loaded.LoadFileName(missing.c_str()));
    EXPECT_FALSE(loaded.LoadFile(missing.c_str()));
    EXPECT_FALSE(loaded.LoadFileName(nullptr));
    EXPECT_FALSE(loaded.LoadFile(nullptr));
    EXPECT_STREQ(loaded.Get_char("svcCd"), "DORVA");
}

// Both loaders open a packed MKZ container as well as plain text, and reading stops at the first
// NUL byte.
TEST(JsonText, LoadsMkzContainersAndStopsAtNul)
{
    ks::test::TempFolder folder;
    std::string text = "{\"list\":[";
    for (int i = 0; i < 200; ++i)
        text += std::to_string(i) + ",";
    text += "200],\"name\":\"packed\"}";
    uint8_t* block = nullptr;
    uint32_t used = 0;
    uint32_t capacity = 0;
    // CompressMKZ fills block, used and capacity; the block is handed back through K_MemoryManager
    // once it has been written to disk.
    ASSERT_TRUE(ks::file::CompressMKZ(reinterpret_cast<const uint8_t*>(text.data()),
                                      static_cast<uint32_t>(text.size()), block, used, capacity));
    const std::string path = folder.Write("packed.json", std::string(reinterpret_cast<char*>(block), used));
    ks::base::K_MemoryManager::GetInstance()->Free(block);
    for (const bool fileParser : {true, false}) {
        KS_Json json;
        ASSERT_TRUE(fileParser ? json.LoadFile(path.c_str()) : json.LoadFileName(path.c_str()));
        EXPECT_STREQ(json.Get_char("name"), "packed") << fileParser;
        EXPECT_EQ(json.Get_ListCount(json.FindBranch("list")), 201) << fileParser;
    }

    // The text ends at its first NUL byte.
    const std::string nul = folder.Write("stops_at_zero.json", std::string("{\"a\":1}\0{\"b\":2", 14));
    KS_Json json;
    ASSERT_TRUE(json.LoadFileName(nul.c_str()));
    EXPECT_EQ(Written(json), Lines({"{", "\t\"a\":1", "}"}));
}

// The text handed to a parse may be a value of the very tree it replaces.
TEST(JsonText, ParsesATextTakenFromItsOwnTree)
{
    // Builds 300,000 items of "12" and a final 7, for 300,001 items.
    std::string inner = "[";
    for (int i = 0; i < 300000; ++i)
        inner += "12,";
    inner += "7]";
    KS_Json json;
    json.Create();
    json.Set_char("inner", inner.c_str());
    // Get_char returns a pointer into the tree that ParseString replaces; the item count and the
    // last item being 7 show the whole text was read although it belonged to the replaced tree.
    ASSERT_TRUE(json.ParseString(json.Get_char("inner")));
    EXPECT_TRUE(json.Is_List());
    EXPECT_EQ(json.Get_ListCount(), 300001);
    EXPECT_EQ(json.GetList_int(300000), 7);
}

// Branches of more than 16 members are searched through their name index while they are read.
TEST(JsonText, ParsedBranchesPastTheIndexSize)
{
    // Keys in falling order, then one of them again and a new one.
    std::string keys = "{";
    // Keys run k119 down to k100, so m_list[14] is k105: 119 minus 14. Its repeat with a quoted
    // text replaces that member's text and keeps its number type; the new k200 makes 21 members.
    for (int i = 19; i >= 0; --i)
        keys += "\"k" + std::to_string(100 + i) + "\":" + std::to_string(i) + ",";
    keys += "\"k105\":\"five\",\"k200\":x}";
    KS_Json json;
    ASSERT_TRUE(json.ParseString(keys.c_str()));
    EXPECT_EQ(json.Get_ListCount(), 21);
    EXPECT_STREQ(json.Get_char("k105"), "five");
    EXPECT_EQ(json.GetRoot()->m_list[14].m_Type, ks::file::JSON_NUMBER);
    for (int i = 0; i < 20; ++i) {
        if (i != 5) {
            EXPECT_EQ(json.Get_int(("k" + std::to_string(100 + i)).c_str()), i) << i;
        }
    }
    EXPECT_STREQ(json.Get_char("k200"), "x");

    // An item written with a name a later position also gives: from that position on, every
    // item replaces that member's text, which keeps its type.
    std::string list = "{\"l\":[\"00020\":x";
    for (int i = 1; i <= 25; ++i)
        list += "," + std::to_string(i);
    list += "]}";
    ASSERT_TRUE(json.ParseString(list.c_str()));
    KSS_Branch* l = json.FindBranch("l");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(json.Get_ListCount(l), 20);
    EXPECT_STREQ(json.FindValue("00020", l), "25");
    EXPECT_EQ(l->m_list[0].m_Type, ks::file::JSON_STRING);
    EXPECT_STREQ(json.FindValue("00019", l), "19");

    // A "{" under a name that already names a branch ends the object, also past the index size.
    std::string branches = "{";
    for (int i = 0; i < 20; ++i)
        branches += "\"b" + std::to_string(100 + i) + "\":{},";
    branches += "\"b105\":{\"x\":1},\"after\":2}";
    ASSERT_TRUE(json.ParseString(branches.c_str()));
    EXPECT_EQ(json.Get_ListCount(), 20);
    EXPECT_EQ(json.Get_ListCount(json.FindBranch("b105")), 0);
    EXPECT_FALSE(json.IsExist("after"));

    // Position names reach six digits, which sort before five-digit ones.
    std::string numbers = "[";
    // 100,001 numbers, so the last position name has six digits; the reads at 99999 and 100000
    // cover both sides of the change from five to six digits.
    for (int i = 0; i <= 100000; ++i)
        numbers += std::to_string(i) + ",";
    numbers.back() = ']';
    ASSERT_TRUE(json.ParseString(numbers.c_str()));
    EXPECT_EQ(json.Get_ListCount(), 100001);
    EXPECT_EQ(json.GetList_int(99999), 99999);
    EXPECT_EQ(json.GetList_int(100000), 100000);
}
