// The Sound unit: entries by unsigned id, its block, Copy and the sound hook.
#include "ui/KS_UI_Unit_Sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file/KS_Json.h"

using namespace ks::ui;
using ks::file::KS_Json;

namespace {

// Holds a copy of each name Recorder receives, so the check compares text; it is cleared just
// before the hook is set, so earlier plays do not count.
std::vector<std::string> g_Played;

void Recorder(const char* name) { g_Played.push_back(name); }

}  // namespace

TEST(SoundUnit, EntriesCountAndOrder)
{
    KS_UI_Unit_Sound unit;
    // Adding an id that is already there replaces its name instead of adding a second entry: the
    // count stays 1 and Get returns "b".
    unit.Add(3, "a");
    unit.Add(3, "b");
    EXPECT_STREQ(unit.Get(3), "b");
    EXPECT_EQ(unit.m_Count, 1);
    unit.Del(3);
    // The second Del finds no id 3 and leaves the count at 0.
    unit.Del(3);
    EXPECT_EQ(unit.m_Count, 0);
    EXPECT_EQ(unit.Get(3), nullptr);

    struct Row {
        std::vector<int32_t> ids;
        int32_t position;
        int32_t id;
    };
    // Positions follow ascending unsigned id order: {7,2} puts 2 at 0 and 7 at 1, while -1 reads
    // as the largest unsigned value and sorts after 5; positions 1 and -1 past a single entry give
    // 0.
    const Row rows[] = {
        {{7, 2}, 0, 2}, {{7, 2}, 1, 7}, {{5, -1}, 1, -1}, {{5, -1}, 0, 5}, {{5}, 1, 0}, {{5}, -1, 0},
    };
    for (const Row& row : rows) {
        KS_UI_Unit_Sound sound;
        for (int32_t id : row.ids)
            sound.Add(id, "x");
        EXPECT_EQ(sound.GetID_Pos(row.position), row.id) << row.position;
    }
}

TEST(SoundUnit, BlockIsWrittenInIdOrderAndReadBack)
{
    KS_Json source;
    // Saving writes 2, 10, -1 in numeric unsigned order, not the text order "10" before "2".
    ASSERT_TRUE(source.ParseText("{\"Sound\":{\"10\":\"ten\",\"2\":\"two\",\"-1\":\"last\"}}"));
    source.SetCurrentBranch(source.FindBranch("Sound", source.GetRoot()));
    KS_UI_Unit_Sound unit;
    unit.Add(2, "old");
    unit.Load(&source);
    EXPECT_EQ(unit.m_Count, 3);  // Count is not reset: 2 was there already
    EXPECT_STREQ(unit.Get(2), "two");

    KS_Json json;
    json.Create();
    unit.Save(&json);
    EXPECT_STREQ(json.GetJSONString(),
                 "{\r\n\t\"Sound\":{\r\n\t\t\"2\":\"two\",\r\n\t\t\"10\":\"ten\",\r\n\t\t\"-1\":\"last\"\r\n\t}\r\n}");

    KS_UI_Unit_Sound copy;
    copy.Add(99, "gone");
    // Copy replaces the target's entries, so 99 is gone afterwards.
    unit.Copy(&copy);
    EXPECT_EQ(copy.m_Count, unit.m_Count);
    EXPECT_EQ(copy.m_Entries, unit.m_Entries);
}

TEST(SoundUnit, PlayHandsTheNameToTheHook)
{
    KS_UI_Unit_Sound unit;
    unit.Add(0, "click");
    Set_SoundHook(nullptr);
    // Play reports whether the id has an entry, whether or not a hook is set.
    EXPECT_TRUE(unit.Play(0));  // no hook: nothing plays, the entry is there
    EXPECT_FALSE(unit.Play(4));
    g_Played.clear();
    Set_SoundHook(Recorder);
    EXPECT_TRUE(unit.Play(0));
    EXPECT_FALSE(unit.Play(4));
    Set_SoundHook(nullptr);
    EXPECT_EQ(g_Played, std::vector<std::string>{"click"});
}
