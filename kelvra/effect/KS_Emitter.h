// Spawns, moves and retires the particles of one effect and writes them as quads into its own
// vertex merger, drawn with one call.
#pragma once
#include "base/K_Object.h"

#include <cstdint>
#include <vector>

namespace ks::renderer {
class KS_Texture;
class KS_VertexMerger;
}  // namespace ks::renderer

namespace ks::effect {

class KS_ParticleData;
class KS_ParticleInstance;

class KS_Emitter : public ks::base::K_Object {
public:
    // The most live particles of one emitter, whatever its file's limit. Effects of a UI hold
    // tens to hundreds; at the cap an emitter holds about 5.8 MB and one update of it takes under
    // a millisecond.
    static constexpr int32_t kMaxParticles = 10000;

    KS_Emitter();
    // Gives back everything it holds.
    ~KS_Emitter() override;

    // A fresh emitter for the particle file: a vertex merger from its pool, the shared data
    // (none for a file that cannot be read: the emitter stays idle) and the data's texture.
    void Build(const char* file);
    // Every particle to the particle pool, the merger, data and texture to theirs.
    void Release();

    // Spawns, steps and retires the particles and writes the live ones into the merger. A rate
    // at or below 0 (or not a number) spawns none.
    void Update(float dt);
    // The most live particles: the data's ParticleLimit truncated, none for a limit below 1 or
    // not a number, at most kMaxParticles; 0 without data.
    int32_t Limit() const;
    // A new particle's age, life, direction and rotation.
    void InitParticle(KS_ParticleInstance* particle, const float* centre);
    // Draws the merger with the texture under the data's blend pair, the render state's
    // blending restored afterwards. Nothing without data.
    void Draw();

    float m_Elapsed;
    float m_SpawnTime;
    float m_Centre[2];      // the node's origin
    float m_SpawnRect[4];   // left, bottom, right, top
    ks::renderer::KS_Texture* m_Texture;
    std::vector<KS_ParticleInstance*> m_Particles;  // in spawn order
    int32_t m_ParticleCount;
    KS_ParticleData* m_Data;  // one reference
    ks::renderer::KS_VertexMerger* m_Merger;

private:
    void Place(KS_ParticleInstance* particle) const;
};

}  // namespace ks::effect
