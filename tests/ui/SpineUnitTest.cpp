// The 2D Spine unit: making and giving back its instance, choosing animations, advancing and
// editing the time, animation lengths in frames, its block and Copy.
#include "ui/KS_UI_Unit_2DSpine.h"

#include <gtest/gtest.h>

#include <string>

#include "KSSpine/KS_SpineAtlasManager.h"
#include "KSSpine/KS_SpineData.h"
#include "KSSpine/KS_SpineInstance.h"
#include "KSSpine/KS_SpineManager.h"
#include "KSSpine/SpineFixture.h"
#include "KSSpine/SpineRuntime.h"
#include "file/KS_Json.h"
#include "support/TempFolder.h"

using namespace ks::ui;
using ks::file::KS_Json;
using ks::test::TempFolder;

namespace {

// Animations by their last key: "half" 0.5 s, "more" 0.51 s, "tenth" 0.1 s, "one" 1 s, "zero".
std::string Skeleton()
{
    // Each animation gets one rotate key at the given time, so its duration equals that time.
    std::string animations;
    for (const auto& a : {std::make_pair("half", "0.5"), std::make_pair("more", "0.51"),
                          std::make_pair("tenth", "0.1"), std::make_pair("one", "1"), std::make_pair("zero", "0")})
        animations += std::string(animations.empty() ? "" : ",") + "\"" + a.first +
                      "\":{\"bones\":{\"root\":{\"rotate\":[{\"time\":" + a.second + ",\"angle\":10}]}}}";
    return "{\"bones\":[{\"name\":\"root\"}],\"slots\":[{\"name\":\"s\",\"bone\":\"root\",\"attachment\":\"body\"}],"
           "\"skins\":[{\"name\":\"default\",\"attachments\":{\"s\":{\"body\":{}}}}],\"animations\":{" +
           animations + "}}";
}

// Each test writes a fresh atlas and skeleton into its own temporary folder, and units load them
// by path.
class SpineUnitTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_Atlas = m_Folder.Write("a.atlas", spinetest::AtlasText());
        m_Skeleton = m_Folder.Write("s.json", Skeleton());
    }
    // Both file names must be set before Set_Spine, which builds the instance from them.
    void Make(KS_UI_Unit_2DSpine& unit)
    {
        unit.Set_SpineFilename(m_Skeleton.c_str());
        unit.Set_AtlasFilename(m_Atlas.c_str());
        unit.Set_Spine();
    }

    TempFolder m_Folder;
    std::string m_Atlas, m_Skeleton;
};

}  // namespace

TEST_F(SpineUnitTest, InstancesShareDataAndGoBackToThePool)
{
    KS_UI_Unit_2DSpine unnamed;
    // With no file names no instance is made, and the calls below run against a null instance.
    unnamed.Set_Spine();
    EXPECT_EQ(unnamed.m_Instance, nullptr);
    EXPECT_EQ(unnamed.GetAnimationCount(), 0);
    EXPECT_FALSE(unnamed.SetAnimation(0, true));
    unnamed.Update(1);
    unnamed.Update_Edit("one", 1);
    unnamed.Render();

    KS_UI_Unit_2DSpine a, b;
    Make(a);
    Make(b);
    ASSERT_NE(a.m_Instance, nullptr);
    ASSERT_NE(a.m_Instance->m_Skeleton, nullptr);
    // Two units loading the same files share one data object, counted twice, while the atlas count
    // stays 1.
    EXPECT_EQ(a.m_Instance->m_Data, b.m_Instance->m_Data);
    EXPECT_EQ(a.m_Instance->m_Data->m_RefCount, 2);
    EXPECT_EQ(KS_SpineAtlasManager::GetInstance()->m_Counts[a.m_Instance->m_Data->m_Atlas].second, 1);
    EXPECT_EQ(a.GetAnimationCount(), 5);
    EXPECT_STREQ(a.GetAnimationName(3), "one");
    // Index 5 is past the five animations, so the name is null.
    EXPECT_EQ(a.GetAnimationName(5), nullptr);

    KS_SpineInstance* instance = a.m_Instance;
    a.Set_Spine();  // one instance only
    EXPECT_EQ(a.m_Instance, instance);
    const size_t cached = KS_SpineManager::GetInstance()->m_FreeStack.size();
    // Del_Spine pushes the instance onto the manager's free stack and drops the shared data's
    // count from 2 to 1.
    a.Del_Spine();
    EXPECT_EQ(a.m_Instance, nullptr);
    EXPECT_EQ(KS_SpineManager::GetInstance()->m_FreeStack.size(), cached + 1);
    EXPECT_EQ(b.m_Instance->m_Data->m_RefCount, 1);

    KS_UI_Unit_2DSpine broken;
    broken.Set_SpineFilename(m_Folder.File("none.json").c_str());
    broken.Set_AtlasFilename(m_Atlas.c_str());
    // A skeleton file that does not exist leaves the unit with no instance.
    broken.Set_Spine();
    EXPECT_EQ(broken.m_Instance, nullptr);
}

TEST_F(SpineUnitTest, SetAnimationAndUpdate)
{
    KS_UI_Unit_2DSpine unit;
    Make(unit);
    ASSERT_TRUE(unit.SetAnimation(3, false));
    EXPECT_EQ(unit.m_AnimationID, 3);
    EXPECT_FLOAT_EQ(unit.m_Instance->m_Duration, 1.0f);
    EXPECT_FALSE(unit.m_Instance->m_Loop);
    // Three steps of 0.25 give 0.75 of the 1 s "one" animation.
    for (int i = 0; i < 3; ++i)
        unit.Update(0.25f);
    EXPECT_FLOAT_EQ(unit.m_Instance->m_Time, 0.75f);
    // Asking for the animation already playing returns false and keeps the time.
    EXPECT_FALSE(unit.SetAnimation(3, true));  // already playing: the time stays
    EXPECT_FLOAT_EQ(unit.m_Instance->m_Time, 0.75f);
    // 0.75 + 0.25 reaches the 1 s duration, so the time goes back to 0.
    unit.Update(0.25f);
    EXPECT_FLOAT_EQ(unit.m_Instance->m_Time, 0.0f);  // reached the end: back to 0, not 1
    // Indices 5 and -1 are out of range; both are refused and the ID stays 3.
    EXPECT_FALSE(unit.SetAnimation(5, true));
    EXPECT_FALSE(unit.SetAnimation(-1, true));
    EXPECT_EQ(unit.m_AnimationID, 3);
    ASSERT_TRUE(unit.SetAnimation(0, true));
    EXPECT_TRUE(unit.m_Instance->m_Loop);
    EXPECT_EQ(unit.m_Instance->m_AnimationName, "half");
}

TEST_F(SpineUnitTest, AnimationFramesRoundUpAtSixtyASecond)
{
    KS_UI_Unit_2DSpine unit;
    Make(unit);
    // Frames are seconds times 60, rounded up: 0.5 gives 30, 0.51 gives 30.6 and so 31, 0.1 gives
    // 6, 1 gives 60, 0 gives 0.
    const int32_t frames[] = {30, 31, 6, 60, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(unit.GetAnimationFrame(i), frames[i]) << unit.GetAnimationName(i);
    // An index with no animation gives 0 frames.
    EXPECT_EQ(unit.GetAnimationFrame(5), 0);
}

TEST_F(SpineUnitTest, UpdateEditSelectsByNameAndWraps)
{
    KS_UI_Unit_2DSpine unit;
    Make(unit);
    // Update_Edit picks the animation by name with looping on and sets the time to the given time
    // wrapped by the duration: 2.25 in a 1 s animation gives 0.25.
    unit.Update_Edit("one", 2.25f);
    EXPECT_EQ(unit.m_Instance->m_AnimationName, "one");
    EXPECT_TRUE(unit.m_Instance->m_Loop);
    EXPECT_FLOAT_EQ(unit.m_Instance->m_Time, 0.25f);
    // Setting 1.5 on the same animation wraps to 0.5.
    unit.Update_Edit("one", 1.5f);
    EXPECT_FLOAT_EQ(unit.m_Instance->m_Time, 0.5f);
    // A name the skeleton lacks leaves no animation playing.
    unit.Update_Edit("missing", 0.1f);
    EXPECT_EQ(unit.m_Instance->m_Animation, nullptr);
    EXPECT_EQ(unit.m_Instance->m_AnimationName, "");
    EXPECT_FLOAT_EQ(unit.m_Instance->m_Duration, 0.0f);
    EXPECT_FLOAT_EQ(unit.m_Instance->m_Time, 0.0f);
    unit.Update(0.25f);
    // With no animation playing, Update leaves the time at 0.
    EXPECT_FLOAT_EQ(unit.m_Instance->m_Time, 0.0f);
    // The "zero" animation has no length, so the time stays 0 however large the given time.
    unit.Update_Edit("zero", 3);
    EXPECT_EQ(unit.m_Instance->m_AnimationName, "zero");
    EXPECT_FLOAT_EQ(unit.m_Instance->m_Time, 0.0f);
    unit.Update_Edit("zero", 3);
    EXPECT_FLOAT_EQ(unit.m_Instance->m_Time, 0.0f);
    unit.Update_Edit(nullptr, 1);
}

TEST_F(SpineUnitTest, BlockAndCopy)
{
    KS_Json source;
    // The block carries Type 2, Animation ID 1 and a Count of 9.
    ASSERT_TRUE(source.ParseText(("{\"2D Spine\":{\"Type\":2,\"Spine File\":\"" + m_Skeleton + "\",\"Atlas File\":\"" +
                                  m_Atlas + "\",\"Animation ID\":1,\"Count\":9}}")
                                     .c_str()));
    source.SetCurrentBranch(source.FindBranch("2D Spine", source.GetRoot()));
    KS_UI_Unit_2DSpine unit;
    unit.Load(&source);
    EXPECT_EQ(unit.m_Type, 2);
    // Count is not read from the block; it stays 0, and Save below writes no Count either.
    EXPECT_EQ(unit.m_Count, 0);
    ASSERT_NE(unit.m_Instance, nullptr);
    // Animation ID 1 selects "more", and loading starts it looping.
    EXPECT_EQ(unit.m_Instance->m_AnimationName, "more");
    EXPECT_TRUE(unit.m_Instance->m_Loop);

    KS_Json json;
    json.Create();
    unit.Save(&json);
    EXPECT_EQ(std::string(json.GetJSONString()),
              "{\r\n\t\"2D Spine\":{\r\n\t\t\"Type\":2,\r\n\t\t\"Spine File\":\"" + m_Skeleton +
                  "\",\r\n\t\t\"Atlas File\":\"" + m_Atlas + "\",\r\n\t\t\"Animation ID\":1\r\n\t}\r\n}");

    KS_UI_Unit_2DSpine copy;
    copy.m_Count = 4;
    // Copy sets the target's count back to 0 and gives it an instance of its own, on the same
    // animation.
    unit.Copy(&copy);
    EXPECT_EQ(copy.m_Count, 0);
    ASSERT_NE(copy.m_Instance, nullptr);
    EXPECT_NE(copy.m_Instance, unit.m_Instance);
    EXPECT_EQ(copy.m_AnimationID, 1);
    EXPECT_EQ(copy.m_Instance->m_AnimationName, "more");

    // An index the data does not have: no animation, the ID read is kept.
    KS_Json other;
    ASSERT_TRUE(other.ParseText(("{\"2D Spine\":{\"Spine File\":\"" + m_Skeleton + "\",\"Atlas File\":\"" + m_Atlas +
                                 "\",\"Animation ID\":12}}")
                                    .c_str()));
    other.SetCurrentBranch(other.FindBranch("2D Spine", other.GetRoot()));
    // Loading into a unit that already has an instance still leaves one, now with no animation.
    unit.Load(&other);
    ASSERT_NE(unit.m_Instance, nullptr);
    EXPECT_EQ(unit.m_AnimationID, 12);
    EXPECT_EQ(unit.m_Instance->m_Animation, nullptr);
}
