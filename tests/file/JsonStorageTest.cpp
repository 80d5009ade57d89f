// How the tree keeps names: name indexes of large branches, position names, renamed branches,
// branches without a parent, and the room of replaced texts.
#include "file/KS_Json.h"

#include "TestHeap.h"

#include <gtest/gtest.h>

#include <string>

using ks::file::KS_Json;
using ks::file::KSS_Branch;

// A large parsed object is searched through an index made by the first lookup; members added
// afterwards, new names and names given again, are found through it too.
TEST(JsonStorage, LargeBranchesFindEveryName)
{
    std::string text = "{";
    for (int i = 0; i < 200; ++i)
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"k7\":\"seven\",\"b\":{}}";
    KS_Json json;
    ASSERT_TRUE(json.ParseString(text.c_str()));
    ASSERT_EQ(json.Get_ListCount(), 201);
    EXPECT_STREQ(json.Get_char("k7"), "seven");
    EXPECT_FALSE(json.IsExist("k200"));
    for (int i = 200; i < 600; ++i)
        ASSERT_TRUE(json.Set_int(("k" + std::to_string(i)).c_str(), i));
    for (int i = 0; i < 600; i += 3)
        ASSERT_TRUE(json.Set_int(("k" + std::to_string(i)).c_str(), -i));
    EXPECT_EQ(json.Get_ListCount(), 601);
    for (int i = 0; i < 600; ++i) {
        if (i == 7)
            continue;
        EXPECT_EQ(json.Get_int(("k" + std::to_string(i)).c_str()), i % 3 ? i : -i) << i;
    }
    EXPECT_EQ(json.CreateBranch("b"), json.FindBranch("b"));
    EXPECT_FALSE(json.IsExist("k600"));
    EXPECT_FALSE(json.IsExist("k"));
}

// A list whose members carry their position names answers by position; a member named otherwise
// ends that, and lookups still find the latest member of each name.
TEST(JsonStorage, ListsFindPositionNames)
{
    std::string text = "[";
    for (int i = 0; i < 100; ++i)
        text += std::to_string(i) + ",";
    text.back() = ']';
    KS_Json json;
    ASSERT_TRUE(json.ParseString(text.c_str()));
    for (int i = 0; i < 100; i += 7)
        EXPECT_EQ(json.GetList_int(i), i) << i;
    EXPECT_FALSE(json.IsExist("00100"));
    EXPECT_FALSE(json.IsExist("0001"));
    EXPECT_FALSE(json.IsExist("000001"));
    ASSERT_TRUE(json.AddList_int(100));
    EXPECT_EQ(json.GetList_int(100), 100);
    // A name given out of turn: from here on every lookup goes by name.
    ASSERT_TRUE(json.Set_int("00150", 150));
    ASSERT_TRUE(json.Set_int("00003", -3));
    ASSERT_TRUE(json.Set_char("x", "y"));
    EXPECT_EQ(json.GetList_int(3), -3);
    EXPECT_EQ(json.GetList_int(150), 150);
    EXPECT_EQ(json.GetList_int(99), 99);
    EXPECT_STREQ(json.Get_char("x"), "y");
    EXPECT_EQ(json.Get_ListCount(), 103);
}

// A renamed branch is found by its old name and shows its new one, through the cursor and the writer.
TEST(JsonStorage, RenamedBranchesShowTheirNewName)
{
    KS_Json json;
    json.Create();
    KSS_Branch* b = json.CreateBranch("old");
    json.Set_int("x", 1, b);
    ASSERT_TRUE(json.GotoBranch("old"));
    EXPECT_STREQ(json.GetCurrentBranchName(), "old");
    for (const char* name : {"a much longer name than before", "short", ""}) {
        ASSERT_TRUE(json.SetBranchName(name, b));
        EXPECT_STREQ(json.GetCurrentBranchName(), name);
        EXPECT_EQ(json.FindBranch("old", json.GetRoot()), b);
    }
    ASSERT_TRUE(json.SetBranchName("new", b));
    std::string out;
    KS_Json::WriteBranch(out, b, false, 1);
    EXPECT_EQ(out, "\"new\":{\r\n\t\"x\":1\r\n}");
    json.GotoTop();
    ASSERT_TRUE(json.SetBranchName("top"));
    EXPECT_STREQ(json.GetCurrentBranchName(), "top");
    EXPECT_EQ(std::string(json.GetJSONString()), "{\r\n\t\"new\":{\r\n\t\t\"x\":1\r\n\t}\r\n}");
}

// A branch made without a parent takes members like any other, in the document's pool.
TEST(JsonStorage, BranchesWithoutAParent)
{
    KS_Json json;
    json.Create();
    KSS_Branch* loose = json.NewBranch();
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->m_Parent, nullptr);
    KSS_Branch* child = json.CreateBranch("c", loose);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(json.Set_int("x", 1, child));
    EXPECT_TRUE(json.AddList_char("item", loose));
    EXPECT_EQ(std::string(json.GetJSONString_Branch(loose)),
              "{\r\n\t\"c\":{\r\n\t\t\"x\":1\r\n\t},\r\n\t\"00001\":\"item\"\r\n}");
    ASSERT_TRUE(json.SetCurrentBranch(child));
    EXPECT_STREQ(json.GetCurrentBranchName(), "c");
    json.GotoParent();
    EXPECT_EQ(json.GetCurrentBranch(), loose);
    EXPECT_STREQ(json.GetCurrentBranchName(), "");
    KS_Json::FreeBranch(loose);  // branches go with the tree
    EXPECT_EQ(json.Get_ListCount(loose), 2);
}

// A value set over and over reuses its room: the tree does not grow with every replacement.
TEST(JsonStorage, ReplacedValuesReuseTheirRoom)
{
    KS_Json json;
    json.Create();
    json.Set_char("v", "start");
    const int64_t before = ks::test::ThreadHeapBytes();
    for (int i = 0; i < 20000; ++i)
        ASSERT_TRUE(json.Set_char("v", std::string(static_cast<size_t>(i % 40), 'a' + i % 26).c_str()));
    EXPECT_LE(ks::test::ThreadHeapBytes() - before, 4096);
    EXPECT_EQ(std::string(json.Get_char("v")), std::string(19999 % 40, 'a' + 19999 % 26));
}
