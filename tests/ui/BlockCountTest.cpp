// Unit blocks whose "Count" numbers their members: a reader visits the members the block holds,
// reads each run of missing members as one missing member would read, with one line for it, and
// stops at the last member held, with one line for the cut.
#include "file/KS_Json.h"
#include "ui/KS_UI_Units.h"

#include "support/LogCapture.h"
#include "support/RendererTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#include "UnitBlocks.h"

using namespace ks::ui;

namespace {

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// The frames' names as read, file names without the folder, joined by "|".
std::string FrameNames(const std::vector<KSS_TexFrame*>& frames)
{
    std::string names;
    for (size_t i = 0; i < frames.size(); ++i) {
        const std::string& name = frames[i]->m_Name;
        names += (i ? "|" : "") + name.substr(name.find_last_of('/') + 1);
    }
    return names;
}

class BlockCount : public kstest::RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        a = WritePng("a.png", 8, 8, kstest::Pattern(8, 8, 2));
        b = WritePng("b.png", 8, 8, kstest::Pattern(8, 8, 3));
    }

    // Frame i of a Texture or Mask block.
    static std::string Frame(int i, const std::string& name)
    {
        const std::string n = std::to_string(i);
        return ",\"" + n + " Name\":\"" + name + "\",\"" + n + " left\":0,\"" + n + " top\":0,\"" + n +
               " right\":1,\"" + n + " bottom\":1";
    }

    std::string a, b;
};

}  // namespace

// Members held far apart, or past "Count": every member keeps its place, each gap reads as its
// missing members read (the empty name; with "Option" set, empty frames up to what a load may
// build) with one line and no "No Data" line, and nothing past the last member held is read.
TEST_F(BlockCount, ReadersVisitTheMembersHeld)
{
    const std::string head = R"(,"Select":0,"MAD File":"")";
    const std::string frames = head + Frame(0, a) + Frame(2, b);
    const std::string apart = head + Frame(0, a) + Frame(5000000, b);
    const std::string past = head + Frame(0, a) + Frame(2147483646, b);
    struct Row {
        const char* what;
        std::string block;  // the block's text after "Type"
        std::function<std::string(const std::string&)> read;  // the members read, joined by "|"
        std::string members;
        size_t gaps;  // lines for a run of missing members
        bool cut;
        bool spent;  // the line for a load's budget
    };
    auto kss = [](const std::string& text) {
        KS_UI_Unit_KSS unit;
        unittest::LoadBlock(unit, text, "KSS");
        std::string files;
        for (size_t i = 0; i < unit.m_Files.size(); ++i)
            files += (i ? "|" : "") + unit.m_Files[i];
        return files + " count " + std::to_string(unit.GetCount());
    };
    auto texture = [](const std::string& text) {
        KS_UI_Unit_Tex unit;
        unittest::LoadBlock(unit, text, "Texture");
        return FrameNames(unit.m_Frames) + " count " + std::to_string(unit.GetCount());
    };
    auto mask = [](const std::string& text) {
        KS_UI_Unit_Mask unit;
        unittest::LoadBlock(unit, text, "Mask");
        return FrameNames(unit.m_Frames) + " count " + std::to_string(unit.GetCount());
    };
    const Row rows[] = {
        {"KSS", R"("Count":100000000,"0 Child":"a.kss","2 Child":"b.kss")", kss, "a.kss||b.kss count 3", 1, true, false},
        {"KSS below", R"("Count":2,"0 Child":"a.kss","2 Child":"b.kss")", kss, "a.kss| count 2", 1, false, false},
        {"KSS none", R"("Count":100000000)", kss, " count 0", 0, true, false},
        {"KSS apart", R"("Count":100000000,"0 Child":"a.kss","5000000 Child":"b.kss")", kss, "a.kss||b.kss count 3", 1,
         true, false},
        {"KSS past", R"("Count":100000000,"0 Child":"a.kss","2147483646 Child":"b.kss")", kss, "a.kss| count 2", 1,
         false, false},
        {"KSS last", R"("Count":2147483647,"0 Child":"a.kss","2147483646 Child":"b.kss")", kss,
         "a.kss||b.kss count 3", 1, false, false},
        // A frame that cannot load is skipped; with "Option" set frames load later and all stay.
        {"Texture", R"("Count":100000000,"Option":0)" + frames, texture, "a.png|b.png count 2", 1, true, false},
        {"Texture Option", R"("Count":100000000,"Option":1)" + frames, texture, "a.png||b.png count 3", 1, true, false},
        {"Texture apart", R"("Count":100000000,"Option":0)" + apart, texture, "a.png|b.png count 2", 1, true, false},
        {"Texture Option apart", R"("Count":100000000,"Option":1)" + apart, texture, "a.png count 1", 1, true, true},
        {"Texture Option past", R"("Count":100000000,"Option":1)" + past, texture, "a.png count 1", 1, false, true},
        {"Mask", R"("Count":100000000)" + frames, mask, "a.png|b.png count 2", 1, true, false},
        {"Mask apart", R"("Count":100000000)" + apart, mask, "a.png|b.png count 2", 1, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string kind = std::string(row.what).substr(0, std::string(row.what).find(' '));
        kstest::LogCapture log;
        const std::string members = row.read("{\"" + kind + "\":{\"Type\":0," + row.block + "}}");
        const std::string lines = log.Take();
        // Reading position by position logs each missing member: the rows after the first would
        // run for minutes.
        ASSERT_EQ(Occurrences(lines, " No Data : "), 0u) << lines;
        EXPECT_EQ(members, row.members);
        const size_t cuts = Occurrences(lines, " : no member from ");
        EXPECT_EQ(cuts, row.cut ? 1u : 0u) << lines;
        EXPECT_EQ(Occurrences(lines, " : no member ") - cuts, row.gaps) << lines;
        EXPECT_EQ(Occurrences(lines, "# Tree at its budget of 128 MB"), row.spent ? 1u : 0u) << lines;
    }
}
