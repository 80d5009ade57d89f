// The lines the JSON layer logs for failed lookups and refused text, and the silence otherwise.
#include "file/KS_Json.h"

#include "base/Logger.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

using ks::base::Logger;
using ks::file::KS_Json;
using ks::file::KSS_Branch;

namespace {

// Each test starts from a fresh logger whose output setting lets logged lines reach stdout, where
// Captured collects them; TearDown puts the setting back to 0 for later tests.
class JsonLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        Logger* logger = Logger::Create();
        ASSERT_NE(logger, nullptr);
        logger->SetConsole(nullptr);
        logger->SetOutput(1);
    }
    void TearDown() override { Logger::GetInstance()->SetOutput(0); }

    // Returns exactly what the action printed: the first flush pushes out anything buffered before
    // capture began, so it is not charged to the action, and the second flushes the action's own
    // lines before the capture is read.
    static std::string Captured(const std::function<void()>& action)
    {
        fflush(stdout);
        ::testing::internal::CaptureStdout();
        action();
        fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }
};

// One logging case: a label for failure messages, the call to make, and the exact stdout expected
// from it, empty where the call must stay silent.
struct LogCase {
    const char* name;
    std::function<void()> action;
    std::string line;  // what the action logs
};

// Holds one member of each kind: a value "v", a branch "b", and a list "l" whose item 0 is an
// object and item 1 a bare number.
const char kDocument[] = R"({"v":1,"b":{"x":2},"l":[{"o":1},7]})";

}  // namespace

TEST_F(JsonLog, FailedLookups)
{
    KS_Json json;
    ASSERT_TRUE(json.ParseString(kDocument));
    KSS_Branch* list = json.FindBranch("l");
    // Which line appears depends on why the lookup failed: a name held by a branch gives the
    // m_list line, a name held by nothing the m_ListMap line. Item 0 of the list is a branch, so
    // reading it as a number fails under its position name "00000", and Set_int over a branch name
    // fails the same lookup. Failed FindBranch calls and successful reads log nothing.
    const LogCase cases[] = {
        {"value under a branch name", [&] { EXPECT_EQ(json.FindValue("b"), nullptr); },
         "[ks::file::KS_Json::FindValue] # KS_Json::FindValue  m_list No Data : b\n"},
        {"missing name", [&] { EXPECT_EQ(json.FindValue("zz"), nullptr); },
         "[ks::file::KS_Json::FindValue] # KS_Json::FindValue  m_ListMap No Data : zz\n"},
        {"branch under a value name", [&] { EXPECT_EQ(json.FindBranch("v"), nullptr); }, ""},
        {"found value", [&] { EXPECT_STREQ(json.Get_char("v"), "1"); }, ""},
        {"list member that carries another kind", [&] { EXPECT_EQ(json.GetList_int(0, list), 0); },
         "[ks::file::KS_Json::FindValue] # KS_Json::FindValue  m_list No Data : 00000\n"},
        {"setting a value under a branch name", [&] { json.Set_int("b", 3); },
         "[ks::file::KS_Json::FindValue] # KS_Json::FindValue  m_list No Data : b\n"},
        {"typed read of a missing name", [&] { EXPECT_EQ(json.Get_int("none"), 0); },
         "[ks::file::KS_Json::FindValue] # KS_Json::FindValue  m_ListMap No Data : none\n"},
    };
    for (const LogCase& c : cases)
        EXPECT_EQ(Captured(c.action), c.line) << c.name;
}

TEST_F(JsonLog, NoTarget)
{
    KS_Json json;
    ASSERT_TRUE(json.ParseString(kDocument));
    // Going up from the root leaves no current branch, so every lookup without an explicit branch
    // has nothing to search.
    json.GotoParent();  // from the root: no current branch
    ASSERT_EQ(json.GetCurrentBranch(), nullptr);
    // Every typed getter checked here logs through GetValue_string, so one prefix serves them all;
    // GetList_int turns position 3 into the name "00003" before logging.
    const std::string noTarget = "[ks::file::KS_Json::GetValue_string] # KS_Json::GetValue_string  No Target : ";
    const LogCase cases[] = {
        {"FindValue", [&] { EXPECT_EQ(json.FindValue("v"), nullptr); },
         "[ks::file::KS_Json::FindValue] # KS_Json::FindValue  No Target : v\n"},
        {"Get_char", [&] { EXPECT_STREQ(json.Get_char("v"), ""); }, noTarget + "v\n"},
        {"Get_bool", [&] { EXPECT_FALSE(json.Get_bool("v")); }, noTarget + "v\n"},
        {"GetValue_int64", [&] { EXPECT_EQ(json.GetValue_int64("v"), 0); }, noTarget + "v\n"},
        {"GetValue_double", [&] { EXPECT_EQ(json.GetValue_double("v"), 0.0); }, noTarget + "v\n"},
        {"Get_float", [&] { EXPECT_EQ(json.Get_float("v"), 0.0f); }, noTarget + "v\n"},
        {"GetList_int shows the position name", [&] { EXPECT_EQ(json.GetList_int(3), 0); }, noTarget + "00003\n"},
        {"FindBranch stays silent", [&] { EXPECT_EQ(json.FindBranch("b"), nullptr); }, ""},
    };
    for (const LogCase& c : cases)
        EXPECT_EQ(Captured(c.action), c.line) << c.name;
}

TEST_F(JsonLog, ParsersLogOnlyRefusedText)
{
    KS_Json json;
    // Repeated value keys, a null inside a list and a key with no value are all accepted without a
    // line.
    EXPECT_EQ(Captured([&] { json.ParseString(R"({"a":1,"a":2,"b":[1,{"c":null}],"e":})"); }), "");
    EXPECT_EQ(Captured([&] { json.ParseString(R"({"a":{"k":{"x":1},"k":{"y":2}}})"); }),
              "[ks::file::KS_Json::ParseScopeNew] # Already exists key [k]\n");
    EXPECT_EQ(Captured([&] { json.ParseString((std::string(300, '[') + std::string(300, ']')).c_str()); }),
              "[ks::file::KS_Json::ParseScopeNew] # Nesting deeper than 256 levels\n");

    // LoadFile logs its path and reports the refused key under ParseScope, the file parser, so the
    // test looks for both lines in the captured text instead of matching it whole.
    ks::test::TempFolder folder;
    const std::string path = folder.Write("twice.json", R"({"k":{"x":1},"k":{"y":2}})");
    const std::string lines = Captured([&] { json.LoadFile(path.c_str()); });
    EXPECT_NE(lines.find("[ks::file::KS_Json::LoadFile] KS_Json::LoadFile :  " + path + "\n"), std::string::npos)
        << lines;
    EXPECT_NE(lines.find("[ks::file::KS_Json::ParseScope] # Already exists key [k]\n"), std::string::npos) << lines;
}
