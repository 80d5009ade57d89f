// The free list of particles: taken from its free stack or made, never registered, given back
// with Recycle.
#pragma once
#include "base/K_ObjPool.h"
#include "base/Singleton.h"

namespace ks::effect {

class KS_ParticleInstance;

class KS_ParticlePool : public ks::base::K_ObjPool, public ks::base::Singleton<KS_ParticlePool> {
public:
    // A cached particle or a new one; null when memory runs out.
    KS_ParticleInstance* Take();
    // Resets the particle and caches it up to the cap (destroyed beyond it).
    void Give(KS_ParticleInstance* particle);
};

}  // namespace ks::effect
