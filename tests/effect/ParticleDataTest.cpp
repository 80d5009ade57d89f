// Particle files: every key read, text numbers, truncation, sharing by path key.
#include "effect/KS_ParticleData.h"
#include "effect/KS_ParticleDataManager.h"

#include <gtest/gtest.h>

#include <cctype>

#include "EffectFixture.h"

using namespace ks::effect;
using ks::test::TempFolder;

TEST(ParticleData, ReadsEveryKey)
{
    TempFolder folder;
    // Every key is given, including ones the fixture's defaults leave out. EmittingRate arrives as
    // the text "12.5" and must still read as a number.
    const std::string path = folder.Write(
        "all.json",
        "{\"EmittingRate\":\"12.5\",\"EmitterDuration\":3,\"EmitterShape\":2,\"EmitterDirection\":3,"
        "\"EmitterRotationVariation\":45,\"EmitterGravity\":-9.5,\"EmitterSizeWidth\":20,\"EmitterSizeHeight\":10,"
        "\"ParticleLimit\":50,\"ParticleAlpha\":0.5,\"ParticleAlphaVariation\":0.25,\"ParticleSpeed\":2,"
        "\"ParticleSpeedVariation\":1,\"ParticleSizeWidth\":4,\"ParticleSizeHeight\":6,\"ParticleColorR\":0.1,"
        "\"ParticleColorG\":0.2,\"ParticleColorB\":0.3,\"ParticleLife\":1.5,\"ParticleLifeVariation\":2.9,"
        "\"ParticleRotationStart\":15,\"ParticleRotationType\":6,\"ParticleRotationSpeed\":30,"
        "\"ParticleRotationSpeedVariation\":4,\"ParticleSrcBlend\":5,\"ParticleDstBlend\":2,"
        "\"Texture\":\"spark.png\",\"Loop\":\"true\",\"Follow\":\"false\"}");
    KS_ParticleDataManager* pool = KS_ParticleDataManager::GetInstance();
    KS_ParticleData* d = pool->Load(path.c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_FLOAT_EQ(d->EmittingRate, 12.5f);
    EXPECT_FLOAT_EQ(d->EmitterDuration, 3);
    EXPECT_EQ(d->EmitterShape, 2);
    EXPECT_EQ(d->EmitterDirection, 3);
    EXPECT_FLOAT_EQ(d->EmitterRotationVariation, 45);
    EXPECT_FLOAT_EQ(d->EmitterGravity, -9.5f);
    EXPECT_FLOAT_EQ(d->EmitterSizeWidth, 20);
    EXPECT_FLOAT_EQ(d->EmitterSizeHeight, 10);
    EXPECT_FLOAT_EQ(d->ParticleLimit, 50);
    EXPECT_FLOAT_EQ(d->ParticleAlpha, 0.5f);
    EXPECT_FLOAT_EQ(d->ParticleAlphaVariation, 0.25f);
    EXPECT_FLOAT_EQ(d->ParticleSpeed, 2);
    EXPECT_FLOAT_EQ(d->ParticleSpeedVariation, 1);
    EXPECT_FLOAT_EQ(d->ParticleSizeWidth, 4);
    EXPECT_FLOAT_EQ(d->ParticleSizeHeight, 6);
    EXPECT_FLOAT_EQ(d->ParticleColorR, 0.1f);
    EXPECT_FLOAT_EQ(d->ParticleColorG, 0.2f);
    EXPECT_FLOAT_EQ(d->ParticleColorB, 0.3f);
    // ParticleColorA is not in the file, so 1 is its default.
    EXPECT_FLOAT_EQ(d->ParticleColorA, 1.0f);
    EXPECT_FLOAT_EQ(d->ParticleLife, 1.5f);
    // 2.9 reads as 2 because this key is truncated to a whole number.
    EXPECT_FLOAT_EQ(d->ParticleLifeVariation, 2.0f);
    EXPECT_FLOAT_EQ(d->ParticleRotationStart, 15);
    EXPECT_EQ(d->ParticleRotationType, 6);
    EXPECT_FLOAT_EQ(d->ParticleRotationSpeed, 30);
    EXPECT_FLOAT_EQ(d->ParticleRotationSpeedVariation, 4);
    EXPECT_EQ(d->ParticleSrcBlend, 5);
    EXPECT_EQ(d->ParticleDstBlend, 2);
    EXPECT_EQ(d->Texture, "spark.png");
    EXPECT_TRUE(d->Loop);
    EXPECT_FALSE(d->Follow);
    // The manager is one shared instance; releasing here keeps later tests from finding this data
    // still referenced.
    pool->Release(d);
}

TEST(ParticleData, SharedByPathKeyAndMissingFilesGiveNull)
{
    TempFolder folder;
    // Loop is given as JSON null over the defaults.
    const std::string path = folder.Write("Shared.json", effecttest::ParticleText({{"Loop", "null"}}));
    // other names the same file with separators turned to backslashes and every letter lowercased.
    // Both loads returning one object with two references shows the path key ignores both
    // differences.
    std::string other = path;
    for (char& c : other)
        c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    KS_ParticleDataManager* pool = KS_ParticleDataManager::GetInstance();
    KS_ParticleData* a = pool->Load(path.c_str());
    KS_ParticleData* b = pool->Load(other.c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->m_RefCount, 2);
    EXPECT_FALSE(a->Loop);  // "null" reads as false
    pool->Release(a);
    pool->Release(b);
    // After the last release the manager no longer finds the data by its ID.
    EXPECT_EQ(pool->Find(a->m_ID), nullptr);
    // A missing file, an empty path and a null path each give null.
    EXPECT_EQ(pool->Load(folder.File("missing.json").c_str()), nullptr);
    EXPECT_EQ(pool->Load(""), nullptr);
    EXPECT_EQ(pool->Load(nullptr), nullptr);
}
