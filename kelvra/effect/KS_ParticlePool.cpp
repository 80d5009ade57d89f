// Particle free list.
#include "effect/KS_ParticlePool.h"

#include "effect/KS_ParticleInstance.h"

namespace ks::effect {

// Fixes the particle type on the pool's TakeFree and Recycle, so callers need no casts.
KS_ParticleInstance* KS_ParticlePool::Take() { return TakeFree<KS_ParticleInstance>(); }

void KS_ParticlePool::Give(KS_ParticleInstance* particle) { Recycle(particle); }

}  // namespace ks::effect
