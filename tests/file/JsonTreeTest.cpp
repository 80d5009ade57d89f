// The JSON tree: lookups, setters, lists, paths, the cursor and the typed getters.
#include "file/KS_Json.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <string>

using ks::file::KS_Json;
using ks::file::KSS_Branch;
using ks::file::KSS_Numbered;

namespace {

std::string Written(KS_Json& json)
{
    const char* text = json.GetJSONString();
    return text ? text : "<none>";
}

}  // namespace

TEST(JsonTree, FindValueAndFindBranchOnlyFindTheirOwnKind)
{
    KS_Json json;
    ASSERT_TRUE(json.ParseString(R"({"v":1,"b":{"x":2}})"));
    // A name alone does not pick a member; its kind must match too, so FindValue skips the branch
    // "b" and FindBranch skips the value "v".
    EXPECT_EQ(json.FindValue("b"), nullptr);
    EXPECT_EQ(json.FindBranch("v"), nullptr);
    EXPECT_STREQ(json.FindValue("v"), "1");
    ASSERT_NE(json.FindBranch("b"), nullptr);
    // Passing a branch searches that branch instead of the current one. "x" is reachable only this
    // way, which is why IsExist("x") below is false: IsExist sees only the current branch's direct
    // members, of either kind.
    EXPECT_STREQ(json.FindValue("x", json.FindBranch("b")), "2");
    EXPECT_EQ(json.FindValue("missing"), nullptr);
    EXPECT_TRUE(json.IsExist("b"));
    EXPECT_TRUE(json.IsExist("v"));
    EXPECT_FALSE(json.IsExist("x"));
}

TEST(JsonTree, ReplacingATextKeepsTheMembersType)
{
    KS_Json json;
    json.Create();
    EXPECT_TRUE(json.Set_int("n", 5));
    // "n" was made by Set_int, so its new text keeps the number type and is written bare as seven.
    // "s" was made by Set_char, so the 9 written into it stays a quoted string.
    EXPECT_TRUE(json.Set_char("n", "seven"));
    EXPECT_TRUE(json.Set_char("s", "a"));
    EXPECT_TRUE(json.Set_int("s", 9));
    EXPECT_EQ(json.Get_ListCount(), 2);
    // Layout of the written text: "{" and CRLF, one tab per depth before each member, members
    // joined by "," and CRLF, and the closing "}" on its own line.
    EXPECT_EQ(Written(json), "{\r\n\t\"n\":seven,\r\n\t\"s\":\"9\"\r\n}");
}

TEST(JsonTree, SettingAValueUnderABranchNameAppendsASecondMember)
{
    KS_Json json;
    json.Create();
    KSS_Branch* b = json.CreateBranch("k");
    json.SetValue("x", b, ks::file::JSON_NUMBER, "1");
    // SetValue looks only for a value member named "k". The branch "k" does not match, so a second
    // member with the same name is appended, and both are written.
    EXPECT_TRUE(json.SetValue("k", nullptr, ks::file::JSON_STRING, "text"));
    EXPECT_STREQ(json.FindValue("k"), "text");
    // The name now leads FindValue to the text and FindBranch to nothing, although the branch is
    // still a member and is written first.
    EXPECT_EQ(json.FindBranch("k"), nullptr);
    EXPECT_EQ(json.Get_ListCount(), 2);
    EXPECT_EQ(Written(json), "{\r\n\t\"k\":{\r\n\t\t\"x\":1\r\n\t},\r\n\t\"k\":\"text\"\r\n}");
}

TEST(JsonTree, CreateBranchReusesOnObjectsAndAppendsOnLists)
{
    KS_Json json;
    json.Create();
    KSS_Branch* a = json.CreateBranch("a");
    // On an object, CreateBranch returns the existing branch of that name instead of adding
    // another.
    EXPECT_EQ(json.CreateBranch("a"), a);
    KSS_Branch* list = json.CreateBranch("l");
    // Once "l" is marked as a list, every CreateBranch under it appends, even when a branch of the
    // same name is already there.
    json.SetArray(true, list);
    KSS_Branch* first = json.CreateBranch("item", list);
    KSS_Branch* second = json.CreateBranch("item", list);
    EXPECT_NE(first, second);
    EXPECT_EQ(json.Get_ListCount(list), 2);
    EXPECT_EQ(json.FindBranch("item", list), second);  // the name finds the latest
    EXPECT_EQ(first->m_Parent, list);
}

TEST(JsonTree, ListMembersAreNamedByPositionOverBothKinds)
{
    KS_Json json;
    json.Create();
    KSS_Branch* list = json.CreateBranch("l");
    json.SetArray(true, list);
    json.CreateBranch("x", list);
    json.AddList_int(7, list);
    json.AddList_char("s", list);
    EXPECT_TRUE(json.AddList_bool(true, list));
    // Values appended to a list are named by their index among all members, branches included. The
    // bool is the fourth member, so it is named "00003", zero-padded to five digits.
    EXPECT_EQ(list->m_list[3].m_Key, "00003");
    EXPECT_TRUE(json.GetList_bool(3, list));
    EXPECT_EQ(json.GetList_int(1, list), 7);
    EXPECT_STREQ(json.GetList_char(2, list), "s");
    EXPECT_TRUE(json.AddList_float(1.5f, list));
    EXPECT_FLOAT_EQ(json.GetList_float(4, list), 1.5f);
    // The first member is a branch named "x": reading it as list value 0 finds nothing.
    EXPECT_EQ(json.GetList_int(0, list), 0);
    // Inside the brackets the branch keeps its name "x", values are written without names, and 1.5
    // is written with six decimals.
    EXPECT_EQ(Written(json), "{\r\n\t\"l\":[\r\n\t\t\"x\":{},7,\"s\",true,1.500000]\r\n}");
}

TEST(JsonTree, PositionNamesGrowToSixDigits)
{
    KS_Json json;
    json.Create();
    // With no branch given, the values go to the current branch, which is the root after Create.
    // The root is not marked as a list, yet the appended values are still named by position.
    for (int i = 0; i <= 100000; ++i)
        json.AddList_int(i);
    const KSS_Branch* root = json.GetRoot();
    EXPECT_EQ(root->m_list[99999].m_Key, "99999");
    // Index 99999 fills five digits and 100000 needs six, so five digits is a minimum width, not a
    // limit.
    EXPECT_EQ(root->m_list[100000].m_Key, "100000");
    EXPECT_EQ(json.GetList_int(100000), 100000);
}

TEST(JsonTree, ValuesByPath)
{
    KS_Json json;
    ASSERT_TRUE(json.ParseString(R"({"v":"root","a":{"v":"in a","b":{"v":"in b"}},"c":{"v":"in c"}})"));
    struct Case {
        const char* path;
        bool found;
        const char* value;
    };
    // The cases are read with the cursor on "c". As they show, a path containing "/" walks from
    // the root and a plain name reads the current branch. Every segment but the last moves into a
    // child branch of that name when there is one.
    const Case cases[] = {
        {"a/b/v", true, "in b"},
        {"a/missing/v", true, "in a"},  // a segment that names no branch is skipped
        {"missing/c/v", true, "in c"},
        {"/a/v", true, "in a"},         // the empty first segment names nothing
        {"a//v", true, "in a"},
        {"a/v/", true, "in a"},         // no empty last segment
        {"a/b", false, nullptr},        // the last segment must name a value
        {"a/nothing", false, nullptr},
        {"v", true, "in c"},            // a plain name reads the current branch
    };
    json.GotoBranch("c");
    for (const Case& c : cases) {
        // out starts as "unchanged", so each failed lookup is shown to leave it untouched, while
        // GetValueByPathText gives "" instead.
        std::string out = "unchanged";
        EXPECT_EQ(json.GetValueByPath(c.path, out), c.found) << c.path;
        EXPECT_EQ(out, c.found ? c.value : "unchanged") << c.path;
        EXPECT_STREQ(json.GetValueByPathText(c.path), c.found ? c.value : "") << c.path;
    }
    // A document that was never created or parsed has no root, so every path fails.
    KS_Json empty;
    std::string out;
    EXPECT_FALSE(empty.GetValueByPath("a/v", out));
}

TEST(JsonTree, Cursor)
{
    KS_Json json;
    ASSERT_TRUE(json.ParseString(R"({"v0":0,"a":{"x":1},"v1":1,"b":{},"v2":2,"c":{"d":{}},"v3":3})"));
    KSS_Branch* root = json.GetRoot();
    // After parsing, the cursor stands on the root, whose name is "".
    EXPECT_EQ(json.GetCurrentBranch(), root);
    EXPECT_STREQ(json.GetCurrentBranchName(), "");

    // GotoFirstBranch and GotoNextBranch step only through branch members, skipping v0 to v3, and
    // move the cursor onto each branch in turn.
    ASSERT_TRUE(json.GotoFirstBranch());
    EXPECT_STREQ(json.GetCurrentBranchName(), "a");
    ASSERT_TRUE(json.GotoNextBranch());
    EXPECT_STREQ(json.GetCurrentBranchName(), "b");
    ASSERT_TRUE(json.GotoNextBranch());
    EXPECT_STREQ(json.GetCurrentBranchName(), "c");
    EXPECT_FALSE(json.GotoNextBranch());  // value members after the last branch do not count
    EXPECT_STREQ(json.GetCurrentBranchName(), "c");

    // GotoBranch accepts only a branch member of the current branch. The cursor is on "c" here,
    // and "d" is c's child.
    EXPECT_FALSE(json.GotoBranch("v3"));
    EXPECT_TRUE(json.GotoBranch("d"));
    json.GotoParent();
    json.GotoParent();
    EXPECT_EQ(json.GetCurrentBranch(), root);
    EXPECT_FALSE(json.GotoNextBranch());  // the root has no siblings
    // GotoParent from the root clears the cursor. After that, every lookup, move and name read
    // that defaults to the current branch gives nothing.
    json.GotoParent();
    EXPECT_EQ(json.GetCurrentBranch(), nullptr);
    EXPECT_EQ(json.FindValue("v0"), nullptr);
    EXPECT_FALSE(json.GotoBranch("a"));
    EXPECT_FALSE(json.GotoFirstBranch());
    EXPECT_STREQ(json.GetCurrentBranchName(), "");
    json.GotoParent();  // nothing to do without a current branch
    EXPECT_EQ(json.GetCurrentBranch(), nullptr);
    // GotoTop brings the cursor back to the root even from null. SetCurrentBranch accepts null and
    // returns true.
    json.GotoTop();
    EXPECT_EQ(json.GetCurrentBranch(), root);
    EXPECT_TRUE(json.SetCurrentBranch(nullptr));
    EXPECT_EQ(json.GetCurrentBranch(), nullptr);
}

TEST(JsonTree, ListAccessByPosition)
{
    KS_Json json;
    ASSERT_TRUE(json.ParseString(R"({"a":"x","n":null,"b":{},"c":5})"));
    struct Case {
        int32_t position;
        const char* value;
        bool branch;
    };
    // Positions index the root's members in order, both kinds counted. A value gives its text, and
    // null gives "". A branch gives "" from GetListValue and the branch itself from Get_List.
    // Position 4, past the end, and -1 both give "" and null.
    const Case cases[] = {
        {0, "x", false}, {1, "", false}, {2, "", true}, {3, "5", false}, {4, "", false}, {-1, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(json.GetListValue(c.position), c.value) << c.position;
        EXPECT_EQ(json.Get_List(c.position) != nullptr, c.branch) << c.position;
    }
    // Position 2 is the very branch that FindBranch("b") returns.
    EXPECT_EQ(json.Get_List(2), json.FindBranch("b"));
}

// Scripts can write m_ValueCount; lookups and list reads must stay inside the real member list.
TEST(JsonTree, ScriptWrittenCountsCannotLeadOffTheList)
{
    KS_Json json;
    ASSERT_TRUE(json.ParseString(R"({"a":1,"b":{"c":2},"d":3})"));
    KSS_Branch* root = json.GetRoot();
    // The counts lie below, at and far above the three real members. Every result must match the
    // real members whatever m_ValueCount holds.
    for (int32_t count : {-100, 0, 1, 1000, INT32_MAX}) {
        root->m_ValueCount = count;
        EXPECT_STREQ(json.FindValue("d"), "3") << count;
        EXPECT_STREQ(json.FindValue("a"), "1") << count;
        EXPECT_NE(json.FindBranch("b"), nullptr) << count;
        EXPECT_EQ(json.Get_ListCount(), 3) << count;
        EXPECT_EQ(json.Get_List(1000), nullptr) << count;
        EXPECT_STREQ(json.GetListValue(3), "") << count;
    }
    // A member appended after the change is still found by its name.
    root->m_ValueCount = -7;
    json.AddList_int(42);
    EXPECT_EQ(json.Get_ListCount(), 4);
    EXPECT_STREQ(json.GetListValue(3), "42");
    // The appended value is the fourth member, so it is named "00003". Reading the key back avoids
    // spelling it out.
    EXPECT_STREQ(json.FindValue(root->m_list[3].m_Key.c_str()), "42");
}

TEST(JsonTree, CreateAndInitReplaceTheTree)
{
    KS_Json json;
    // Before Create or a parse there is no root. Writing gives null, every setter and creator
    // refuses, and the count is 0.
    EXPECT_EQ(json.GetJSONString(), nullptr);
    EXPECT_FALSE(json.Set_int("a", 1));
    EXPECT_EQ(json.CreateBranch("a"), nullptr);
    EXPECT_FALSE(json.AddList_int(1));
    EXPECT_FALSE(json.SetArray(true));
    EXPECT_FALSE(json.SetBranchName("x"));
    EXPECT_EQ(json.Get_ListCount(), 0);

    ASSERT_TRUE(json.Create());
    json.Set_int("a", 1);
    json.CreateBranch("b");
    // A second Create discards the earlier members and leaves an empty root, written as "{", two
    // CRLFs and "}".
    ASSERT_TRUE(json.Create());
    EXPECT_EQ(json.Get_ListCount(), 0);
    EXPECT_FALSE(json.IsExist("a"));
    EXPECT_EQ(Written(json), "{\r\n\r\n}");

    // Unlike Create, which leaves an empty root, Init drops the tree altogether: no root, no
    // cursor, nothing to write.
    json.Init();
    EXPECT_EQ(json.GetRoot(), nullptr);
    EXPECT_EQ(json.GetCurrentBranch(), nullptr);
    EXPECT_EQ(json.GetJSONString(), nullptr);
}

TEST(JsonTree, TypedGetters)
{
    KS_Json json;
    ASSERT_TRUE(json.ParseString(R"({"i":" -12x","big":"99999999999","f":"2.5e1","t":true,"one":1,)"
                                 R"("nul":null,"s":"text","hex":"0x1A"})"));
    // Integer reads skip leading spaces and stop at the first non-digit, so " -12x" gives -12.
    // Get_int caps "99999999999" at INT32_MAX, while GetValue_int64 holds the whole number.
    EXPECT_EQ(json.Get_int("i"), -12);
    EXPECT_EQ(json.Get_int("big"), INT32_MAX);
    EXPECT_EQ(json.GetValue_int64("big"), 99999999999LL);
    // Only decimal digits are read, so "0x1A" stops after the "0" and gives 0. Floating reads
    // accept an exponent, so "2.5e1" gives 25.
    EXPECT_EQ(json.Get_int("hex"), 0);
    EXPECT_FLOAT_EQ(json.Get_float("f"), 25.0f);
    EXPECT_DOUBLE_EQ(json.GetValue_double("f"), 25.0);
    EXPECT_TRUE(json.Get_bool("t"));
    EXPECT_FALSE(json.Get_bool("one"));  // only the text "true" is true
    EXPECT_FALSE(json.Get_bool("s"));
    // A JSON null reads as empty text and as zero in every numeric getter.
    EXPECT_STREQ(json.Get_char("nul"), "");
    EXPECT_EQ(json.Get_int("nul"), 0);
    EXPECT_EQ(json.GetValue_int64("nul"), 0);
    EXPECT_EQ(json.Get_float("nul"), 0.0f);
    EXPECT_STREQ(json.Get_char("s"), "text");
    EXPECT_STREQ(json.Get_char("missing"), "");
    EXPECT_EQ(json.Get_int("missing"), 0);
    EXPECT_FALSE(json.Get_bool("missing"));

    // With no cursor, every getter that defaults to the current branch returns its empty default.
    json.SetCurrentBranch(nullptr);
    EXPECT_STREQ(json.Get_char("s"), "");
    EXPECT_EQ(json.Get_int("i"), 0);
    EXPECT_EQ(json.GetValue_int64("big"), 0);
    EXPECT_EQ(json.GetValue_double("f"), 0.0);
    EXPECT_FALSE(json.Get_bool("t"));
    // An explicit branch still works without a cursor.
    EXPECT_STREQ(json.Get_char("s", json.GetRoot()), "text");
}

TEST(JsonTree, SettersWriteTheirTextsAndTypes)
{
    KS_Json json;
    json.Create();
    json.Set_bool("b", false);
    json.Set_int("i", -3);
    json.Set_float("f", 0.25f);
    json.Set_char("s", "x y");
    json.Set_char("n", "null");
    const KSS_Branch* root = json.GetRoot();
    // Type codes left by the setters: bool 0, int 1, float 3 and string 5. All five members count
    // as values and none as branches.
    const int32_t types[] = {0, 1, 3, 5, 5};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(root->m_list[i].m_Type, types[i]) << i;
    EXPECT_EQ(root->m_ValueCount, 5);
    EXPECT_EQ(root->m_BranchCount, 0);
    EXPECT_EQ(Written(json),
              "{\r\n\t\"b\":false,\r\n\t\"i\":-3,\r\n\t\"f\":0.250000,\r\n\t\"s\":\"x y\",\r\n\t\"n\":null\r\n}");
    // FLT_MAX printed by "%f" is 46 characters.
    json.Set_float("f", FLT_MAX);
    // Get_char returns the whole printed number, so a long float's text is kept in full.
    EXPECT_EQ(std::string(json.Get_char("f")).size(), 46u);
}

TEST(JsonTree, IsExistValueComparesValueTexts)
{
    KS_Json json;
    ASSERT_TRUE(json.ParseString(R"({"name":"value","b":{}})"));
    // IsExistValue compares the texts of the current branch's members, not their names. The branch
    // member's empty text never matches "", and with no cursor nothing is found.
    EXPECT_TRUE(json.IsExistValue("value"));
    EXPECT_FALSE(json.IsExistValue("name"));
    EXPECT_FALSE(json.IsExistValue(""));  // the branch member's empty text does not count
    json.SetCurrentBranch(nullptr);
    EXPECT_FALSE(json.IsExistValue("value"));
}

TEST(JsonTree, RenamedBranchIsWrittenWithTheNewNameAndFoundByTheOld)
{
    KS_Json json;
    json.Create();
    KSS_Branch* b = json.CreateBranch("old");
    json.Set_int("x", 1, b);
    // SetBranchName changes the name that is written out, but FindBranch still matches the old
    // name and not the new one.
    EXPECT_TRUE(json.SetBranchName("new", b));
    EXPECT_EQ(json.FindBranch("old"), b);
    EXPECT_EQ(json.FindBranch("new"), nullptr);
    EXPECT_EQ(Written(json), "{\r\n\t\"new\":{\r\n\t\t\"x\":1\r\n\t}\r\n}");
}

// A replacement text may be the member's own text, part of it, or another member's text.
TEST(JsonTree, ReplacementTextsMayComeFromTheTreeItself)
{
    KS_Json json;
    json.Create();
    json.Set_char("a", "hello world");
    json.Set_char("b", "x");
    // The new text here is the member's own text, then a pointer six characters into it that skips
    // "hello ". Each result shows the source is read whole even when it lies inside the text being
    // replaced.
    EXPECT_TRUE(json.Set_char("a", json.Get_char("a")));
    EXPECT_STREQ(json.Get_char("a"), "hello world");
    EXPECT_TRUE(json.Set_char("a", json.Get_char("a") + 6));
    EXPECT_STREQ(json.Get_char("a"), "world");
    EXPECT_TRUE(json.Set_char("b", json.Get_char("a")));
    EXPECT_TRUE(json.Set_char("a", "a text longer than any before it"));
    // Another tail of the member's own text, this time after it was replaced by a longer one. The
    // check below also shows that "b" kept its own copy of "world".
    EXPECT_TRUE(json.Set_char("a", json.Get_char("a") + 2));
    EXPECT_EQ(Written(json), "{\r\n\t\"a\":\"text longer than any before it\",\r\n\t\"b\":\"world\"\r\n}");
    // Emptying a text and then setting a new one works like any other replacement.
    EXPECT_TRUE(json.Set_char("b", ""));
    EXPECT_TRUE(json.Set_char("b", "again"));
    EXPECT_EQ(Written(json), "{\r\n\t\"a\":\"text longer than any before it\",\r\n\t\"b\":\"again\"\r\n}");
}

// A branch is given by pointer, so it may belong to another document: what is made under it
// must live as long as that document, not the one whose method made it.
TEST(JsonTree, MembersMadeUnderAnotherDocumentsBranchBelongToThatDocument)
{
    KS_Json owner;
    owner.Create();
    {
        KS_Json helper;
        helper.Create();
        // The helper's methods act on the owner's branch. Once the helper is destroyed, the owner
        // still writes the child, its member and its new name. The value appended to the owner's
        // root is its second member, so it is named "00001".
        KSS_Branch* child = helper.CreateBranch("child", owner.GetRoot());
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(helper.Set_char("k", "v", child));
        EXPECT_TRUE(helper.AddListValue(owner.GetRoot(), ks::file::JSON_NUMBER, "5"));
        EXPECT_TRUE(helper.SetBranchName("renamed", child));
    }
    EXPECT_EQ(Written(owner), "{\r\n\t\"renamed\":{\r\n\t\t\"k\":\"v\"\r\n\t},\r\n\t\"00001\":5\r\n}");
    EXPECT_NE(owner.FindBranch("child"), nullptr);
}

// Numbered members are found by their names as "%d" writes the number, whatever kind their
// values are; a count is cut to one past the highest.
TEST(JsonTree, HighestNumberedMember)
{
    // HighestNumbered returns the largest n for which a member is named prefix, then n as "%d"
    // writes it, then one of the suffixes, or -1 when none is. Leading zeros, signs, spaces, a
    // wrong case, a missing number, a trailing space and numbers above INT32_MAX all fail to
    // match.
    struct Row {
        const char* text;
        const char* prefix;
        int32_t highest;
    } rows[] = {
        {R"({"Count":9,"0 Child":"a","2 Child":{},"1 Child":"b"})", "", 2},
        {R"({"0 Name":"a","3 left":0.5,"1 Name":"b"})", "", 3},
        {R"({"01 Name":"a","+4 Name":"b","-5 Name":"c","6 Names":"d","7 name":"e"," 8 Name":"f"})", "", -1},
        {R"({"2147483647 Name":"a","2147483648 Name":"b","99999999999 Name":"c"})", "", INT32_MAX},
        {R"({"Track_0":{},"Track_12":{},"Track_3":{},"Track_":{},"Trac_40":{}})", "Track_", 12},
        {R"({"Index_0":{},"Index_7 ":{}})", "Index_", 0},
        {"{}", "", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        KS_Json json;
        ASSERT_TRUE(json.ParseText(row.text));
        KSS_Branch* root = json.GetRoot();
        if (row.prefix[0] != '\0')
            EXPECT_EQ(json.HighestNumbered(row.prefix, {""}, root), row.highest);
        else
            EXPECT_EQ(json.HighestNumbered("", {" Child", " Name", " left"}, root), row.highest);
    }
    // A list's members are named by position: "00000" and on, which "%d" never writes.
    KS_Json list;
    ASSERT_TRUE(list.ParseText("[1, 2, 3]"));
    // In a list the members are named "00000", "00001" and so on, and their leading zeros never
    // match.
    EXPECT_EQ(list.HighestNumbered("", {""}, list.GetRoot()), -1);

    KS_Json none;
    // With no current branch and no branch given there is nothing to search, so the result is -1.
    EXPECT_EQ(none.HighestNumbered("", {""}), -1) << "no current branch";
    // What a reader visits: number/missing before it, "?" for an entry not held.
    auto visited = [](const char* text, int32_t count, const char* suffix) {
        KS_Json block;
        EXPECT_TRUE(block.ParseText(text));
        std::string seen;
        // Each entry gives its number, the count of numbers skipped since the previous entry, and
        // whether it is held.
        for (const KSS_Numbered& n : block.NumberedMembers(count, "f", "", {suffix}, block.GetRoot()))
            seen += std::to_string(n.m_Number) + "/" + std::to_string(n.m_Missing) + (n.m_Held ? " " : "? ");
        return seen;
    };
    const char* spread = R"({"2147483646 Child":"c","2 Child":"b","0 Child":"a","2 Child":"d"})";
    const char* paired = R"({"0 Child":"a","2 Child":"b"})";
    // Members are visited in number order, and the duplicate "2 Child" once. With count 2, member
    // 0 is held. Member 2 is at or past the count, so it is reported but not held, with one number
    // skipped (1). Later members do not appear.
    EXPECT_EQ(visited(spread, 2, " Child"), "0/0 2/1? ");
    EXPECT_EQ(visited(spread, 3, " Child"), "0/0 2/1 ");
    // A negative count visits nothing.
    EXPECT_EQ(visited(spread, -4, " Child"), "");
    // The first member at or past the count is reported at the count itself. Here 2147483646 shows
    // as 100000000, with 3 to 99999999 skipped, which is 99999997 numbers.
    EXPECT_EQ(visited(spread, 100000000, " Child"), "0/0 2/1 100000000/99999997? ");
    EXPECT_EQ(visited(spread, INT32_MAX, " Child"), "0/0 2/1 2147483646/2147483643 ");
    // No member matches " Name", so the highest is -1 and the count is cut to 0.
    EXPECT_EQ(visited(spread, 100000000, " Name"), "");
    // The highest here is 2, so the count is cut to 3 and no extra entry follows member 2.
    EXPECT_EQ(visited(paired, 100000000, " Child"), "0/0 2/1 ");
    // Member 5 is past count 3, so it is reported at 3, with 0, 1 and 2 counted as missing.
    EXPECT_EQ(visited(R"({"5 Child":"a"})", 3, " Child"), "3/3? ");
}
