// Track evaluation: the first and last key held outside the keys, linear between them.
#include "timeline/KS_TrackVector3.h"
#include "timeline/KS_TrackVector4.h"

#include <gtest/gtest.h>

using namespace ks::timeline;

namespace {

// Puts the three values into an array for SetKey, which receives them as a pointer.
void Key3(KS_TrackVector3& track, float t, float x, float y, float z)
{
    const float v[3] = {x, y, z};
    track.SetKey(t, v);
}

}  // namespace

TEST(Track, EvaluatesHeldOrLinear)
{
    KS_TrackVector3 track("Position");
    Key3(track, 0.0f, 0, 0, 0);
    Key3(track, 2.0f, 10, 20, 30);
    struct Row {
        float time;
        float x, y, z;
    };
    // With keys at 0 and 2, time 0.5 is a quarter of the span, giving 2.5, 5 and 7.5; times before
    // 0 and after 2 hold the end keys.
    const Row rows[] = {
        {-1.0f, 0, 0, 0}, {0.0f, 0, 0, 0}, {1.0f, 5, 10, 15}, {0.5f, 2.5f, 5, 7.5f}, {2.0f, 10, 20, 30}, {5.0f, 10, 20, 30},
    };
    for (const Row& row : rows) {
        // The -7 values make any channel that Evaluate leaves unset show up.
        float out[3] = {-7, -7, -7};
        ASSERT_TRUE(track.Evaluate(row.time, out)) << row.time;
        EXPECT_FLOAT_EQ(out[0], row.x) << row.time;
        EXPECT_FLOAT_EQ(out[1], row.y) << row.time;
        EXPECT_FLOAT_EQ(out[2], row.z) << row.time;
    }
}

TEST(Track, BisectionFindsTheRightSpanAmongManyKeys)
{
    KS_TrackVector3 track("Scale");
    // x = 10 t at every key, y alternates, so a wrong span shows in y.
    for (int i = 0; i <= 20; ++i)
        Key3(track, static_cast<float>(i), 10.0f * i, (i % 2) ? 1.0f : 0.0f, 0);
    // Between keys i and i + 1, y runs from i % 2 to the other value, so a quarter of the way in
    // gives 0.25 for even i and 0.75 for odd i, while x gives 10 i + 2.5.
    for (int i = 0; i < 20; ++i) {
        float out[3];
        ASSERT_TRUE(track.Evaluate(i + 0.25f, out));
        EXPECT_FLOAT_EQ(out[0], 10.0f * i + 2.5f) << i;
        EXPECT_FLOAT_EQ(out[1], (i % 2) ? 0.75f : 0.25f) << i;
    }
    EXPECT_EQ(track.GetKeyCount(), 21);
    EXPECT_FLOAT_EQ(track.GetKeyTime(7), 7.0f);
}

TEST(Track, OneKeyHoldsAndNoKeyLeavesOutAlone)
{
    KS_TrackVector4 colour("Color");
    float out[4] = {9, 9, 9, 9};
    // With no keys, Evaluate reports false and leaves out unchanged.
    EXPECT_FALSE(colour.Evaluate(1.0f, out));
    EXPECT_FLOAT_EQ(out[0], 9.0f);
    const float v[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    colour.SetKey(3.0f, v);
    for (float t : {-5.0f, 3.0f, 100.0f}) {
        ASSERT_TRUE(colour.Evaluate(t, out));
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(out[i], v[i]) << t;
    }
}

TEST(Track, KeysSortAndASameTimeKeyReplaces)
{
    KS_TrackVector3 track("Rotation");
    Key3(track, 2.0f, 20, 0, 0);
    Key3(track, 0.0f, 0, 0, 0);
    Key3(track, 1.0f, 99, 0, 0);
    Key3(track, 1.0f, 10, 0, 0);  // the later key at the same time wins
    // Four SetKey calls at three distinct times leave three keys, sorted by time.
    ASSERT_EQ(track.GetKeyCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(track.GetKeyTime(i), static_cast<float>(i));
    float out[3];
    ASSERT_TRUE(track.Evaluate(1.5f, out));
    // Time 1.5 is halfway between 10 at time 1 and 20 at time 2.
    EXPECT_FLOAT_EQ(out[0], 15.0f);
}
