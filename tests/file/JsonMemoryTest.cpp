// What a JSON tree costs and what a parse does when memory runs out.
#include "file/KS_Json.h"

#include "JsonShapes.h"
#include "TestHeap.h"
#include "base/Logger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using ks::base::Logger;
using ks::file::JsonEscapes;
using ks::file::KS_Json;
using ks::file::KSS_Branch;

namespace {

// A text that takes every kind of memory a parse asks for: blocks of the tree, a text of a block
// of its own, the stack of open members, gathered bytes, a name index, shared keys, and a list
// reopened by its name.
std::string EveryKindOfMemory()
{
    std::string text = "{\"big\":{";
    for (int i = 0; i < 40; ++i)
        text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    text += "},\"list\":[";
    for (int i = 0; i < 600; ++i)
        text += (i ? "," : "") + std::to_string(i);
    text += R"(],"decoded":"caf\u00e9 \"q\"","split":"ab" "cd","long":")" + std::string(20000, 'x') + "\",";
    for (int i = 0; i < 40; ++i)
        text += "\"again\":[" + std::to_string(i) + "],";
    text += "\"deep\":" + std::string(60, '[') + "1" + std::string(60, ']') + ",\"records\":[";
    for (int i = 0; i < 300; ++i)
        text += std::string(i ? "," : "") + "{\"id\":" + std::to_string(i) + ",\"name\":\"n" + std::to_string(i) +
                "\",\"k" + std::to_string(i) + "\":true}";
    return text + "]}";
}

std::string Written(KS_Json& json)
{
    const char* text = json.GetJSONString();
    return text ? text : "<none>";
}

class JsonMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        Logger* logger = Logger::GetInstance() ? Logger::GetInstance() : Logger::Create();
        ASSERT_NE(logger, nullptr);
        logger->SetConsole(nullptr);
        logger->SetOutput(1);
    }
    void TearDown() override
    {
        ks::test::RefuseAfter(-1);
        Logger::GetInstance()->SetOutput(0);
    }
};

}  // namespace

// Every request of the parse is refused in turn, and all after it: the parse either does without
// what was refused (a name index, a larger table of shared keys) and reads the whole text, or
// fails with its line and leaves an empty root that works. Every byte it took comes back.
TEST_F(JsonMemory, RefusedRequestsFailTheParseCleanly)
{
    const std::string text = EveryKindOfMemory();
    // The document holds a tree before each parse, whose blocks the parse takes over.
    const auto document = [](KS_Json& json) {
        json.Create();
        json.Set_int("old", 1);
    };
    std::string whole;
    {
        KS_Json json;
        document(json);
        ks::test::RecordRequests(true);
        ASSERT_TRUE(json.ParseString(text.c_str(), JsonEscapes::Decode));
        ks::test::RecordRequests(false);
        whole = Written(json);
    }
    const size_t requests = ks::test::RecordedCount();
    ASSERT_GT(requests, 10u);
    ASSERT_LT(requests, ks::test::kRecordedRequests);

    int64_t budget = 0;
    size_t failed = 0;
    for (size_t refused = 0; refused < requests; ++refused) {
        const int64_t before = ks::test::ThreadHeapBytes();
        {
            KS_Json json;
            document(json);
            fflush(stdout);
            ::testing::internal::CaptureStdout();
            ks::test::RefuseAfter(budget);
            const bool parsed = json.ParseString(text.c_str(), JsonEscapes::Decode);
            ks::test::RefuseAfter(-1);
            fflush(stdout);
            const std::string lines = ::testing::internal::GetCapturedStdout();
            if (parsed) {
                EXPECT_TRUE(Written(json) == whole) << "request " << refused;
                EXPECT_EQ(lines, "") << "request " << refused;
            } else {
                ++failed;
                EXPECT_EQ(lines, "[ks::file::KS_Json::ParseScopeNew] # Not enough memory for the text\n")
                    << "request " << refused;
                ASSERT_NE(json.GetRoot(), nullptr) << "request " << refused;
                EXPECT_EQ(json.GetCurrentBranch(), json.GetRoot()) << "request " << refused;
                EXPECT_EQ(json.Get_ListCount(json.GetRoot()), 0) << "request " << refused;
                EXPECT_TRUE(json.Set_int("after", 2)) << "request " << refused;
                EXPECT_EQ(Written(json), "{\r\n\t\"after\":2\r\n}") << "request " << refused;
            }
        }
        EXPECT_EQ(ks::test::ThreadHeapBytes(), before) << "request " << refused;
        budget += static_cast<int64_t>(ks::test::RecordedSize(refused));
    }
    EXPECT_GT(failed, requests / 2);

    // With enough for every request the same parse reads the whole text.
    KS_Json json;
    document(json);
    ks::test::RefuseAfter(budget);
    EXPECT_TRUE(json.ParseString(text.c_str(), JsonEscapes::Decode));
    ks::test::RefuseAfter(-1);
    EXPECT_TRUE(Written(json) == whole);
}

// The shapes that cost the most tree per byte of text stay within 32 bytes of tree per byte.
TEST_F(JsonMemory, TreeBytesPerByteOfTextStayBounded)
{
    std::string reopened;
    for (const ks::test::JsonShape& shape : ks::test::CostliestJsonShapes(256 * 1024)) {
        const int64_t before = ks::test::ThreadHeapBytes();
        KS_Json json;
        ASSERT_TRUE(json.ParseString(shape.m_Text.c_str())) << shape.m_Name;
        const double perByte = static_cast<double>(ks::test::ThreadHeapBytes() - before) / shape.m_Text.size();
        EXPECT_LE(perByte, 32.0) << shape.m_Name;
        if (std::string(shape.m_Name) == "a list reopened by its key")
            reopened = shape.m_Text;
    }
    // The list reopened by its key holds every item, each under its position.
    KS_Json json;
    ASSERT_TRUE(json.ParseString(reopened.c_str()));
    EXPECT_EQ(json.Get_ListCount(), 1);
    KSS_Branch* list = json.FindBranch("a");
    const int items = json.Get_ListCount(list);
    EXPECT_GT(items, 30000);
    EXPECT_EQ(json.GetList_int(items - 1, list), 1);
}
