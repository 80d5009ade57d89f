// The Timeline unit: its block, the shared timeline it holds, play, pause and stop, and two
// units on one file each playing at their own time.
#include "ui/KS_UI_Unit_Timeline.h"

#include <gtest/gtest.h>

#include <string>

#include "file/KS_Json.h"
#include "support/TempFolder.h"
#include "timeline/KS_Timeline.h"
#include "timeline/KS_TimelineManager.h"
#include "timeline/KS_TrackVector3.h"
#include "UnitBlocks.h"

using namespace ks::ui;
using ks::file::KS_Json;
using ks::test::TempFolder;
using ks::timeline::KS_Timeline;
using ks::timeline::KS_TrackVector3;

namespace {

using unittest::BlockText;

// One "Position" track from (0; 0, 0, 0) to (2; 10, 20, 30).
std::string TimelineFile(const TempFolder& folder, const std::string& name)
{
    // Returns the written path. Type 2 must load as a three-float track, since X casts the found
    // track to KS_TrackVector3.
    return folder.Write(name, "{\"Timeline\":{\"Count\":1,\"TrackList\":{\"Track_0\":{\"Name\":\"Position\",\"Type\":2,"
                              "\"Count\":2,\"Key\":{\"Index_0\":{\"Time\":0,\"X\":0,\"Y\":0,\"Z\":0},"
                              "\"Index_1\":{\"Time\":2,\"X\":10,\"Y\":20,\"Z\":30}}}}}}");
}

// Wraps the block as {"Timeline":…} and makes that branch current, which is where the unit's Load
// reads its members. A parse failure ends the test through the ASSERT.
void LoadBlock(KS_UI_Unit_Timeline& unit, const std::string& block)
{
    KS_Json json;
    ASSERT_TRUE(json.ParseText(("{\"Timeline\":" + block + "}").c_str()));
    json.SetCurrentBranch(json.FindBranch("Timeline", json.GetRoot()));
    unit.Load(&json);
}

float X(const KS_UI_Unit_Timeline& unit)
{
    // The output starts at -1 so a value Evaluate never wrote is visible.
    float out[3] = {-1, -1, -1};
    auto* track = static_cast<KS_TrackVector3*>(unit.m_Timeline->FindTrack("Position"));
    // Evaluates at the track's own m_Time, which Advance sets from the unit. At 0.5 s on a 0-to-10
    // ramp over 2 s, X is 10 × 0.5 / 2 = 2.5.
    track->Evaluate(track->m_Time, out);
    return out[0];
}

}  // namespace

TEST(TimelineUnit, BlockLoadsAndSavesTheFile)
{
    TempFolder folder;
    const std::string a = TimelineFile(folder, "a.json");
    KS_UI_Unit_Timeline unit;
    LoadBlock(unit, "{\"Timeline File\":\"" + a + "\"}");
    ASSERT_NE(unit.m_Timeline, nullptr);
    EXPECT_EQ(unit.m_TimelineFile, a);
    EXPECT_FALSE(unit.m_Playing);
    // Save writes CRLF line ends and tab indents, with the file path as the only member.
    EXPECT_EQ(BlockText(unit), "{\r\n\t\"Timeline\":{\r\n\t\t\"Timeline File\":\"" + a + "\"\r\n\t}\r\n}");

    // An absent member, the text "null" and a JSON null all mean no file.
    for (const char* block : {"{}", "{\"Timeline File\":\"null\"}", "{\"Timeline File\":null}"}) {
        KS_UI_Unit_Timeline none;
        LoadBlock(none, block);
        EXPECT_EQ(none.m_Timeline, nullptr) << block;
        // Without a timeline, Save writes no block at all.
        EXPECT_EQ(BlockText(none), "{\r\n\r\n}") << block;  // no block
    }
}

TEST(TimelineUnit, LoadingAnotherFileReleasesTheFirstAndStops)
{
    TempFolder folder;
    const std::string a = TimelineFile(folder, "a.json"), b = TimelineFile(folder, "b.json");
    KS_UI_Unit_Timeline unit, keeper;
    LoadBlock(keeper, "{\"Timeline File\":\"" + a + "\"}");
    // Both units name the same file and get one shared timeline. The count of 2 shows the second
    // load reused it.
    LoadBlock(unit, "{\"Timeline File\":\"" + a + "\"}");
    KS_Timeline* first = unit.m_Timeline;
    ASSERT_EQ(first, keeper.m_Timeline);
    EXPECT_EQ(first->m_RefCount, 2);
    unit.Control(KS_UI_Unit_Timeline::PLAY);
    unit.Advance(0.5f);
    // Loading b gives a back (count 2 to 1) and resets play to stopped at time 0.
    LoadBlock(unit, "{\"Timeline File\":\"" + b + "\"}");
    EXPECT_NE(unit.m_Timeline, first);
    EXPECT_EQ(first->m_RefCount, 1);
    EXPECT_FALSE(unit.m_Playing);
    EXPECT_FLOAT_EQ(unit.m_Time, 0.0f);
    EXPECT_NE(keeper.m_Timeline->FindTrack("Position"), nullptr);  // the other holder's tracks stay
}

TEST(TimelineUnit, CopySharesTheTimelineStopped)
{
    TempFolder folder;
    const std::string a = TimelineFile(folder, "a.json");
    KS_UI_Unit_Timeline source, copy, empty;
    LoadBlock(source, "{\"Timeline File\":\"" + a + "\"}");
    source.Control(KS_UI_Unit_Timeline::PLAY);
    copy.m_Playing = true;
    // The copy takes a share of the source's timeline, bumping the count to 2. Its own m_Playing
    // is cleared even though the source plays.
    source.Copy(&copy);
    EXPECT_EQ(copy.m_Timeline, source.m_Timeline);
    EXPECT_EQ(source.m_Timeline->m_RefCount, 2);
    EXPECT_FALSE(copy.m_Playing);
    empty.Copy(&copy);  // a source without timeline changes nothing
    EXPECT_EQ(copy.m_Timeline, source.m_Timeline);
    source.Copy(nullptr);
}

TEST(TimelineUnit, PlayPauseStopAndOwnTimes)
{
    TempFolder folder;
    const std::string a = TimelineFile(folder, "shared.json");
    KS_UI_Unit_Timeline one, two;
    LoadBlock(one, "{\"Timeline File\":\"" + a + "\"}");
    LoadBlock(two, "{\"Timeline File\":\"" + a + "\"}");
    // Advance reports false and does nothing while the unit is not playing.
    EXPECT_FALSE(one.Advance(1.0f));  // not playing
    one.Control(KS_UI_Unit_Timeline::PLAY);
    two.Control(KS_UI_Unit_Timeline::PLAY);
    // Each frame sets the shared tracks from the unit before its node is evaluated.
    ASSERT_TRUE(one.Advance(0.5f));
    EXPECT_FLOAT_EQ(X(one), 2.5f);
    ASSERT_TRUE(two.Advance(0.5f));
    EXPECT_FLOAT_EQ(X(two), 2.5f);  // not 5: the units do not speed each other up
    one.Advance(0.5f);
    // One has now advanced 1.0 s in total: 10 × 1 / 2 = 5.
    EXPECT_FLOAT_EQ(X(one), 5.0f);
    one.Control(KS_UI_Unit_Timeline::PAUSE);
    EXPECT_FALSE(one.Advance(0.5f));
    // Pause keeps the unit's time at 1.0 s.
    EXPECT_FLOAT_EQ(one.m_Time, 1.0f);
    one.Control(KS_UI_Unit_Timeline::PLAY);
    // PLAY after PAUSE restarts from 0 rather than resuming.
    EXPECT_FLOAT_EQ(one.m_Time, 0.0f);
    one.Advance(3.0f);
    // 3 s is past the last key at 2 s, so X holds that key's 10.
    EXPECT_FLOAT_EQ(X(one), 10.0f);
    one.Control(KS_UI_Unit_Timeline::STOP);
    EXPECT_FALSE(one.m_Playing);
    EXPECT_FLOAT_EQ(one.m_Time, 0.0f);
    // STOP resets the shared timeline's own time as well as the unit's.
    EXPECT_FLOAT_EQ(one.m_Timeline->m_Time, 0.0f);
    // An unknown command value does not start playing.
    one.Control(7);
    EXPECT_FALSE(one.m_Playing);
}
