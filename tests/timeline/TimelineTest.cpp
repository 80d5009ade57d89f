// Timeline files and their pool: what the reader keeps and skips, sharing by path key, failed
// loads, and a reused timeline starting empty.
#include "timeline/KS_Timeline.h"
#include "timeline/KS_TimelineManager.h"
#include "timeline/KS_TrackVector3.h"
#include "timeline/KS_TrackVector4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/TempFolder.h"

using namespace ks::timeline;
using ks::test::TempFolder;

namespace {

// Every member is raw JSON spliced in unquoted: "0" gives a number and "\"2\"" a string; an empty
// w leaves "W" out, which makes a three-value key.
struct Key {
    std::string time, x, y, z, w;
};

// One "Track_%d" entry; members given as raw JSON text, an empty text leaves the member out.
std::string Track(const std::string& name, const std::string& type, const std::string& count,
                  const std::vector<Key>& keys, bool withKey = true)
{
    // For example Track("\"A\"", "2", "1", {{"0", "1", "2", "3"}}) gives
    // {"Name":"A","Type":2,"Count":1,"Key":{"Index_0":{"Time":0,"X":1,"Y":2,"Z":3}}}; keys are
    // numbered from Index_0 in the order given.
    std::string t = "{";
    if (!name.empty())
        t += "\"Name\":" + name + ",";
    t += "\"Type\":" + type;
    if (!count.empty())
        t += ",\"Count\":" + count;
    if (withKey) {
        t += ",\"Key\":{";
        for (size_t i = 0; i < keys.size(); ++i) {
            const Key& k = keys[i];
            t += (i ? "," : "") + std::string("\"Index_") + std::to_string(i) + "\":{\"Time\":" + k.time +
                 ",\"X\":" + k.x + ",\"Y\":" + k.y + ",\"Z\":" + k.z + (k.w.empty() ? "" : ",\"W\":" + k.w) + "}";
        }
        t += "}";
    }
    return t + "}";
}

std::string File(const std::vector<std::string>& tracks, int count = -1)
{
    // A negative count writes the number of tracks given; any other count is written as is, so a
    // file can claim more or fewer tracks than it holds.
    std::string t = "{\"Timeline\":{\"Count\":" + std::to_string(count < 0 ? tracks.size() : count) +
                    ",\"TrackList\":{";
    for (size_t i = 0; i < tracks.size(); ++i)
        t += (i ? "," : "") + std::string("\"Track_") + std::to_string(i) + "\":" + tracks[i];
    return t + "}}}";
}

std::vector<float> At(KS_Timeline& timeline, const char* name, float time)
{
    // An empty result means either no track of that name or an Evaluate that reported false, so
    // tests compare against a vector of the expected size.
    KS_Track* track = timeline.FindTrack(name);
    if (!track)
        return {};
    // Any kind other than VECTOR4 is treated as a three-value track.
    std::vector<float> out(track->m_ValueKind == KS_Track::VECTOR4 ? 4 : 3, 0.0f);
    const bool ok = track->m_ValueKind == KS_Track::VECTOR4
                        ? static_cast<KS_TrackVector4*>(track)->Evaluate(time, out.data())
                        : static_cast<KS_TrackVector3*>(track)->Evaluate(time, out.data());
    return ok ? out : std::vector<float>{};
}

}  // namespace

TEST(Timeline, LoadFileReadsSortsAndSkips)
{
    TempFolder folder;
    const std::string path = folder.Write(
        "t.json",
        File({
            // Out of order, a repeated time (the later wins), numbers as text.
            Track("\"Position\"", "2", "3", {{"2", "10", "20", "30"}, {"0", "0", "0", "0"}, {"\"2\"", "\"40\"", "0", "0"}}),
            Track("\"Color\"", "3", "1", {{"0", "0.5", "0.25", "1", "0.75"}}),
            Track("\"Zero\"", "2", "0", {{"0", "1", "1", "1"}}),          // Count 0: skipped
            Track("\"NoCount\"", "2", "", {{"0", "1", "1", "1"}}),        // no Count: skipped
            Track("\"NullCount\"", "2", "\"null\"", {{"0", "1", "1", "1"}}),
            Track("\"NoKey\"", "2", "1", {}, false),                       // no Key: skipped
            Track("", "2", "1", {{"0", "1", "1", "1"}}),                   // no Name: skipped
            Track("\"Odd\"", "5", "1", {{"0", "1", "1", "1"}}),            // unknown type: skipped
            Track("\"Position\"", "3", "1", {{"1", "7", "7", "7", "7"}}),  // known name, other kind
        }));
    KS_Timeline timeline;
    ASSERT_TRUE(timeline.LoadFile(path.c_str()));
    // Only the first Position and Color survive; the later Type 3 "Position" neither changes the
    // kind nor adds its key at time 1.
    EXPECT_EQ(timeline.m_Tracks.size(), 2u);
    KS_Track* position = timeline.FindTrack("Position");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->m_ValueKind, KS_Track::VECTOR3);
    EXPECT_EQ(position->GetKeyCount(), 2);
    // Keys 0 and 2 remain, with the later time-2 key giving 40, so time 1 is halfway: 20, 0, 0.
    EXPECT_EQ(At(timeline, "Position", 1.0f), (std::vector<float>{20, 0, 0}));
    // Past its only key, Color holds that key's four values.
    EXPECT_EQ(At(timeline, "Color", 9.0f), (std::vector<float>{0.5f, 0.25f, 1, 0.75f}));
    for (const char* skipped : {"Zero", "NoCount", "NullCount", "NoKey", "Odd", ""})
        EXPECT_EQ(timeline.FindTrack(skipped), nullptr) << skipped;
}

// A missing key reads as a key at time 0 with values 0, with one line for it.
TEST(Timeline, MissingKeyObjectLogsAndGivesZeroKey)
{
    TempFolder folder;
    // Count 2 but only Index_1 present: Index_0 reads as a key at time 0 with values 0.
    const std::string path = folder.Write(
        "t.json", "{\"Timeline\":{\"Count\":1,\"TrackList\":{\"Track_0\":{\"Name\":\"Scale\",\"Type\":2,"
                  "\"Count\":2,\"Key\":{\"Index_1\":{\"Time\":1,\"X\":4,\"Y\":4,\"Z\":4}}}}}}");
    KS_Timeline timeline;
    kstest::LogCapture log;
    ASSERT_TRUE(timeline.LoadFile(path.c_str()));
    const std::string lines = log.Take();
    // One line names the track's key count and the missing range, here key 0 alone.
    EXPECT_NE(lines.find("[ks::timeline::KS_Timeline::LoadFile] # Count 2 : no member 0 to 0\n"), std::string::npos)
        << lines;
    // There are no per-member "No Target" lines, because the missing key is reported once as a
    // whole.
    EXPECT_EQ(lines.find("No Target"), std::string::npos) << lines;
    // Halfway between the zero key at time 0 and 4, 4, 4 at time 1 gives 2 in each channel.
    EXPECT_EQ(At(timeline, "Scale", 0.5f), (std::vector<float>{2, 2, 2}));
}

// Track and key counts far past the entries held: reading stops at the last entry, each run of
// missing keys before it reads as one zero key, and each run and each cut logs one line.
TEST(Timeline, CountsStopAtTheLastEntryHeld)
{
    const std::string key1 = R"({"Time":1,"X":1,"Y":1,"Z":1})";
    const std::string key3 = R"({"Time":3,"X":3,"Y":3,"Z":3})";
    auto track = [&](const std::string& name, const std::string& count, const std::string& keys) {
        return "{\"Name\":\"" + name + "\",\"Type\":2,\"Count\":" + count + ",\"Key\":{" + keys + "}}";
    };
    auto file = [](const std::string& count, const std::string& tracks) {
        return "{\"Timeline\":{\"Count\":" + count + ",\"TrackList\":{" + tracks + "}}}";
    };
    const std::string gapKeys = "\"Index_0\":" + key1 + ",\"Index_2\":" + key3;
    struct Row {
        const char* what;
        std::string text;
        std::string tracks;  // name:key times of each track, by name
        size_t gaps;
        size_t cuts;
    };
    // In "tracks", Track_1 is a gap and everything after Track_2 is a cut. In "far keys", 4999999
    // missing keys become one zero key. In "below", Index_2 lies past Count 2 and Track_1 past the
    // file's Count 1, so neither is read and no cut is logged.
    const Row rows[] = {
        {"tracks", file("100000000", "\"Track_0\":" + track("A", "1", "\"Index_0\":" + key1) + ",\"Track_2\":" +
                                         track("B", "1", "\"Index_0\":" + key3)),
         "A:1 B:3", 1, 1},
        {"keys", file("1", "\"Track_0\":" + track("A", "100000000", gapKeys)), "A:0,1,3", 1, 1},
        {"far keys", file("1", "\"Track_0\":" + track("A", "100000000", "\"Index_0\":" + key1 + ",\"Index_5000000\":" + key3)),
         "A:0,1,3", 1, 1},
        {"no keys", file("1", "\"Track_0\":" + track("A", "100000000", "")), "A:", 0, 1},
        {"both", file("100000000", "\"Track_1\":" + track("A", "100000000", gapKeys)), "A:0,1,3", 2, 2},
        {"below", file("1", "\"Track_0\":" + track("A", "2", gapKeys) + ",\"Track_1\":" + track("B", "1", "")),
         "A:0,1", 1, 0},
    };
    TempFolder folder;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        KS_Timeline timeline;
        kstest::LogCapture log;
        ASSERT_TRUE(timeline.LoadFile(folder.Write("t.json", row.text).c_str()));
        const std::string lines = log.Take();
        std::vector<std::string> tracks;
        // m_Tracks pairs each name with its track; sorting the "name:times" strings makes the
        // joined text independent of the container's order.
        for (const auto& entry : timeline.m_Tracks) {
            std::string times;
            for (int32_t k = 0; k < entry.second->GetKeyCount(); ++k) {
                char time[16];
                // %g prints whole times without decimals, so the zero key reads 0 and the others
                // read 1 and 3.
                std::snprintf(time, sizeof(time), "%s%g", k ? "," : "", entry.second->GetKeyTime(k));
                times += time;
            }
            tracks.push_back(entry.first + ":" + times);
        }
        std::sort(tracks.begin(), tracks.end());
        std::string joined;
        for (const std::string& t : tracks)
            joined += (joined.empty() ? "" : " ") + t;
        EXPECT_EQ(joined, row.tracks);
        auto occurrences = [&lines](const std::string& part) {
            size_t n = 0;
            // Searching from one past each hit counts every occurrence, overlapping ones too.
            for (size_t at = 0; (at = lines.find(part, at)) != std::string::npos; ++at)
                ++n;
            return n;
        };
        // Reading key by key logs each missing key's members: "far keys" would run for minutes.
        ASSERT_EQ(occurrences("No Target"), 0u) << lines;
        // A cut names the 100000000 count followed by "no member from"; every other "# Count "
        // line is a gap, which the next line counts by subtraction.
        const size_t cuts = occurrences("[ks::timeline::KS_Timeline::LoadFile] # Count 100000000 : no member from ");
        EXPECT_EQ(occurrences("[ks::timeline::KS_Timeline::LoadFile] # Count ") - cuts, row.gaps) << lines;
        EXPECT_EQ(cuts, row.cuts) << lines;
    }
}

TEST(Timeline, UnreadableFilesFail)
{
    TempFolder folder;
    KS_Timeline timeline;
    // A missing file and a null path both fail, leaving the track map empty.
    EXPECT_FALSE(timeline.LoadFile(folder.File("missing.json").c_str()));
    EXPECT_FALSE(timeline.LoadFile(nullptr));
    EXPECT_TRUE(timeline.m_Tracks.empty());
    // A document without "Timeline" reads, with no tracks.
    EXPECT_TRUE(timeline.LoadFile(folder.Write("empty.json", "{\"Other\":1}").c_str()));
    EXPECT_TRUE(timeline.m_Tracks.empty());
}

TEST(Timeline, AddTrackKeepsTheFirstKind)
{
    KS_Timeline timeline;
    // Type 2 makes a VECTOR3 track and type 3 a VECTOR4 track, while type 4 makes none; an
    // existing name returns its track whatever type is asked for.
    KS_Track* a = timeline.AddTrack("A", 2);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(timeline.AddTrack("A", 3), a);
    EXPECT_EQ(timeline.AddTrack("B", 4), nullptr);
    EXPECT_EQ(timeline.AddTrack("C", 3)->m_ValueKind, KS_Track::VECTOR4);
    // SetTime reaches each track: both A and C take 1.5.
    timeline.SetTime(1.5f);
    EXPECT_FLOAT_EQ(a->m_Time, 1.5f);
    EXPECT_FLOAT_EQ(timeline.FindTrack("C")->m_Time, 1.5f);
}

TEST(TimelineManager, SharesByPathKeyAndRecyclesEmpty)
{
    TempFolder folder;
    const std::string path =
        folder.Write("Shared.json", File({Track("\"Position\"", "2", "1", {{"0", "1", "2", "3"}})}));
    // other is the same path with backslashes and upper case; the pool treats both as one key, so
    // the second Load shares the first object and counts a second reference.
    std::string other = path;
    for (char& c : other)
        c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    KS_TimelineManager* pool = KS_TimelineManager::GetInstance();
    ASSERT_NE(pool, nullptr);
    KS_Timeline* a = pool->Load(path.c_str());
    KS_Timeline* b = pool->Load(other.c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->m_RefCount, 2);
    pool->Give(b);
    EXPECT_EQ(a->m_RefCount, 1);
    EXPECT_NE(a->FindTrack("Position"), nullptr);
    // Giving back the last reference removes the timeline from the live lookup by ID.
    pool->Give(a);
    EXPECT_EQ(pool->Find(a->m_ID), nullptr);

    // The cached object comes back for the next file without the old tracks.
    const std::string next = folder.Write("next.json", File({Track("\"Scale\"", "2", "1", {{"0", "1", "1", "1"}})}));
    // The freed object is reused for the next load, with its old tracks cleared and its time back
    // at 0.
    KS_Timeline* c = pool->Load(next.c_str());
    ASSERT_EQ(c, a);
    EXPECT_EQ(c->FindTrack("Position"), nullptr);
    EXPECT_NE(c->FindTrack("Scale"), nullptr);
    EXPECT_FLOAT_EQ(c->m_Time, 0.0f);
    pool->Give(c);
}

TEST(TimelineManager, FailedLoadsAreUnsharedAndGoBackToTheFreeStack)
{
    TempFolder folder;
    KS_TimelineManager* pool = KS_TimelineManager::GetInstance();
    // Emptying the free stack first makes the size checked below count only these two failed
    // loads.
    pool->FlushFreeList();
    const std::string missing = folder.File("none.json");
    // A failed load still returns an object, a separate one each time, holding no reference and
    // not entered as live.
    KS_Timeline* a = pool->Load(missing.c_str());
    KS_Timeline* b = pool->Load(missing.c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->m_RefCount, 0);
    // Either nothing is live or the ID lookup gives some other timeline.
    EXPECT_TRUE(pool->m_Live.empty() || pool->Find(a->m_ID) != a);
    kstest::LogCapture log;
    pool->Give(a);
    pool->Give(b);
    // Giving back an unshared failed timeline logs no "not live" line and pushes it onto the free
    // stack.
    EXPECT_EQ(log.Take().find("not live"), std::string::npos);
    EXPECT_EQ(pool->m_FreeStack.size(), 2u);
    // A null path returns no object at all, unlike a missing file.
    EXPECT_EQ(pool->Load(nullptr), nullptr);
}
