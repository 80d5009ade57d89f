// A skeleton drawn without the draw hook: straight to GL with its page texture, at the node
// whose matrix is current, y mirrored.
#include "KSSpine/KS_SpineData.h"
#include "KSSpine/KS_SpineDataManager.h"
#include "KSSpine/KS_SpineInstance.h"
#include "KSSpine/KS_SpineManager.h"
#include "KSSpine/SpineDrawHook.h"
#include "KSSpine/SpineRuntime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpineFixture.h"
#include "support/ImageEncoders.h"
#include "support/PipelineTest.h"
#include "support/TempFolder.h"

namespace {

class SpineDrawPixelTest : public kstest::PipelineTest {};

}  // namespace

TEST_F(SpineDrawPixelTest, SkeletonSitsAtItsNode)
{
    ks::test::TempFolder folder;
    std::vector<uint8_t> page;
    for (int i = 0; i < 64 * 32; ++i)
        page.insert(page.end(), {200, 100, 50, 255});
    folder.Write("page.png", kstest::EncodeRgbaPng(64, 32, page));
    const std::string atlas = folder.Write("s.atlas", spinetest::AtlasText());
    // One upright region of 16 x 8 around the root at the origin; the root's y offset shows the
    // mirroring: 6 up in the skeleton is 6 down on the screen.
    const std::string skeleton = folder.Write(
        "s.json", R"({"bones": [{"name": "root", "y": 6}], "slots": [{"name": "s", "bone": "root", "attachment": "body"}],
                      "skins": [{"name": "default", "attachments": {"s": {"body": {"width": 16, "height": 8}}}}],
                      "animations": {"idle": {}}})");
    KS_SpineData* data = KS_SpineDataManager::GetInstance()->Get(skeleton.c_str(), atlas.c_str());
    ASSERT_NE(data, nullptr) << data;
    KS_SpineInstance* instance = KS_SpineManager::GetInstance()->Take();
    instance->m_Data = data;
    instance->m_Skeleton = spSkeleton_create(data->m_SkeletonData);
    instance->m_Animation = data->FindAnimation("idle");
    ASSERT_NE(instance->m_Animation, nullptr);

    SpineDrawHook = nullptr;
    DrawMovedTo(32, 40, [&] { instance->Draw(); });

    // x 24 to 40, y 40 - 6 - 4 = 30 to 38 on the screen.
    EXPECT_TRUE(kstest::NearColour(PixelAt(32, 34).data(), {200 / 255.0, 100 / 255.0, 50 / 255.0, 1}));
    EXPECT_TRUE(kstest::NearColour(PixelAt(25, 31).data(), {200 / 255.0, 100 / 255.0, 50 / 255.0, 1}));
    EXPECT_TRUE(kstest::NearColour(PixelAt(32, 42).data(), {0, 0, 0, 1}));  // below it: not drawn
    EXPECT_TRUE(kstest::NearColour(PixelAt(5, 5).data(), {0, 0, 0, 1}));    // not at the origin
    KS_SpineManager::GetInstance()->Give(instance);
}
