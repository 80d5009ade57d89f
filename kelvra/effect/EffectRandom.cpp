// The particles' random source.
#include "effect/EffectRandom.h"

#include <cstdlib>

namespace ks::effect {

namespace {

int RuntimeRand() { return std::rand(); }

KS_RandFunc g_Source = RuntimeRand;

}  // namespace

int32_t EffectRand() { return g_Source(); }

void SetEffectRand(KS_RandFunc source) { g_Source = source ? source : RuntimeRand; }

}  // namespace ks::effect
