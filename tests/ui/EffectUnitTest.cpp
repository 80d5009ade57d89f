// The UIEffect unit: its block, sharing particle data, and rebuilds that empty the old emitter
// into the pools.
#include "ui/KS_UI_Unit_UIEffect.h"

#include <gtest/gtest.h>

#include <string>

#include "effect/KS_Emitter.h"
#include "effect/KS_ParticleData.h"
#include "effect/KS_ParticlePool.h"
#include "file/KS_Json.h"
#include "renderer/KS_VertexMergerManager.h"
#include "support/TempFolder.h"

using namespace ks::ui;
using ks::file::KS_Json;
using ks::test::TempFolder;

namespace {

const char kParticles[] = "{\"EmittingRate\":10,\"ParticleLimit\":20,\"ParticleLife\":5,\"Loop\":\"true\"}";

// Wraps the block under a "UIEffect" key and makes that branch current before Load, so the unit
// reads its members from it; a parse failure returns from this helper only, and the test goes on.
void LoadBlock(KS_UI_Unit_UIEffect& unit, const std::string& block)
{
    KS_Json json;
    ASSERT_TRUE(json.ParseText(("{\"UIEffect\":" + block + "}").c_str()));
    json.SetCurrentBranch(json.FindBranch("UIEffect", json.GetRoot()));
    unit.Load(&json);
}

}  // namespace

TEST(EffectUnit, BlockBuildsTheEmitter)
{
    TempFolder folder;
    const std::string file = folder.Write("fx.json", kParticles);
    KS_UI_Unit_UIEffect unit;
    LoadBlock(unit, "{\"Type\":4,\"File\":\"" + file + "\"}");
    EXPECT_EQ(unit.m_Type, 4);
    ASSERT_NE(unit.m_Emitter, nullptr);
    ASSERT_NE(unit.m_Emitter->m_Data, nullptr);
    EXPECT_FLOAT_EQ(unit.m_Emitter->m_Data->ParticleLimit, 20);

    KS_Json json;
    json.Create();
    unit.Save(&json);
    // Save writes back just Type and File, laid out with CRLF line ends and tab indents.
    EXPECT_EQ(std::string(json.GetJSONString()),
              "{\r\n\t\"UIEffect\":{\r\n\t\t\"Type\":4,\r\n\t\t\"File\":\"" + file + "\"\r\n\t}\r\n}");

    KS_UI_Unit_UIEffect missing;
    // The "null" text reads as an empty file and a missing Type as 0; an emitter is still built,
    // but without data.
    LoadBlock(missing, "{\"File\":\"null\"}");
    EXPECT_EQ(missing.m_Type, 0);
    EXPECT_TRUE(missing.m_File.empty());
    ASSERT_NE(missing.m_Emitter, nullptr);
    EXPECT_EQ(missing.m_Emitter->m_Data, nullptr);  // idle
}

TEST(EffectUnit, CopiesShareTheDataAndRebuildsEmptyIntoThePools)
{
    TempFolder folder;
    const std::string file = folder.Write("fx.json", kParticles);
    KS_UI_Unit_UIEffect a, b;
    LoadBlock(a, "{\"Type\":1,\"File\":\"" + file + "\"}");
    // The copy gets an emitter of its own that points at the same particle data, raising its count
    // to 2.
    a.Copy(&b);
    ASSERT_NE(b.m_Emitter, nullptr);
    EXPECT_NE(b.m_Emitter, a.m_Emitter);
    EXPECT_EQ(b.m_Emitter->m_Data, a.m_Emitter->m_Data);
    EXPECT_EQ(a.m_Emitter->m_Data->m_RefCount, 2);

    ks::effect::KS_ParticlePool* particles = ks::effect::KS_ParticlePool::GetInstance();
    // Emptied first, so the free stack afterwards holds only the particles that the rebuild hands
    // back.
    particles->FlushFreeList();
    ks::renderer::KS_VertexMergerManager* mergers = ks::renderer::KS_VertexMergerManager::GetInstance();
    // At 10 particles a second, 0.55 s emits 5.
    b.m_Emitter->Update(0.55f);
    ASSERT_EQ(b.m_Emitter->m_ParticleCount, 5);
    const size_t liveMergers = mergers->m_Live.size();
    b.Rebuild();
    EXPECT_EQ(particles->m_FreeStack.size(), 5u);
    EXPECT_EQ(mergers->m_Live.size(), liveMergers);  // one given back, one taken
    EXPECT_EQ(b.m_Emitter->m_ParticleCount, 0);
    EXPECT_EQ(a.m_Emitter->m_Data->m_RefCount, 2);
    a.m_File.clear();
    // With no file, the rebuild leaves a without data, so b holds the last reference.
    a.Rebuild();
    EXPECT_EQ(a.m_Emitter->m_Data, nullptr);
    EXPECT_EQ(b.m_Emitter->m_Data->m_RefCount, 1);
}
