// The emitter with chosen random values: spawn timing and limits, the duration, every shape,
// direction and rotation type, the corners and the six vertices a particle writes, retiring.
#include <gtest/gtest.h>

#include <cmath>

#include "EffectFixture.h"
#include "effect/KS_ParticleInstance.h"
#include "effect/KS_ParticlePool.h"
#include "renderer/KS_VertexMerger.h"

using namespace ks::effect;
using effecttest::EmitterTest;
using effecttest::Queue;

// With the default rate of 10 the spawn interval is 0.1 s, and a particle spawns only while the
// pending time is strictly above it: 0.35 goes to 0.25, 0.15 and then 0.05, which gives three
// spawns and carries 0.05 into the next update.
TEST_F(EmitterTest, SpawnsOnStrictIntervalsAndCarriesTheRest)
{
    KS_Emitter& e = Build({});
    e.Update(0.35f);
    EXPECT_EQ(e.m_ParticleCount, 3);
    EXPECT_NEAR(e.m_SpawnTime, 0.05f, 1e-5f);

    KS_Emitter& exact = Build({});
    exact.Update(0.1f);
    EXPECT_EQ(exact.m_ParticleCount, 0);  // 0.1 is not above the interval
    // The second 0.1 makes 0.2 pending, which is above the interval once, so exactly one particle
    // follows.
    exact.Update(0.1f);
    EXPECT_EQ(exact.m_ParticleCount, 1);

    // A rate of 0 never spawns, however long the update.
    KS_Emitter& idle = Build({{"EmittingRate", "0"}});
    idle.Update(5.0f);
    EXPECT_EQ(idle.m_ParticleCount, 0);
}

// With limit 5 and interval 0.1, once the limit is reached the rest of the pending time is not
// used up, so it keeps adding up: 0.55 - 0.2 = 0.35, then 0.35 + 0.5 = 0.85.
TEST_F(EmitterTest, TheLimitHoldsAndPendingTimeGrows)
{
    KS_Emitter& e = Build({{"ParticleLimit", "5"}});
    e.Update(0.35f);  // 3 live, 0.05 left
    ASSERT_EQ(e.m_ParticleCount, 3);
    e.Update(0.5f);   // 0.55 pending: two more reach the limit
    EXPECT_EQ(e.m_ParticleCount, 5);
    EXPECT_NEAR(e.m_SpawnTime, 0.35f, 1e-5f);
    e.Update(0.5f);
    EXPECT_EQ(e.m_ParticleCount, 5);
    EXPECT_NEAR(e.m_SpawnTime, 0.85f, 1e-5f);
}

// Whatever the file's limit and rate, an emitter holds at most its cap, spawned in one update at
// most: a limit past 32 bits, infinite ("1e39" reads so) or not a number, a rate at or below 0.
TEST_F(EmitterTest, AnyLimitAndRateSpawnAtMostTheCap)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    // The rows compare against the emitter's own constant, so they hold whatever its value is.
    const int32_t cap = KS_Emitter::kMaxParticles;
    struct Row {
        const char* what;
        float limit, rate;
        int32_t first, second;  // live after an update of 1 s, and after a second one
    };
    // A limit that is NaN or below 0 gives no particles, 2.5 gives 2 and 0.5 gives none. A rate of
    // 1e-40 is below float's normal range, and its reciprocal, 1e40, is larger than the largest
    // float.
    const Row rows[] = {
        {"limit a million", 1e6f, 1e9f, cap, cap},
        {"limit past 32 bits", 3e9f, 1e9f, cap, cap},
        {"limit infinite", inf, 1e9f, cap, cap},
        {"limit not a number", nan, 1e9f, 0, 0},
        {"limit below 0", -5.0f, 1e9f, 0, 0},
        {"limit 2.5", 2.5f, 1e9f, 2, 2},
        {"limit 0.5", 0.5f, 1e9f, 0, 0},
        {"rate infinite", 20.0f, inf, 20, 20},
        {"rate not a number", 20.0f, nan, 0, 0},
        {"rate below 0", 5.0f, -10.0f, 0, 0},
        {"rate 0", 5.0f, 0.0f, 0, 0},
        {"rate too small for an interval", 5.0f, 1e-40f, 0, 0},
        {"rate 2.5", 100.0f, 2.5f, 2, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each Build writes a new file name (p0, p1, ...), so each row gets its own data object
        // instead of one shared by path.
        KS_Emitter& e = Build({});
        // The loaded values are overwritten after Build, which lets values that JSON text cannot
        // carry, such as NaN, reach the emitter.
        e.m_Data->ParticleLimit = row.limit;
        e.m_Data->EmittingRate = row.rate;
        e.Update(1.0f);
        EXPECT_EQ(e.m_ParticleCount, row.first);
        // Vertices are written in the same update, six per live particle, so each row's count also
        // checks the merger.
        EXPECT_EQ(e.m_Merger->m_VertexCount, row.first * 6);
        e.Update(1.0f);
        EXPECT_EQ(e.m_ParticleCount, row.second);
        // After the second update the particle list must agree with the counter.
        EXPECT_EQ(static_cast<int32_t>(e.m_Particles.size()), row.second);
    }
}

TEST_F(EmitterTest, WithoutLoopSpawningEndsWithTheDuration)
{
    // Without loop and with duration 1, 0.95 s spawns nine particles (0.95 down to 0.05). The next
    // update takes elapsed time past the duration, so none spawn and the pending time is expected
    // to reset to 0 instead of carrying 0.25.
    KS_Emitter& e = Build({{"Loop", "\"false\""}, {"EmitterDuration", "1"}});
    e.Update(0.95f);
    EXPECT_EQ(e.m_ParticleCount, 9);
    e.Update(0.2f);  // elapsed 1.15: nothing this time
    EXPECT_EQ(e.m_ParticleCount, 9);
    EXPECT_FLOAT_EQ(e.m_SpawnTime, 0.0f);
}

TEST_F(EmitterTest, ShapesPlaceParticles)
{
    // rand lists the values rand() returns, used in order. The check at the end of the loop
    // requires each row to use all of them and no more.
    struct Row {
        const char* name;
        std::map<std::string, std::string> keys;
        std::vector<int> rand;
        float x, y;
    };
    // Ring and disc: R = max(trunc(w / 2), trunc(h / 2)); angle 900 tenths = 90 degrees.
    const Row rows[] = {
        {"rect", {{"EmitterSizeWidth", "10"}, {"EmitterSizeHeight", "4"}}, {7, 13}, -5 + 7, -2 + 1},
        {"rect under one", {{"EmitterSizeWidth", "0.5"}, {"EmitterSizeHeight", "0.5"}}, {}, -0.25f, -0.25f},
        {"disc", {{"EmitterShape", "1"}, {"EmitterSizeWidth", "10"}, {"EmitterSizeHeight", "6"}}, {13, 900}, 0, 3},
        {"disc of 0", {{"EmitterShape", "1"}}, {900}, 0, 0},
        {"ring", {{"EmitterShape", "2"}, {"EmitterSizeWidth", "4"}, {"EmitterSizeHeight", "12"}}, {1800}, -6, 0},
        {"unknown", {{"EmitterShape", "7"}, {"EmitterSizeWidth", "10"}}, {}, 0, 0},
    };
    // An update of 0.15 spawns one particle and steps it; with speed and gravity 0 the step leaves
    // it where its shape put it. Rect 10 x 4 with draws 7 and 13 gives x = -5 + 7 and y = -2 + 13
    // % 4 = -1. A rect under one unit draws nothing and sits at minus half its size. Disc 10 x 6
    // has R 5, and draws 13 then 900 place it 3 along +y. Ring 4 x 12 has R 6, and 1800 tenths
    // (180 degrees) puts it at (-6, 0). The unknown shape draws nothing and stays at the origin.
    for (const Row& row : rows) {
        KS_Emitter& e = Build(row.keys);
        // The queue is filled after Build and before Update, so only the spawn's draws read it.
        Queue().assign(row.rand.begin(), row.rand.end());
        e.Update(0.15f);
        ASSERT_EQ(e.m_ParticleCount, 1) << row.name;
        EXPECT_NEAR(e.m_Particles[0]->m_Position[0], row.x, 1e-4f) << row.name;
        EXPECT_NEAR(e.m_Particles[0]->m_Position[1], row.y, 1e-4f) << row.name;
        EXPECT_TRUE(Queue().empty()) << row.name;
    }
}

// Speed 3 moves a particle by 3 times its direction on each step, not scaled by the time step. The
// second update of 0.01 leaves only 0.06 pending, so nothing new spawns and the same particle
// moves by (3 dx, 3 dy).
TEST_F(EmitterTest, DirectionsMoveBySpeedPerStep)
{
    struct Row {
        const char* name;
        std::map<std::string, std::string> keys;
        std::vector<int> rand;
        float dx, dy;  // the direction
    };
    // h is both cos 45 and sin 45, the size of each part of a unit vector at plus or minus 45
    // degrees.
    const float h = std::sqrt(0.5f);
    const Row rows[] = {
        {"still", {{"EmitterDirection", "0"}}, {}, 0, 0},
        // v = 90: angle = 45 % 90 - 45 = 0 degrees; then 90 % 90 - 45 = -45.
        {"angle 0", {{"EmitterDirection", "1"}, {"EmitterRotationVariation", "90.7"}}, {45}, 1, 0},
        {"angle -45", {{"EmitterDirection", "1"}, {"EmitterRotationVariation", "90"}}, {90}, h, -h},
        {"angle without spread", {{"EmitterDirection", "1"}}, {}, 1, 0},
        // Ring of radius 2 at 90 degrees: the particle sits at (0, 2).
        {"inward", {{"EmitterDirection", "2"}, {"EmitterShape", "2"}, {"EmitterSizeWidth", "4"}}, {900}, 0, -1},
        {"outward", {{"EmitterDirection", "3"}, {"EmitterShape", "2"}, {"EmitterSizeWidth", "4"}}, {900}, 0, 1},
        {"outward from the centre", {{"EmitterDirection", "3"}}, {}, 0, 0},
        {"unknown", {{"EmitterDirection", "9"}}, {}, h, h},
    };
    // The default rect of size 0 puts the particle at the origin, so "outward from the centre" has
    // no direction (0, 0). The unknown direction 9 is expected to give the 45-degree diagonal.
    for (const Row& row : rows) {
        std::map<std::string, std::string> keys = row.keys;
        // Speed is forced to 3 in every row so the step can be measured even where the row's keys
        // leave it out.
        keys["ParticleSpeed"] = "3";
        KS_Emitter& e = Build(keys);
        Queue().assign(row.rand.begin(), row.rand.end());
        e.Update(0.15f);
        ASSERT_EQ(e.m_ParticleCount, 1) << row.name;
        // p stays valid across the next update because life 100 retires nothing and 0.06 pending
        // spawns nothing.
        const KS_ParticleInstance* p = e.m_Particles[0];
        EXPECT_NEAR(p->m_Direction[0], row.dx, 1e-5f) << row.name;
        EXPECT_NEAR(p->m_Direction[1], row.dy, 1e-5f) << row.name;
        const float x0 = p->m_Position[0], y0 = p->m_Position[1];
        e.Update(0.01f);
        EXPECT_NEAR(p->m_Position[0] - x0, 3 * row.dx, 1e-4f) << row.name;
        EXPECT_NEAR(p->m_Position[1] - y0, 3 * row.dy, 1e-4f) << row.name;
    }
}

TEST_F(EmitterTest, GravityAccumulatesIntoTheFall)
{
    KS_Emitter& e = Build({{"EmitterGravity", "10"}});
    e.Update(0.15f);
    ASSERT_EQ(e.m_ParticleCount, 1);
    const KS_ParticleInstance* p = e.m_Particles[0];
    EXPECT_NEAR(p->m_Position[1], 1.5f, 1e-5f);  // fall 1.5 after the first step
    e.Update(0.05f);
    EXPECT_NEAR(p->m_Position[1], 1.5f + 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(p->m_Position[0], 0.0f);
}

TEST_F(EmitterTest, RotationTypesGiveStartAndSpin)
{
    struct Row {
        int type;
        const char* variation;
        std::vector<int> rand;
        float start, speed;
    };
    // Start 30, speed 100; V = 2: s = (r % 200) * 0.01 - 1.
    const Row rows[] = {
        {0, "0", {}, 30, 0},         {1, "2", {150}, 30, 0},          {2, "0", {}, 30, 100},
        {3, "2", {150}, 30, 100.5f}, {4, "0", {725}, 5, -100},        {5, "2", {370, 50}, 10, -99.5f},
        {6, "0", {0, 4}, 0, -100},   {7, "2", {1, 250, 3}, 1, 99.5f}, {7, "0.005", {99, 7, 1}, 99, 99.9975f},
        {9, "2", {}, 0, 0},          {-1, "2", {}, 0, 0},
    };
    // Types 4 and 5 take the start from a draw: 725 gives 725 - 720 = 5 and 370 gives 370 - 360 =
    // 10. With V = 2, a draw of 150 gives s = 0.5 and 50 gives s = -0.5; type 3 adds s to speed
    // 100 and type 5 adds it to -100, giving 100.5 and -99.5. Types 9 and -1 draw nothing and
    // leave start and speed at 0.
    for (const Row& row : rows) {
        // Each row builds its own file, so the rotation keys of one row never reach the next.
        KS_Emitter& e = Build({{"ParticleRotationType", std::to_string(row.type)},
                               {"ParticleRotationStart", "30"},
                               {"ParticleRotationSpeed", "100"},
                               {"ParticleRotationSpeedVariation", row.variation}});
        Queue().assign(row.rand.begin(), row.rand.end());
        e.Update(0.15f);
        ASSERT_EQ(e.m_ParticleCount, 1) << row.type;
        EXPECT_NEAR(e.m_Particles[0]->m_RotationStart, row.start, 1e-4f) << row.type << " " << row.variation;
        EXPECT_NEAR(e.m_Particles[0]->m_RotationSpeed, row.speed, 1e-4f) << row.type << " " << row.variation;
        // Each row lists exactly the draws its type uses, from none to three.
        EXPECT_TRUE(Queue().empty()) << row.type;
    }
}

TEST_F(EmitterTest, SixVerticesPerParticleInCornerOrder)
{
    // Half size 2 x 1, start angle 90: the corners turn a quarter about the centre.
    KS_Emitter& e = Build({{"ParticleSizeWidth", "2"},
                           {"ParticleSizeHeight", "1"},
                           {"ParticleRotationStart", "90"},
                           {"ParticleColorR", "0.5"},
                           {"ParticleColorG", "0.25"},
                           {"ParticleColorB", "\"0.75\""}});
    // With rotation type 0 there is no spin, and speed 0 keeps the particle at the origin, so the
    // corners are just the rotated offsets.
    e.Update(0.15f);
    ASSERT_EQ(e.m_ParticleCount, 1);
    const KS_ParticleInstance* p = e.m_Particles[0];
    // (dx, dy) -> (-dy, dx): c0 (-2, -1) -> (1, -2), c1 (2, -1) -> (1, 2), c2 (-2, 1) -> (-1, -2), c3 -> (-1, 2).
    const float corners[4][2] = {{1, -2}, {1, 2}, {-1, -2}, {-1, 2}};
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(p->m_Corners[c][0], corners[c][0], 1e-5f) << c;
        EXPECT_NEAR(p->m_Corners[c][1], corners[c][1], 1e-5f) << c;
    }
    const ks::renderer::KS_VertexMerger* merger = e.m_Merger;
    ASSERT_NE(merger, nullptr);
    ASSERT_EQ(merger->m_VertexCount, 6);
    // The quad is two triangles that share corners 2 and 1: (0, 1, 2) and (2, 1, 3).
    const int order[6] = {0, 1, 2, 2, 1, 3};
    const float uvs[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
    // For each vertex the merger holds 3 position floats with z 0, 2 UV floats and 4 colour
    // floats. ColorB was given as quoted text and still reads as 0.75, and alpha is 1.
    for (int v = 0; v < 6; ++v) {
        EXPECT_NEAR(merger->Positions()[v * 3], corners[order[v]][0], 1e-5f) << v;
        EXPECT_NEAR(merger->Positions()[v * 3 + 1], corners[order[v]][1], 1e-5f) << v;
        EXPECT_FLOAT_EQ(merger->Positions()[v * 3 + 2], 0.0f) << v;
        EXPECT_FLOAT_EQ(merger->UVs()[v * 2], uvs[v][0]) << v;
        EXPECT_FLOAT_EQ(merger->UVs()[v * 2 + 1], uvs[v][1]) << v;
        const float colour[4] = {0.5f, 0.25f, 0.75f, 1.0f};
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(merger->Colours()[v * 4 + k], colour[k]) << v;
    }
}

// Height 0 and width 1 give corner 1 the offset (1, 0). A spin of 90 degrees per second at age 1
// turns it to (0, 1).
TEST_F(EmitterTest, SpinTurnsWithAge)
{
    KS_Emitter& e = Build({{"ParticleRotationType", "2"}, {"ParticleRotationSpeed", "90"}, {"ParticleSizeHeight", "0"}});
    e.Update(0.15f);  // age 0.15
    e.Update(0.85f);  // age 1: 90 degrees
    // The second update also spawns more particles; the test reads index 0 as the first one
    // spawned, now aged 1.
    const KS_ParticleInstance* p = e.m_Particles[0];
    EXPECT_NEAR(p->m_Corners[1][0], 0.0f, 1e-5f);
    EXPECT_NEAR(p->m_Corners[1][1], 1.0f, 1e-5f);
}

TEST_F(EmitterTest, ParticlesRetireAfterTheirLifeUndrawn)
{
    // The pool is a single instance shared across tests, so its free list is emptied first to make
    // the stack size exact.
    KS_ParticlePool::GetInstance()->FlushFreeList();
    // Rate 2.6 gives an interval of 1/2.6 ≈ 0.3846. Limit 1 keeps one particle, and life 1 retires
    // it once its age is past 1.
    KS_Emitter& e = Build({{"ParticleLife", "1"}, {"EmittingRate", "2.6"}, {"ParticleLimit", "1"}});
    e.Update(0.4f);  // spawned (interval 0.3846) and stepped once
    ASSERT_EQ(e.m_ParticleCount, 1);
    EXPECT_NEAR(e.m_Particles[0]->m_Age, 0.4f, 1e-6f);
    // At age 0.8 the particle is still live and drawn.
    e.Update(0.4f);
    EXPECT_EQ(e.m_Merger->m_VertexCount, 6);
    e.Update(0.4f);  // age 1.2: retired, not drawn
    EXPECT_EQ(e.m_ParticleCount, 0);
    EXPECT_TRUE(e.m_Particles.empty());
    EXPECT_EQ(e.m_Merger->m_VertexCount, 0);
    EXPECT_EQ(KS_ParticlePool::GetInstance()->m_FreeStack.size(), 1u);
    // The next spawn reuses the cached particle, reset.
    e.Update(0.4f);
    ASSERT_EQ(e.m_ParticleCount, 1);
    EXPECT_TRUE(KS_ParticlePool::GetInstance()->m_FreeStack.empty());
    EXPECT_NEAR(e.m_Particles[0]->m_Age, 0.4f, 1e-6f);
}

// A new file's data starts with one reference. Release is expected to return the three particles
// to the emptied pool, drop that reference, and null the merger and data pointers.
TEST_F(EmitterTest, ReleaseGivesEverythingBack)
{
    KS_ParticlePool* pool = KS_ParticlePool::GetInstance();
    pool->FlushFreeList();
    KS_Emitter& e = Build({});
    e.Update(0.35f);
    ASSERT_EQ(e.m_ParticleCount, 3);
    ASSERT_NE(e.m_Data, nullptr);
    const int32_t references = e.m_Data->m_RefCount;
    // The pointer is kept so its count can be read after Release has cleared the emitter's copy.
    KS_ParticleData* data = e.m_Data;
    e.Release();
    EXPECT_EQ(pool->m_FreeStack.size(), 3u);
    EXPECT_EQ(e.m_Merger, nullptr);
    EXPECT_EQ(e.m_Data, nullptr);
    EXPECT_EQ(references, 1);
    EXPECT_EQ(data->m_RefCount, 0);
    // Update with no data must do nothing.
    e.Update(1.0f);  // idle without data
    EXPECT_EQ(e.m_ParticleCount, 0);
}

TEST_F(EmitterTest, UnreadableFileGivesAnIdleEmitter)
{
    // A file that does not exist leaves m_Data null but still creates the merger.
    m_Emitter.Build(m_Folder.File("none.json").c_str());
    EXPECT_EQ(m_Emitter.m_Data, nullptr);
    EXPECT_NE(m_Emitter.m_Merger, nullptr);
    m_Emitter.Update(1.0f);
    EXPECT_EQ(m_Emitter.m_ParticleCount, 0);
    m_Emitter.Build("");
    EXPECT_EQ(m_Emitter.m_Data, nullptr);
}
