// Particles per second of KS_Emitter::Update with 10,000 live against the same arithmetic over a
// plain array, and the draws one effect takes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include "effect/KS_Emitter.h"
#include "renderer/KS_VertexMerger.h"

namespace {

// kLive must equal the file's ParticleLimit; the run exits with 1 if the emitter holds any other
// count.
const int kLive = 10000;
const int kRounds = 200;
// 200 rounds of 0.001 s make 0.2 s of particle time per run, and five runs make 1 s, far below
// life 1000, so no particle retires while timed.
const float kDt = 0.001f;

// Plain holds what one particle needs for a step: age, position, direction, the fall built up so
// far, start angle, spin and four corners.
struct Plain {
    float age, life, x, y, dx, dy, fall, start, spin;
    float corners[4][2];
};

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Step and write, as the emitter does it, over an array of values.
void PlainRound(std::vector<Plain>& particles, std::vector<float>& out)
{
    const float twoPi = 6.28318530717958647692f;
    size_t n = 0;
    for (Plain& p : particles) {
        p.age += kDt;
        p.x += p.dx;
        p.y += p.dy;
        // The fall grows by 0.5 × dt, matching the file's EmitterGravity of 0.5, and then moves y.
        p.fall += kDt * 0.5f;
        p.y += p.fall;
        // The angle in degrees is spin × age + start, turned into radians for cos and sin.
        const float theta = (p.spin * p.age + p.start) / 360.0f * twoPi;
        const float c = std::cos(theta), s = std::sin(theta);
        const float o[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i) {
            p.corners[i][0] = p.x + o[i][0] * c - o[i][1] * s;
            p.corners[i][1] = p.y + o[i][1] * c + o[i][0] * s;
        }
        const int order[6] = {0, 1, 2, 2, 1, 3};
        // Each vertex is nine floats (x, y, z, u, v and four colour values), and the six vertices
        // follow corner order 0, 1, 2, 2, 1, 3.
        for (int v = 0; v < 6; ++v) {
            float* w = &out[n];
            w[0] = p.corners[order[v]][0];
            w[1] = p.corners[order[v]][1];
            w[2] = 0;
            w[3] = 0;
            w[4] = 1;
            w[5] = w[6] = w[7] = w[8] = 1;
            n += 9;
        }
    }
}

}  // namespace

int main()
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "bench_effect.json";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 1;
    // Rate 1e8 with a first update of 1 s is meant to reach the limit of 10000 at once, and life
    // 1000 keeps them all live.
    std::fputs("{\"EmittingRate\":100000000,\"ParticleLimit\":10000,\"ParticleLife\":1000,\"ParticleSpeed\":0.01,"
               "\"EmitterDirection\":1,\"EmitterRotationVariation\":360,\"EmitterShape\":1,\"EmitterSizeWidth\":100,"
               "\"EmitterGravity\":0.5,\"ParticleRotationType\":2,\"ParticleRotationSpeed\":90,"
               "\"ParticleSizeWidth\":1,\"ParticleSizeHeight\":1,\"Loop\":\"true\"}",
               file);
    std::fclose(file);

    ks::effect::KS_Emitter emitter;
    emitter.Build(path.c_str());
    emitter.Update(1.0f);  // fills to the limit
    if (emitter.m_ParticleCount != kLive) {
        std::printf("bench_effect: %d live, not %d\n", emitter.m_ParticleCount, kLive);
        return 1;
    }
    // Each plain particle starts like the file's: life 1000, direction (0.01, 0), spin 90.
    std::vector<Plain> plain(kLive, Plain{0, 1000, 0, 0, 0.01f, 0, 0, 0, 90, {}});
    std::vector<float> out(static_cast<size_t>(kLive) * 6 * 9);

    // Each of the five runs times both loops, and the fastest run of each is kept to damp noise.
    double engine = 1e9, array = 1e9;
    for (int round = 0; round < 5; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i)
            emitter.Update(kDt);
        engine = std::min(engine, Seconds(t0));
        t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i)
            PlainRound(plain, out);
        array = std::min(array, Seconds(t0));
    }
    const double particles = static_cast<double>(kLive) * kRounds;
    // The ratio is plain-array time over emitter time, so 0.5 means the emitter runs at half the
    // plain array's rate.
    std::printf("bench_effect: KS_Emitter::Update %.1f M particles/s, plain array %.1f M particles/s, ratio %.2f "
                "(goal 0.50 or better)\n",
                particles / engine / 1e6, particles / array / 1e6, array / engine);
    std::printf("bench_effect: %d vertices in one merger: 1 draw per effect\n", emitter.m_Merger->m_VertexCount);
    DeleteFileA(path.c_str());
    return 0;
}
